// Binding to the Btrieve engine's client interface library.
//
// The library is loaded on the first engine call and stays loaded until the
// process ends; each entry is looked up on its own first use. Both entries
// take the same seven arguments; they differ in the key number's width and
// in how much of the result is the status.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define FILEPEEK_ENGINE_CALL __stdcall
#else
#define FILEPEEK_ENGINE_CALL
#endif

using StandardEntry = int(FILEPEEK_ENGINE_CALL*)(uint16_t operation, void* positionBlock,
                                                 void* dataBuffer, uint32_t* dataLength,
                                                 void* keyBuffer, uint8_t keyLength,
                                                 uint8_t keyNumber);
using ExtendedEntry = int(FILEPEEK_ENGINE_CALL*)(uint16_t operation, void* positionBlock,
                                                 void* dataBuffer, uint32_t* dataLength,
                                                 void* keyBuffer, uint8_t keyLength,
                                                 int32_t keyNumber);

// The standard entry, or null when the library or the entry cannot be loaded;
// that failure is reported once on standard error, naming the library.
StandardEntry BindStandardEntry();

// The extended entry BTRVEX, or null when this build of the library lacks it.
ExtendedEntry BindExtendedEntry();
