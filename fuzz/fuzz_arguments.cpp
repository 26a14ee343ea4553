// Fuzz target: the command line. The input is the argument vector after the
// program name, arguments separated by zero bytes, run through the whole
// argument loop (owner decoding, segment-number parse) as main runs it, its
// last argument standing for FILEPEEK_OWNER too, then through the owner
// texts' concealment; the whole input, read as a Windows command line,
// through that line's concealment; and its first eight bytes through the
// exit status.
//
// Each argument gets its own allocation of exactly its length plus the
// terminator, writable, as the runtime hands them to main: a read or write
// past any argument's end is reported.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/run.h"
#include "stat/items.h"

namespace {

constexpr size_t kMaxArguments = 4096;

char* Copy(const uint8_t* begin, size_t length) {
  char* argument = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(argument, begin, length);
  argument[length] = 0;
  return argument;
}

// What the request must look like after any successful argument loop.
void CheckRequest(const Request& request, char** argv) {
  if (request.fileName != argv[1]) __builtin_trap();
  if (request.ownerLength < 0 || request.ownerLength > kOwnerTextLimit) __builtin_trap();
  if (request.ownerLength > 0 && request.owner[request.ownerLength] != 0) __builtin_trap();
  if (request.reportItem < 0 || request.reportItem > kReportItemCount) __builtin_trap();
  // A segment number only comes with a per-segment item, or stays 0.
  if (request.reportItem == 0 && request.segmentNumber != 0) __builtin_trap();
}

void CheckExitStatus(const uint8_t* data, size_t size) {
  uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const int64_t value = static_cast<int64_t>(bits);
  const int status = ExitStatusFor(value);
  const bool fits = value >= INT32_MIN && value < INT32_MAX;
  if (fits ? status != value : status != -1) __builtin_trap();
}

// Concealing changes neither the request nor any argument but the owner
// options' texts after the file name, and leaves none of those.
void CheckConcealment(const Request& request, int argc, char** argv) {
  Request before;
  std::memcpy(&before, &request, sizeof before);
  ConcealOwnerTexts(argc, argv);
  if (std::memcmp(&before, &request, sizeof before) != 0) __builtin_trap();
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] != '/' && a[0] != '-') || (a[1] != 'O' && a[1] != 'o') || a[2] != '=') continue;
    for (const char* c = a + 3; *c != 0; ++c)
      if (*c != 'x') __builtin_trap();
  }
}

// The line keeps its length and its quotes and backslashes where they were;
// what changes becomes 'x' (a blank too, inside quotes, as part of an owner
// text: the unit tests and the Windows leg, which starts programs with such
// lines, hold the splitting to the runtime's), and concealing it again
// changes nothing.
void CheckCommandLineConcealment(const uint8_t* data, size_t size) {
  wchar_t* line = static_cast<wchar_t*>(std::malloc((size + 1) * sizeof(wchar_t)));
  wchar_t* original = static_cast<wchar_t*>(std::malloc((size + 1) * sizeof(wchar_t)));
  size_t length = 0;
  for (; length < size && data[length] != 0; ++length) line[length] = data[length];
  line[length] = 0;
  std::memcpy(original, line, (length + 1) * sizeof(wchar_t));
  ConcealOwnerTextsInCommandLine(line);
  for (size_t i = 0; i <= length; ++i) {
    const wchar_t was = original[i];
    const bool kept = was == 0 || was == L'"' || was == L'\\';
    if (line[i] != was && (kept || line[i] != L'x')) __builtin_trap();
  }
  std::memcpy(original, line, (length + 1) * sizeof(wchar_t));
  ConcealOwnerTextsInCommandLine(line);
  if (std::memcmp(original, line, (length + 1) * sizeof(wchar_t)) != 0) __builtin_trap();
  std::free(line);
  std::free(original);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckExitStatus(data, size);

  char* argv[kMaxArguments + 2];
  int argc = 0;
  argv[argc++] = Copy(reinterpret_cast<const uint8_t*>("filepeek"), 8);
  const uint8_t* begin = data;
  const uint8_t* end = data + size;
  while (begin < end && argc <= static_cast<int>(kMaxArguments)) {
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, static_cast<size_t>(end - begin)));
    const uint8_t* stop = zero != nullptr ? zero : end;
    argv[argc++] = Copy(begin, static_cast<size_t>(stop - begin));
    begin = stop + 1;
  }
  argv[argc] = nullptr;

  // main's own guard: without a file name the loop is never reached.
  Request request;
  if (argc >= 2 && ReadArguments(argc, argv, argv[argc - 1], &request)) {
    CheckRequest(request, argv);
    CheckConcealment(request, argc, argv);
  }
  CheckCommandLineConcealment(data, size);

  for (int i = 0; i < argc; ++i) std::free(argv[i]);
  return 0;
}
