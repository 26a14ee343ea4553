// The arguments and the owner variable as the engine is to be given them:
// exactly what was typed, or nothing at all.
//
// On POSIX they are bytes already and pass as they are. On Windows they are
// wide texts, and the engine's interface takes bytes in the system's ANSI
// code page. The C runtime would convert them with Windows' best fit, where
// a character the code page lacks becomes a look-alike: a fullwidth solidus
// a "/", a fullwidth quote a quote, a fullwidth letter the plain one, so
// that a file name could turn into another path or into options, and an
// owner name into another. Here a text the code page cannot hold exactly is
// refused before the engine is loaded.
#pragma once

#if defined(_WIN32)

// Replaces argc and argv with the arguments read from the process's wide
// command line (GetCommandLineW), split by NextArgument (cli/command_line.h)
// as the owner texts are concealed, each converted to the ANSI code page.
// Returns false, after saying on standard error which argument (its place,
// never its text: it may be an owner name) the code page cannot hold.
// argv[0] stays the runtime's: nothing reads it.
bool ReadExactArguments(int* argc, char*** argv);

// The value of the environment variable name (ASCII) in the ANSI code page,
// or null when it is unset, in *value. Returns false, after saying so on
// standard error (the name, not the value), when the code page cannot hold
// it.
bool ReadExactVariable(const char* name, const char** value);

// Converts text's length characters to codePage's bytes in bytes (which
// holds room of them) and returns their count, or -1 when codePage cannot
// hold the text exactly (or room is too small). No terminator is written.
// REQUIRES: length <= kExactTextRoom.
constexpr int kExactTextRoom = 32768;
int ToCodePageExactly(unsigned codePage, const wchar_t* text, int length, char* bytes, int room);

#else

#include <cstdlib>

inline bool ReadExactArguments(int*, char***) { return true; }

inline bool ReadExactVariable(const char* name, const char** value) {
  *value = std::getenv(name);
  return true;
}

#endif
