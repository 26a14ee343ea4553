// A Windows command line, split into the program's name and its arguments.
// The tool's own split: on Windows the arguments the tool acts on are read
// with it (cli/exact_arguments.h), and the owner texts are concealed with it,
// so that both always see the same arguments.
#pragma once

#include <cstddef>

// The line after the program's name: the name runs to the first blank or tab
// outside quotes, with no backslash escapes.
const wchar_t* SkipProgramName(const wchar_t* line);

// Reads the argument that starts at *at, after any blanks and tabs, as the
// modern C runtime hands it to main: a blank or tab outside quotes ends it,
// a quote opens or closes quotes, "" inside quotes is one quote (and the
// quotes stay open), 2n backslashes before a quote are n backslashes and
// 2n+1 are n and the quote itself, other backslashes are themselves.
// Returns false when only blanks are left, with *at moved past them to the
// line's end. Otherwise stores the argument's
// first `room` characters in text (no terminator), its whole length in
// *length, and moves *at past it.
bool NextArgument(const wchar_t** at, wchar_t* text, size_t room, size_t* length);

// Conceals the owner options' texts after the file name in a Windows command
// line, split as NextArgument splits it. The line keeps its length and its
// quotes and backslashes, so that it still splits into the same arguments.
void ConcealOwnerTextsInCommandLine(wchar_t* line);
