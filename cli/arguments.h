// The command line's arguments: the request they make.
#pragma once

#include <cstdint>

#include "stat/request.h"

// The environment variable that gives the owner name when no owner option
// does, so that it need not stand on a command line others can read.
constexpr char kOwnerVariable[] = "FILEPEEK_OWNER";

// Examines the arguments after the program name from the last to the first
// (the file name too, on Windows) and fills the request, from its start
// values. Arguments it upper-cases are changed in place. Without an owner
// option, ownerVariable (the value of kOwnerVariable, or null when it is
// unset) is read as an owner option's text would be. Returns false, after
// saying so on standard error, when an owner option is malformed.
// REQUIRES: argc >= 2: argv[1] is the file name.
bool ReadArguments(int argc, char** argv, const char* ownerVariable, Request* request);

// Overwrites the text of every owner option after the file name, in the
// argument strings themselves, so that whoever reads this process's
// command line from now on (ps, /proc/PID/cmdline) no longer finds the owner
// name there. On Windows the command line that other processes read is
// concealed too. What a record made at the program's start holds, nothing
// can take back.
// REQUIRES: ReadArguments has read these arguments and returned true.
void ConcealOwnerTexts(int argc, char** argv);

// Decodes an owner text that begins with "0x" into bytes. Returns their count;
// 0 when the text is malformed or has no digits. text and buffer may be the
// same memory: each byte is written behind the digits it came from.
// REQUIRES: buffer holds strlen(text) / 2 bytes (the count and a zero byte).
int DecodeHexOwner(const char* text, unsigned char* buffer);

// The segment number written after a per-segment option's name: optional
// blanks, an optional sign, decimal digits; saturated to 32 bits, 0 without
// digits.
int32_t ParseSegmentNumber(const char* text);
