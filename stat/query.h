// The statistics query: one run's engine calls, from Open to Close, and the
// report of the requested item.
#pragma once

#include <cstdint>

// Status the trace shows for the extended Stat when BTRVEX was not called.
constexpr int kStatusNotAvailable = 137;
// Status reported, without calling the engine, for a file name too long to
// hand to it; the engine answers the same for an invalid file name.
constexpr int kStatusInvalidFileName = 11;
// The engine filled the buffer and had more: the statistics are still usable.
constexpr int kStatusDataBufferTooShort = 22;

// Opens the file with the owner name of the request, reads its statistics,
// asks both Extended Stat questions, closes it and reports the requested item.
// Returns the item's value, -1 when not available, or minus the engine status
// when the file could not be opened or its statistics could not be read.
int64_t StatQuery(const char* fileName);

// Resets the engine, releasing whatever it holds for this process.
void ReleaseEngine();
