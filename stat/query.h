// The statistics query: one run's engine calls, from Open to Close, and the
// Reset that releases the engine afterwards.
#pragma once

#include <cstdint>

#include "stat/replies.h"
#include "stat/request.h"

// Status the trace shows for the extended Stat when BTRVEX was not called.
constexpr int kStatusNotAvailable = 137;
// Status reported, without calling the engine, for a file name too long to
// hand to it; the engine answers the same for an invalid file name.
constexpr int kStatusInvalidFileName = 11;
// The engine filled the buffer and had more: the statistics are still usable.
constexpr int kStatusDataBufferTooShort = 22;
// Status reported for a classic Stat that answered success with fewer bytes
// than its header: the statistics could not be read, as the engine says of
// a read that failed (its I/O error).
constexpr int kStatusStatAnswerTooShort = 2;

// Opens the request's file with its owner name, asks the engine's version,
// reads the statistics (through BTRVEX from 13.30 on, else by the classic
// Stat), asks both Extended Stat questions and closes the file. With
// request.trace, traces every call. Returns 0 and fills *replies; or, after
// printing why on standard error, the status of the failed Open or Stat
// (kStatusInvalidFileName for a name the engine's key buffer cannot hold,
// kStatusStatAnswerTooShort for statistics shorter than their header).
int QueryEngine(const Request& request, StatReplies* replies);

// Resets the engine, releasing whatever it holds for this process.
void ReleaseEngine();
