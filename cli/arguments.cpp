#include "cli/arguments.h"

#include <cstdio>
#include <cstring>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "cli/command_line.h"
#endif

#include "stat/items.h"

namespace {

// On Windows every argument is examined, the file name too, so that an
// option counts wherever it stands on the line: paths there seldom begin
// with "/", and the file system ignores case, so upper-casing one changes
// nothing for the engine. On POSIX every absolute path begins with "/":
// examined, it would be upper-cased (and no longer found) or taken for an
// option ("/opt/x" for a malformed owner option, "/srv/x" for /SR), so there
// the file name is left as typed.
#if defined(_WIN32)
constexpr int kFirstOptionArgument = 1;
#else
constexpr int kFirstOptionArgument = 2;
#endif

// What an owner name typed on the command line is overwritten with, once
// read: every character of it, as others read the command line.
constexpr char kConcealed = 'x';

// The one option that is not a report item; not listed in the usage text.
constexpr char kTraceOption[] = "/DE";

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigitValue(char c) {
  c = UpperAscii(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOwnerOption(const char* argument) {
  return (argument[0] == '/' || argument[0] == '-') && UpperAscii(argument[1]) == 'O';
}

// The owner name from its text, as an owner option gives it after its "="
// or FILEPEEK_OWNER holds it: the text, or the bytes of its "0x" form.
void ReadOwnerText(const char* text, Request* request) {
  // At most kOwnerTextLimit characters are kept: what the owner buffer holds
  // before its terminator, the bound taken from the buffer itself. The copy
  // finds the length as it goes: strnlen and memcpy would be two more C
  // library functions for the loader to look up at every start (the
  // program is bound immediately).
  constexpr int kOwnerRoom = static_cast<int>(sizeof(Request::owner)) - 1;
  int length = 0;
  for (; length < kOwnerRoom && text[length] != 0; ++length)
    request->owner[length] = static_cast<unsigned char>(text[length]);
  request->owner[length] = 0;
  request->ownerLength = length;
  if (request->owner[0] == '0' && request->owner[1] == 'x') {
    request->ownerLength =
        DecodeHexOwner(reinterpret_cast<const char*>(request->owner), request->owner);
    // A malformed form is an empty owner name, and the Open sends the byte
    // after the name too: it must be the terminator, not the form's text,
    // for an engine that reads the name up to its zero.
    request->owner[request->ownerLength] = 0;
  }
}

// "/O=text" or "-o=text": the leftmost such option on the line decides,
// since arguments are examined from the right.
bool ReadOwnerOption(const char* argument, Request* request) {
  if (argument[2] != '=') {
    std::fprintf(stderr, "Unable to parse owner name.\n");
    return false;
  }
  ReadOwnerText(argument + 3, request);
  return true;
}

// Only the first three characters of an argument are compared, after it has
// been upper-cased; so "/ps" and "/PSX" both select the page size.
void ReadItemOption(char* argument, Request* request) {
  for (char* c = argument; *c != 0; ++c) *c = UpperAscii(*c);
  if (std::strncmp(argument, kTraceOption, 3) == 0) {
    request->trace = true;
    return;
  }
  int item = ItemForOption(argument);
  if (item == 0) return;
  request->reportItem = item;
  if (ItemIsPerSegment(item)) request->segmentNumber = ParseSegmentNumber(argument + 3);
}

}  // namespace

bool ReadArguments(int argc, char** argv, const char* ownerVariable, Request* request) {
  request->fileName = argv[1];
  request->owner[0] = 0;
  request->ownerLength = 0;
  request->reportItem = 0;
  request->segmentNumber = 0;
  request->trace = false;
  bool ownerOptionGiven = false;
  for (int i = argc - 1; i >= kFirstOptionArgument; --i) {
    char* argument = argv[i];
    if (argument[0] != '/' && argument[0] != '-') continue;
    if (IsOwnerOption(argument)) {
      if (!ReadOwnerOption(argument, request)) return false;
      ownerOptionGiven = true;
    } else {
      ReadItemOption(argument, request);
    }
  }
  // The variable keeps the owner name off the command line, which others
  // can read; an owner option typed all the same, even an empty one, is
  // what the user asked for this run.
  if (!ownerOptionGiven && ownerVariable != nullptr) ReadOwnerText(ownerVariable, request);
  return true;
}

int DecodeHexOwner(const char* text, unsigned char* buffer) {
  // The text is read a pair of characters at a time: a character left
  // without its pair makes it malformed, found so before any byte is
  // written. The walk finds the length too: strlen would be one more C
  // library function for the loader to look up at every start.
  size_t length = 0;
  while (text[length] != 0) {
    if (text[length + 1] == 0) return 0;
    length += 2;
  }
  int count = 0;
  for (size_t i = 2; i < length; i += 2) {
    int high = HexDigitValue(text[i]);
    int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return 0;
    buffer[count++] = static_cast<unsigned char>(high * 16 + low);
  }
  buffer[count] = 0;
  return count;
}

int32_t ParseSegmentNumber(const char* text) {
  while (IsSpace(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  // Accumulate the magnitude, stopping once it is past any 32-bit value.
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text)
    if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (*text - '0');
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void ConcealOwnerTexts(int argc, char** argv) {
  // From the second argument on: the first is the file name, which the
  // engine is handed as typed even where it reads like an owner option.
  for (int i = 2; i < argc; ++i) {
    if (!IsOwnerOption(argv[i]) || argv[i][2] != '=') continue;
    for (char* c = argv[i] + 3; *c != 0; ++c) *c = kConcealed;
  }
#if defined(_WIN32)
  // Others read a Windows program's command line from its process block,
  // not from the runtime's argv, and GetCommandLineW hands out that very
  // text (on Windows and under Wine alike), so it is concealed there too.
  ConcealOwnerTextsInCommandLine(GetCommandLineW());
#endif
}
