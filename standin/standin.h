// The stand-in engine's two entries: the engine's side of the Btrieve
// client interface, as exported by libw3btrv7.so (w3btrv7.dll on Windows).
//
// Only the stand-in's own sources and its tests include this header; the
// tool finds the entries at run time and never sees it.
#ifndef STANDIN_STANDIN_H
#define STANDIN_STANDIN_H

#include <stdint.h>

#if defined(_WIN32)
// On Windows the DLL's exports are named by a module-definition file
// (BTRCALL at ordinal 1, _BTRVEX@28 by name), or, lacking one, MinGW's
// linker exports every external symbol; no marking is needed here.
#  define STANDIN_CALLCONV __stdcall
#  define STANDIN_EXPORT
#elif defined(__GNUC__)
#  define STANDIN_CALLCONV
#  define STANDIN_EXPORT __attribute__((visibility("default")))
#else
#  define STANDIN_CALLCONV
#  define STANDIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Standard entry. The key number arrives as an unsigned byte.
STANDIN_EXPORT int STANDIN_CALLCONV BTRCALL(uint16_t operation,
                                            void* positionBlock,
                                            void* dataBuffer,
                                            uint32_t* dataLength,
                                            void* keyBuffer,
                                            uint8_t keyLength,
                                            uint8_t keyNumber);

#if !defined(STANDIN_NO_BTRVEX)
// Extended entry. The key number arrives as a signed 32-bit value.
STANDIN_EXPORT int STANDIN_CALLCONV BTRVEX(uint16_t operation,
                                           void* positionBlock,
                                           void* dataBuffer,
                                           uint32_t* dataLength,
                                           void* keyBuffer,
                                           uint8_t keyLength,
                                           int32_t keyNumber);
#endif

#ifdef __cplusplus
}
#endif

#endif
