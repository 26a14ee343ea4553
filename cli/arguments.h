// The request, read once from the command line.
//
// Process-wide, set to their start values when the argument loop begins and
// only read afterwards: by the query (file name, owner name) and the report
// (item, segment number). The trace switch lives with the call layer.
#pragma once

#include <cstdint>

constexpr int kOwnerTextLimit = 66;  // characters of an owner option kept
constexpr int kOwnerBufferSize = kOwnerTextLimit + 1;

extern const char* FileName;
// Owner bytes, text or decoded hexadecimal, then a zero byte. Decoded bytes may
// themselves be zero: OwnerLength, not the terminator, says how many there are.
extern unsigned char OwnerBuffer[kOwnerBufferSize];
extern int OwnerLength;
extern int ReportItem;       // 0 when no item option was given
extern int32_t SegmentNumber;

// Examines the arguments after the program name from the last to the first
// (the file name too, on Windows) and fills the request. Returns false, after
// saying so on standard error, when an owner option is malformed.
bool ReadArguments(int argc, char** argv);

// Decodes an owner text that begins with "0x" into bytes. Returns their count;
// 0 when the text is malformed or has no digits. text and buffer may be the
// same memory: each byte is written behind the digits it came from.
int DecodeHexOwner(const char* text, unsigned char* buffer);

// The segment number written after a per-segment option's name: optional
// blanks, an optional sign, decimal digits; saturated to 32 bits, 0 without
// digits.
int32_t ParseSegmentNumber(const char* text);

// Prints the usage text on standard error.
void PrintUsage();

// Exit statuses of a run that stops before the engine is asked.
constexpr int kExitUsage = 1;

// The process exit status for a run's value: the value itself when it fits,
// -1 (not available) when it does not.
int ExitStatusFor(int64_t itemValue);
