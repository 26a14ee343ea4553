#include "cli/arguments.h"

#include <cstdio>
#include <cstring>

#include "engine/call.h"
#include "stat/report.h"

const char* FileName;
unsigned char OwnerBuffer[kOwnerBufferSize];
int OwnerLength;
int ReportItem;
int32_t SegmentNumber;

namespace {

// On Windows the file name is examined as an option too, as the tool always
// has: paths there seldom begin with "/", and the file system ignores case,
// so upper-casing one changes nothing for the engine. On POSIX every absolute
// path begins with "/": examined, it would be upper-cased (and no longer
// found) or taken for an option ("/opt/x" for a malformed owner option,
// "/srv/x" for /SR), so there the file name is left as typed.
#if defined(_WIN32)
constexpr int kFirstOptionArgument = 1;
#else
constexpr int kFirstOptionArgument = 2;
#endif

constexpr int kTraceOption = -1;

struct OptionRow {
  char name[4];
  int item;  // the ReportItem it selects, or kTraceOption
};

// Only the first three characters of an argument are compared, after it has
// been upper-cased; so "/ps" and "/PSX" both select the page size.
constexpr OptionRow kOptions[] = {
    {"/DE", kTraceOption}, {"/VE", 1},  {"/PS", 2},  {"/PR", 3},  {"/KO", 4},  {"/EX", 5},
    {"/RC", 6},            {"/RL", 7},  {"/CR", 8},  {"/CP", 9},  {"/VR", 10}, {"/SY", 11},
    {"/NK", 12},           {"/NS", 13}, {"/SU", 14}, {"/SK", 15}, {"/SS", 16}, {"/SP", 17},
    {"/SL", 18},           {"/ST", 19}, {"/SF", 20}, {"/SV", 21}, {"/SN", 22}, {"/SA", 23},
    {"/SM", 24},           {"/BT", 25}, {"/FT", 26}, {"/VS", 27}, {"/UD", 28}, {"/IB", 29},
    {"/SR", 30},           {"/SD", 31}, {"/SC", 32}, {"/S0", 33}, {"/S2", 34},
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int HexDigitValue(char c) {
  c = UpperAscii(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "/O=text" or "-o=text": the leftmost such option on the line decides,
// since arguments are examined from the right.
bool ReadOwnerOption(const char* argument) {
  if (argument[2] != '=') {
    std::fputs("Unable to parse owner name.\n", stderr);
    return false;
  }
  const char* text = argument + 3;
  size_t length = strnlen(text, kOwnerTextLimit);
  std::memcpy(OwnerBuffer, text, length);
  OwnerBuffer[length] = 0;
  OwnerLength = static_cast<int>(length);
  if (OwnerBuffer[0] == '0' && OwnerBuffer[1] == 'x')
    OwnerLength = DecodeHexOwner(reinterpret_cast<const char*>(OwnerBuffer), OwnerBuffer);
  return true;
}

void ReadItemOption(char* argument) {
  for (char* c = argument; *c != 0; ++c) *c = UpperAscii(*c);
  for (const OptionRow& option : kOptions) {
    if (std::strncmp(argument, option.name, 3) != 0) continue;
    if (option.item == kTraceOption) {
      TraceEnabled = 1;
    } else {
      ReportItem = option.item;
      if (ItemIsPerSegment(option.item)) SegmentNumber = ParseSegmentNumber(argument + 3);
    }
    return;
  }
}

}  // namespace

bool ReadArguments(int argc, char** argv) {
  FileName = argv[1];
  OwnerBuffer[0] = 0;
  OwnerLength = 0;
  ReportItem = 0;
  SegmentNumber = 0;
  TraceEnabled = 0;
  for (int i = argc - 1; i >= kFirstOptionArgument; --i) {
    char* argument = argv[i];
    if (argument[0] != '/' && argument[0] != '-') continue;
    if (UpperAscii(argument[1]) == 'O') {
      if (!ReadOwnerOption(argument)) return false;
    } else {
      ReadItemOption(argument);
    }
  }
  return true;
}

int DecodeHexOwner(const char* text, unsigned char* buffer) {
  size_t length = std::strlen(text);
  if (length % 2 != 0) return 0;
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

int ExitStatusFor(int64_t itemValue) {
  // A value outside 32 bits would otherwise pass as its low half.
  if (itemValue >= INT32_MAX || itemValue < INT32_MIN) return -1;
  return static_cast<int>(itemValue);
}
