// The texts that tell a user how to call the tool.
#pragma once

#include <cstdio>

// Prints the usage text on the given stream.
void PrintUsage(FILE* stream);

// Answers an argument that asks about the tool rather than a file, when it is
// the only one: --help (and /? on Windows, where no file can bear that name)
// prints the usage text on standard output, --version the version. Returns
// whether it was such an argument.
bool AnswerHelpOption(const char* argument);
