// Prints the arguments the C runtime hands main, the program's name first,
// each in brackets, for tests/windows/command_line_check.cpp. Built as
// filepeek.exe is, so that its main gets its arguments from the same
// runtime code.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::printf("[%s]", argv[i]);
  return 0;
}
