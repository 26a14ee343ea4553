#include "cli/exact_arguments.h"

#if defined(_WIN32)

#include <cstdio>
#include <cwchar>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "cli/command_line.h"

namespace {

// A Windows command line holds at most 32767 characters, an environment
// variable's value as many: kExactTextRoom, with the terminator. In bytes,
// a character takes at most 3 in any ANSI code page (UTF-8's, where a
// surrogate pair's two take 4), and each argument a terminator. Every
// argument after the file name takes at least 2 of the line's characters
// (a blank and one character, or an empty "").
constexpr int kByteRoom = 3 * kExactTextRoom + kExactTextRoom;
constexpr int kArgumentRoom = kExactTextRoom / 2 + 2;

wchar_t gWideText[kExactTextRoom];
wchar_t gRoundTrip[kExactTextRoom];
char gArgumentBytes[kByteRoom];
char* gArguments[kArgumentRoom + 1];
char gVariableBytes[3 * kExactTextRoom + 1];

}  // namespace

int ToCodePageExactly(unsigned codePage, const wchar_t* text, int length, char* bytes, int room) {
  if (length == 0) return 0;
  // No best fit in UTF-8, and Windows refuses WC_NO_BEST_FIT_CHARS and the
  // default-character report for it (ERROR_INVALID_PARAMETER) where the
  // system's code page is set to UTF-8; a lone surrogate fails there instead.
  const bool utf8 = codePage == CP_UTF8;
  BOOL usedDefault = FALSE;
  const int count =
      WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text,
                          length, bytes, room, nullptr, utf8 ? nullptr : &usedDefault);
  if (count <= 0 || usedDefault) return -1;
  // Read back, the bytes must give the very text: the proof does not rest
  // on flags that an implementation of the conversion may ignore.
  const int back = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, count, gRoundTrip, length);
  if (back != length || std::wmemcmp(gRoundTrip, text, static_cast<size_t>(length)) != 0) return -1;
  return count;
}

bool ReadExactArguments(int* argc, char*** argv) {
  const unsigned codePage = GetACP();
  const wchar_t* at = SkipProgramName(GetCommandLineW());
  int count = 0;
  gArguments[count++] = (*argv)[0];
  char* bytes = gArgumentBytes;
  int room = kByteRoom;
  size_t length = 0;
  while (NextArgument(&at, gWideText, kExactTextRoom, &length)) {
    // Only a line longer than Windows allows runs out of room; it is
    // refused like a character the code page lacks.
    const int converted = count < kArgumentRoom && length <= kExactTextRoom
                              ? ToCodePageExactly(codePage, gWideText, static_cast<int>(length),
                                                  bytes, room - 1)
                              : -1;
    if (converted < 0) {
      std::fprintf(stderr,
                   "Unable to pass argument %d exactly: it holds a character that code page %u "
                   "lacks.\n",
                   count, codePage);
      return false;
    }
    bytes[converted] = 0;
    gArguments[count++] = bytes;
    bytes += converted + 1;
    room -= converted + 1;
  }
  gArguments[count] = nullptr;
  *argc = count;
  *argv = gArguments;
  return true;
}

// REQUIRES: name holds at most 63 characters.
bool ReadExactVariable(const char* name, const char** value) {
  wchar_t wideName[64];
  int i = 0;
  for (; name[i] != 0 && i < 63; ++i) wideName[i] = static_cast<wchar_t>(name[i]);
  wideName[i] = 0;
  // An empty value also gives 0, and leaves the last error as it was.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableW(wideName, gWideText, kExactTextRoom);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    *value = nullptr;
    return true;
  }
  const int converted =
      length < kExactTextRoom
          ? ToCodePageExactly(GetACP(), gWideText, static_cast<int>(length), gVariableBytes,
                              static_cast<int>(sizeof gVariableBytes) - 1)
          : -1;
  if (converted < 0) {
    std::fprintf(stderr,
                 "Unable to pass %s exactly: it holds a character that code page %u lacks.\n", name,
                 GetACP());
    return false;
  }
  gVariableBytes[converted] = 0;
  *value = gVariableBytes;
  return true;
}

#endif
