// The command line: the request it makes, the usage text and the exit status.
#pragma once

#include <cstdint>
#include <cstdio>

#include "stat/request.h"

// Examines the arguments after the program name from the last to the first
// (the file name too, on Windows) and fills the request, from its start
// values. Arguments it upper-cases are changed in place. Returns false, after
// saying so on standard error, when an owner option is malformed.
// REQUIRES: argc >= 2: argv[1] is the file name.
bool ReadArguments(int argc, char** argv, Request* request);

// Decodes an owner text that begins with "0x" into bytes. Returns their count;
// 0 when the text is malformed or has no digits. text and buffer may be the
// same memory: each byte is written behind the digits it came from.
// REQUIRES: buffer holds strlen(text) / 2 bytes (the count and a zero byte).
int DecodeHexOwner(const char* text, unsigned char* buffer);

// The segment number written after a per-segment option's name: optional
// blanks, an optional sign, decimal digits; saturated to 32 bits, 0 without
// digits.
int32_t ParseSegmentNumber(const char* text);

// Prints the usage text on the given stream.
void PrintUsage(FILE* stream);

// Answers an argument that asks about the tool rather than a file, when it is
// the only one: --help (and /? on Windows, where no file can bear that name)
// prints the usage text on standard output, --version the version. Returns
// whether it was such an argument.
bool AnswerHelpOption(const char* argument);

// Exit statuses of a run that stops before the engine is asked.
constexpr int kExitUsage = 1;
constexpr int kExitHelp = 0;

// The process exit status for a run's value: the value itself from
// -2147483648 to 2147483646; -1 (not available) for 2147483647 and above, as
// the tool always has, and below -2147483648, where the low half would pass
// for another value.
int ExitStatusFor(int64_t itemValue);
