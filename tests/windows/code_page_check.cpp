// Holds filepeek.exe to "exactly what was typed, or nothing" for texts the
// system's ANSI code page may lack (cli/exact_arguments.h), under Wine.
//   code_page_check conversions       ToCodePageExactly on its own, in code
//                                     pages 1252, 932 and UTF-8
//   code_page_check runs FILEPEEK     starts FILEPEEK (with the stand-in
//                                     engine beside it) through CreateProcessW,
//                                     so that its wide command line is exactly
//                                     the one written here, in the current
//                                     folder, which it fills with fixtures
//   code_page_check first FILEPEEK    the first of those runs alone (a
//                                     refusal), where each start is dear
// Run in a 1252 prefix (Wine's default, as for an English or Western
// European Windows). Prints each case that fails, and ends with 0 when all
// pass, 1 when one fails, 2 when a program cannot be started.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "cli/exact_arguments.h"

namespace {

constexpr size_t kOutputRoom = 8192;
int gFailures = 0;

void Fail(const char* what, const char* name) {
  std::printf("FAIL %s: %s\n", name, what);
  ++gFailures;
}

// Look-alikes the best fit of code page 1252 maps onto plain characters.
constexpr wchar_t kFullwidthSolidus = 0xFF0F;  // "/"
constexpr wchar_t kFullwidthQuote = 0xFF02;    // a quote
constexpr wchar_t kFullwidthS = 0xFF33;        // "S"
constexpr wchar_t kSoftHyphen = 0x00AD;        // "-" in code page 932's best fit

int CheckConversions() {
  struct Case {
    const char* name;
    unsigned codePage;
    wchar_t text[8];
    int count;  // -1: refused
    const char* bytes;
  } cases[] = {
      {"fullwidth solidus in 1252", 1252, {L'a', kFullwidthSolidus, L'b'}, -1, ""},
      {"fullwidth quote in 1252", 1252, {L'x', kFullwidthQuote, L' '}, -1, ""},
      {"fullwidth S in 1252", 1252, {kFullwidthS, L'e'}, -1, ""},
      {"e acute in 1252", 1252, {L'c', L'a', L'f', 0xE9}, 4, "caf\xE9"},
      {"soft hyphen in 1252", 1252, {kSoftHyphen, L'x'}, 2, "\xAD" "x"},
      {"euro sign in 1252", 1252, {0x20AC}, 1, "\x80"},
      // 932 (Japanese) holds the fullwidth forms, as two bytes each, and
      // lacks the accented letters and the soft hyphen.
      {"fullwidth solidus in 932", 932, {L'a', kFullwidthSolidus, L'b'}, 4, "a\x81\x5E" "b"},
      {"e acute in 932", 932, {L'c', L'a', L'f', 0xE9}, -1, ""},
      {"soft hyphen in 932", 932, {kSoftHyphen, L'x'}, -1, ""},
      // A system set to UTF-8 holds every character, but no lone surrogate.
      {"e acute in UTF-8", CP_UTF8, {0xE9, L't', 0xE9}, 5, "\xC3\xA9t\xC3\xA9"},
      {"fullwidth S in UTF-8", CP_UTF8, {kFullwidthS}, 3, "\xEF\xBC\xB3"},
      {"lone surrogate in UTF-8", CP_UTF8, {L'a', 0xD800, L'b'}, -1, ""},
      {"empty", 1252, {}, 0, ""},
  };
  for (const Case& c : cases) {
    char bytes[16];
    std::memset(bytes, '#', sizeof bytes);
    const int length = static_cast<int>(std::wcslen(c.text));
    const int count = ToCodePageExactly(c.codePage, c.text, length, bytes, sizeof bytes);
    if (count != c.count) {
      std::printf("FAIL %s: %d bytes, not %d\n", c.name, count, c.count);
      ++gFailures;
    } else if (count > 0 && (std::memcmp(bytes, c.bytes, static_cast<size_t>(count)) != 0 ||
                             bytes[count] != '#')) {
      Fail("other bytes", c.name);
    }
  }
  // Bytes that do not fit are a refusal, not a cut text.
  char two[2];
  const wchar_t cafe[] = {L'c', L'a', L'f', 0xE9};
  if (ToCodePageExactly(1252, cafe, 4, two, 2) != -1) Fail("4 bytes in a room of 2", "room");
  std::printf("conversions: %d failures\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}

bool WriteFixture(const wchar_t* name, const char* text) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  CloseHandle(file);
  return ok != 0;
}

// The file's bytes, CRLF read as LF, or "" where there is none (the
// engine never called).
void ReadAll(const wchar_t* name, char* text) {
  text[0] = 0;
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD got = 0;
  ReadFile(file, text, kOutputRoom - 1, &got, nullptr);
  CloseHandle(file);
  DWORD kept = 0;
  for (DWORD i = 0; i < got; ++i)
    if (text[i] != '\r') text[kept++] = text[i];
  text[kept] = 0;
}

HANDLE Inheritable(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

struct Ran {
  DWORD status;
  char out[kOutputRoom];
  char err[kOutputRoom];
  char calls[kOutputRoom];
};

// Runs the program with "filepeek.exe" and arguments as its command line,
// FILEPEEK_OWNER set to owner (or unset where null).
bool Run(const wchar_t* program, const wchar_t* arguments, const wchar_t* owner, Ran* ran) {
  wchar_t line[1024];
  std::swprintf(line, 1024, L"filepeek.exe %ls", arguments);
  DeleteFileW(L"calls.log");
  SetEnvironmentVariableW(L"FILEPEEK_OWNER", owner);
  HANDLE out = Inheritable(L"out.txt");
  HANDLE err = Inheritable(L"err.txt");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  const BOOL started =
      CreateProcessW(program, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  SetEnvironmentVariableW(L"FILEPEEK_OWNER", nullptr);
  if (!started) {
    std::printf("CreateProcessW failed: %lu\n", GetLastError());
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &ran->status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  ReadAll(L"out.txt", ran->out);
  ReadAll(L"err.txt", ran->err);
  ReadAll(L"calls.log", ran->calls);
  return true;
}

int CheckRuns(const char* programName, bool firstOnly) {
  wchar_t program[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, programName, -1, program, MAX_PATH) == 0) return 2;
  // The stand-in reads these by the bytes the Open hands it: café.dat's
  // name and owner (été) in code page 1252, owner.dat's owner Secret.
  constexpr char kFixture[] = "engine-version 13.30 T\npage-size 4096\n";
  char withOwner[128];
  std::snprintf(withOwner, sizeof withOwner, "%sowner-hex E974E9\n", kFixture);
  const wchar_t cafe[] = {L'c', L'a', L'f', 0xE9, L'.', L'd', L'a', L't', 0};
  char secret[128];
  std::snprintf(secret, sizeof secret, "%sowner Secret\n", kFixture);
  if (!WriteFixture(cafe, withOwner) || !WriteFixture(L"owner.dat", secret)) {
    std::printf("cannot write the fixtures\n");
    return 2;
  }
  SetEnvironmentVariableW(L"STANDIN_CALL_LOG", L"calls.log");

  struct Case {
    const char* name;
    wchar_t arguments[64];
    wchar_t owner[16];  // FILEPEEK_OWNER; unset where empty
    DWORD status;       // 1: refused
    const char* err;    // refused: the message
  } cases[] = {
      {"fullwidth solidus in the file name",
       {L'"', L'a', kFullwidthSolidus, L'b', L'.', L'd', L'a', L't', L'"', L' ', L'/', L'P', L'S'},
       {},
       1,
       "Unable to pass argument 1 exactly: it holds a character that code page 1252 lacks.\n"},
      {"fullwidth quote and a blank in the file name",
       {L'"', L'x', kFullwidthQuote, L' ', kFullwidthSolidus, L'P', L'S', L'"', L' ', L'/', L'N',
        L'S'},
       {},
       1,
       "Unable to pass argument 1 exactly: it holds a character that code page 1252 lacks.\n"},
      {"fullwidth letter in an owner option",
       {L'o', L'w', L'n', L'e', L'r', L'.', L'd', L'a', L't', L' ', L'/', L'P', L'S', L' ', L'/',
        L'O', L'=', kFullwidthS, L'e', L'c', L'r', L'e', L't', L'9'},
       {},
       1,
       "Unable to pass argument 3 exactly: it holds a character that code page 1252 lacks.\n"},
      {"fullwidth letter in FILEPEEK_OWNER",
       {L'o', L'w', L'n', L'e', L'r', L'.', L'd', L'a', L't', L' ', L'/', L'P', L'S'},
       {kFullwidthS, L'e', L'c', L'r', L'e', L't', L'8'},
       1,
       "Unable to pass FILEPEEK_OWNER exactly: it holds a character that code page 1252 lacks.\n"},
      {"code page's own letters in the file name and owner option",
       {L'c', L'a', L'f', 0xE9, L'.', L'd', L'a', L't', L' ', L'/', L'P', L'S', L' ', L'/', L'O',
        L'=', 0xE9, L't', 0xE9},
       {},
       4096,
       ""},
      {"code page's own letters in FILEPEEK_OWNER",
       {L'c', L'a', L'f', 0xE9, L'.', L'd', L'a', L't', L' ', L'/', L'P', L'S'},
       {0xE9, L't', 0xE9},
       4096,
       ""},
  };
  static Ran ran;
  for (const Case& c : cases) {
    if (firstOnly && &c != cases) break;
    if (!Run(program, c.arguments, c.owner[0] != 0 ? c.owner : nullptr, &ran)) return 2;
    if (ran.status != c.status) {
      std::printf("FAIL %s: exit status %lu, not %lu\n%s%s", c.name, ran.status, c.status, ran.out,
                  ran.err);
      ++gFailures;
      continue;
    }
    if (c.status == 1) {
      // Nothing reached the engine, nothing was printed but the message,
      // which names no owner text.
      if (ran.calls[0] != 0) Fail("the engine was called", c.name);
      if (ran.out[0] != 0) Fail("standard output not empty", c.name);
      if (std::strcmp(ran.err, c.err) != 0) Fail(ran.err, c.name);
      if (std::strstr(ran.err, "ecret") != nullptr) Fail("an owner text was printed", c.name);
    } else {
      // Opened with the name's and the owner's 1252 bytes: three of them.
      if (std::strncmp(ran.calls, "BTRCALL op=0 len=3->", 20) != 0) Fail(ran.calls, c.name);
      if (std::strstr(ran.out, "Btrieve Information for caf\xE9.dat") == nullptr)
        Fail(ran.out, c.name);
    }
  }
  std::printf("runs: %d failures\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "conversions") == 0) return CheckConversions();
  if (argc == 3 && std::strcmp(argv[1], "runs") == 0) return CheckRuns(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "first") == 0) return CheckRuns(argv[2], true);
  std::printf("usage: code_page_check conversions | runs FILEPEEK | first FILEPEEK\n");
  return 2;
}
