// Holds the tool's own split of Windows command lines (NextArgument, with
// which filepeek.exe reads its arguments and conceals owner texts: the
// tool's cli code, linked as the tool links it) to the modern C runtime's
// split of the same lines. Starts command_line_child.exe, which lies beside
// it, with each line through CreateProcessW and reads the arguments its main
// gets.
//   command_line_check              the lines of tests/command_lines.h: main
//                                   gets what the table says, and the line
//                                   conceals as the table says
//   command_line_check SEED COUNT   COUNT lines made up from SEED
// For every line, the tool's split must be what main gets, and the line's
// concealed form must hand main the same arguments but that each owner
// option's text after the file name has x wherever it had a character
// other than a quote or a backslash: a split that differs from the
// runtime's, an owner option the concealment missed, an argument it took
// for one, or a blank it took for part of an argument shows as a
// difference. Ends with 0 when every line agrees, 1 when one does not (each
// such line is printed), 2 when the child cannot be run.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "cli/command_line.h"
#include "tests/command_lines.h"

namespace {

constexpr size_t kLineRoom = 1024;
constexpr size_t kOutputRoom = 4096;

wchar_t gChild[MAX_PATH];

bool FindChild() {
  const DWORD length = GetModuleFileNameW(nullptr, gChild, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  wchar_t* name = std::wcsrchr(gChild, L'\\');
  constexpr wchar_t kChild[] = L"command_line_child.exe";
  if (name == nullptr || static_cast<size_t>(name + 1 - gChild) + std::wcslen(kChild) >= MAX_PATH)
    return false;
  std::wcscpy(name + 1, kChild);
  return true;
}

// What the child's main gets from line, as it prints it; false when it
// cannot be started or fails.
bool MainGets(const wchar_t* line, char* output) {
  // CreateProcessW may write into the line it is given.
  wchar_t writable[kLineRoom];
  std::wcscpy(writable, line);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(gChild, writable, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    std::printf("CreateProcessW failed: %lu\n", GetLastError());
    CloseHandle(readEnd);
    return false;
  }
  size_t size = 0;
  DWORD got = 0;
  while (size < kOutputRoom - 1 &&
         ReadFile(readEnd, output + size, static_cast<DWORD>(kOutputRoom - 1 - size), &got, nullptr) &&
         got > 0)
    size += got;
  output[size] = 0;
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return status == 0;
}

// What main must get from the concealed line, given what it got from the
// line: every owner option's text after the file name ("/O=", "-o=" ...,
// from the third argument on), its quotes and backslashes excepted, made x.
void ConcealedArguments(const char* arguments, char* output) {
  int argument = -1;
  bool ownerText = false;
  for (; *arguments != 0; ++arguments, ++output) {
    char c = *arguments;
    if (c == '[') {
      ++argument;
      const char* a = arguments + 1;
      ownerText = argument >= 2 && (a[0] == '/' || a[0] == '-') && (a[1] == 'O' || a[1] == 'o') &&
                  a[2] == '=';
      if (ownerText) {
        std::memcpy(output, arguments, 4);
        arguments += 3;
        output += 3;
        continue;
      }
    } else if (c == ']') {
      ownerText = false;
    } else if (ownerText && c != '"' && c != '\\') {
      c = 'x';
    }
    *output = c;
  }
  *output = 0;
}

// The line as printed: a tab as \t (a backslash stays itself).
void PrintLine(const char* label, const wchar_t* line) {
  std::printf("%s", label);
  for (; *line != 0; ++line) {
    if (*line == L'\t')
      std::printf("\\t");
    else
      std::printf("%c", static_cast<char>(*line));
  }
  std::printf("|\n");
}

enum Outcome { kAgrees, kDiffers, kNotRun };

// Compares one line; mainGets, when not null, is what the table says main
// gets from it, and after what it says the line conceals to.
Outcome Check(const wchar_t* line, const char* mainGets, const wchar_t* after, bool* ownerFound) {
  wchar_t concealed[kLineRoom];
  std::wcscpy(concealed, line);
  ConcealOwnerTextsInCommandLine(concealed);
  char got[kOutputRoom];
  char expected[kOutputRoom];
  char gotConcealed[kOutputRoom];
  char toolReads[kOutputRoom];
  if (!MainGets(line, got)) return kNotRun;
  SplitAsTheToolReads(line, toolReads, kOutputRoom);
  ConcealedArguments(got, expected);
  *ownerFound = std::strcmp(got, expected) != 0;
  bool agrees = true;
  if (mainGets != nullptr && std::strcmp(got, mainGets) != 0) agrees = false;
  if (std::strcmp(got, toolReads) != 0) agrees = false;
  if (after != nullptr && std::wcscmp(concealed, after) != 0) agrees = false;
  if (std::wcscmp(concealed, line) == 0) {
    // Nothing concealed: main gets the same, which must hold no owner text.
    std::strcpy(gotConcealed, got);
  } else if (!MainGets(concealed, gotConcealed)) {
    return kNotRun;
  }
  if (std::strcmp(gotConcealed, expected) != 0) agrees = false;
  if (agrees) return kAgrees;
  PrintLine("line:            |", line);
  if (mainGets != nullptr) std::printf("table says main:  %s\n", mainGets);
  std::printf("main got:         %s\n", got);
  std::printf("the tool reads:   %s\n", toolReads);
  PrintLine("concealed:       |", concealed);
  if (after != nullptr) PrintLine("table says:      |", after);
  std::printf("main got then:    %s\n", gotConcealed);
  std::printf("and should have:  %s\n", expected);
  return kDiffers;
}

int CheckTable() {
  int differences = 0;
  int lines = 0;
  for (const CommandLineCase& c : kCommandLineCases) {
    if (c.mainGets == nullptr) continue;
    bool ownerFound = false;
    const Outcome outcome = Check(c.line, c.mainGets, c.after, &ownerFound);
    if (outcome == kNotRun) return 2;
    if (outcome == kDiffers) ++differences;
    ++lines;
  }
  std::printf("%d lines of the table, %d differences\n", lines, differences);
  return differences == 0 ? 0 : 1;
}

// splitmix64: the same lines from the same seed on every platform.
uint64_t Random(uint64_t* state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

size_t Pick(uint64_t* state, size_t count) { return static_cast<size_t>(Random(state) % count); }

template <size_t N>
const wchar_t* PickOf(uint64_t* state, const wchar_t* const (&pieces)[N]) {
  return pieces[Pick(state, N)];
}

// A command line of quotes, backslashes, blanks and owner options, each of
// those anywhere: the file name's place, inside quotes, after escapes.
void MakeLine(uint64_t* state, wchar_t* line) {
  // An empty name too: a line that begins with a blank. No backslash
  // before a quote in the program's name: Windows' runtimes read none of
  // its backslashes as escapes, as the concealment does, while Wine's reads
  // them as in the arguments. A program's path holds no quote; only a line
  // made by hand can differ there.
  static const wchar_t* const kNames[] = {
      L"fp", L"\"C:\\Program Files\\fp.exe\"", L"C:\\fp.exe", L"\"a b\"\\fp.exe", L"\"fp\"x",
      L"f\"p q\"", L"\"fp\"/O=x", L"", L"\"\""};
  // What makes quotes and escapes: alone, in pairs and threes, behind
  // backslashes even and odd.
  static const wchar_t* const kMarks[] = {L"\"", L"\"\"", L"\"\"\"", L"\\", L"\\\\",
                                          L"\\\"", L"\\\\\"", L"\\\\\\\""};
  static const wchar_t* const kText[] = {L"a", L"S", L"k", L"=", L"/", L"-", L"O", L"o",
                                         L" ", L"\t", L"\"", L"\"\"", L"\\", L"\\\""};
  static const wchar_t* const kBlanks[] = {L" ", L"\t", L"  ", L" \t"};
  std::wcscpy(line, PickOf(state, kNames));
  // The file name and at least one argument after it.
  const size_t arguments = 2 + Pick(state, 5);
  for (size_t i = 0; i < arguments; ++i) {
    std::wcscat(line, PickOf(state, kBlanks));
    if (Pick(state, 3) != 0) {
      // An owner option's three characters, a mark before any of them now
      // and then.
      const wchar_t option[3][2] = {{Pick(state, 2) != 0 ? L'/' : L'-', 0},
                                    {Pick(state, 2) != 0 ? L'O' : L'o', 0},
                                    {L'=', 0}};
      for (const wchar_t* character : option) {
        if (Pick(state, 4) == 0) std::wcscat(line, PickOf(state, kMarks));
        std::wcscat(line, character);
      }
    }
    for (size_t n = Pick(state, 9); n > 0; --n)
      std::wcscat(line, Pick(state, 3) == 0 ? PickOf(state, kMarks) : PickOf(state, kText));
  }
  if (Pick(state, 4) == 0) std::wcscat(line, PickOf(state, kBlanks));
}

int CheckRandomLines(uint64_t seed, long count) {
  std::printf("seed %llu, %ld lines\n", static_cast<unsigned long long>(seed), count);
  std::fflush(stdout);
  const DWORD begin = GetTickCount();
  uint64_t state = seed;
  int differences = 0;
  long withOwnerText = 0;
  for (long i = 0; i < count; ++i) {
    wchar_t line[kLineRoom];
    MakeLine(&state, line);
    bool ownerFound = false;
    const Outcome outcome = Check(line, nullptr, nullptr, &ownerFound);
    if (outcome == kNotRun) return 2;
    if (outcome == kDiffers) {
      std::printf("(line %ld of seed %llu)\n", i + 1, static_cast<unsigned long long>(seed));
      ++differences;
    }
    if (ownerFound) ++withOwnerText;
  }
  std::printf("%ld lines, %ld with an owner text to conceal, %d differences, %lu s\n", count,
              withOwnerText, differences, static_cast<unsigned long>((GetTickCount() - begin) / 1000));
  // Lines that hand main no owner option would test little.
  if (withOwnerText * 4 < count) {
    std::printf("too few lines hand main an owner option\n");
    return 1;
  }
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!FindChild()) return 2;
  if (argc == 3) return CheckRandomLines(std::strtoull(argv[1], nullptr, 10), std::strtol(argv[2], nullptr, 10));
  if (argc == 1) return CheckTable();
  std::printf("usage: command_line_check [SEED COUNT]\n");
  return 2;
}
