// Every value the report gives, through both Stat paths: the extended reply
// as the engine writes it, and the classic reply rewritten by the
// conversion. Each flag bit is set alone and every item is asked, so that an
// item reading a neighbouring bit shows; each field is given a value that
// needs all its bytes and its sign, so that a narrower or signed read shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stat/items.h"
#include "stat/layout.h"
#include "stat/replies.h"
#include "stat/report.h"
#include "stat/test_bytes.h"

namespace {

// --- A file, and the replies an engine gives about it ----------------------

struct SegmentFacts {
  uint16_t keyNumber, position, length, flags;
  int64_t uniqueValues;
  uint16_t dataType;
  uint8_t nullValue, collatingSequence;
};

// What an engine knows of a file, before a Stat reply cuts it to its widths.
// The defaults are an ordinary file whose every item has a value of its own:
// two keys of one segment each, and one entry more that the answer holds
// beyond them, for a key whose first segment says another follows.
struct FileFacts {
  uint16_t recordLength = 120;
  uint16_t pageSize = 4096;
  uint32_t flags = 0;
  int64_t records = 1500;
  uint16_t keys = 2;
  uint16_t version = 0x95;
  uint8_t unusedDuplicates = 3;
  std::vector<SegmentFacts> segments = {
      {0, 1, 4, 0, 900, 14, 0x20, 3},
      {1, 5, 8, 0, 700, 11, 0x2A, 5},
      {2, 13, 2, 0, 50, 1, 0x01, 1},
  };
  uint32_t extents = 3;
  // The subfunction 2 reply: byte 0 and bytes 4..5 are read, the rest not.
  unsigned char systemData[8] = {1, 0, 0xEE, 0xEE, 16, 0, 0xEE, 0xEE};
};

// Bytes no item reads hold this, so that a read at a wrong offset shows.
constexpr unsigned char kNotRead = 0xEE;

std::vector<unsigned char> ExtendedStatReply(const FileFacts& f) {
  std::vector<unsigned char> b(32 + 24 * f.segments.size(), kNotRead);
  Put(b, 0, f.recordLength, 2);
  Put(b, 2, f.pageSize, 2);
  Put(b, 4, f.flags, 4);
  Put(b, 8, static_cast<uint64_t>(f.records), 8);
  Put(b, 16, f.keys, 2);
  Put(b, 18, f.version, 2);
  Put(b, 20, f.unusedDuplicates, 1);
  Put(b, 21, 0x5A, 1);    // reserved
  Put(b, 22, 0xBEEF, 2);  // unused pages
  for (size_t i = 0; i < f.segments.size(); ++i) {
    const SegmentFacts& s = f.segments[i];
    size_t at = 32 + 24 * i;
    Put(b, at + 0, s.position, 2);
    Put(b, at + 2, s.length, 2);
    Put(b, at + 4, s.flags, 2);
    Put(b, at + 8, static_cast<uint64_t>(s.uniqueValues), 8);
    Put(b, at + 16, s.dataType, 2);
    Put(b, at + 18, s.nullValue, 1);
    Put(b, at + 20, s.keyNumber, 2);
    Put(b, at + 22, s.collatingSequence, 1);
  }
  return b;
}

// The classic reply holds each value's low bits only, as wide as its field.
std::vector<unsigned char> ClassicStatReply(const FileFacts& f) {
  std::vector<unsigned char> b(16 + 16 * f.segments.size(), kNotRead);
  Put(b, 0, f.recordLength, 2);
  Put(b, 2, f.pageSize, 2);
  Put(b, 4, f.keys, 1);
  Put(b, 5, f.version, 1);
  Put(b, 6, static_cast<uint64_t>(f.records), 4);
  Put(b, 10, f.flags, 2);
  Put(b, 12, f.unusedDuplicates, 1);
  Put(b, 13, 0x5A, 1);    // reserved
  Put(b, 14, 0xBEEF, 2);  // unused pages
  for (size_t i = 0; i < f.segments.size(); ++i) {
    const SegmentFacts& s = f.segments[i];
    size_t at = 16 + 16 * i;
    Put(b, at + 0, s.position, 2);
    Put(b, at + 2, s.length, 2);
    Put(b, at + 4, s.flags, 2);
    Put(b, at + 6, static_cast<uint64_t>(s.uniqueValues), 4);
    Put(b, at + 10, s.dataType, 1);
    Put(b, at + 11, s.nullValue, 1);
    Put(b, at + 14, s.keyNumber, 1);
    Put(b, at + 15, s.collatingSequence, 1);
  }
  return b;
}

enum class StatPath {
  kExtended,  // through BTRVEX
  kClassic,   // the classic Stat, converted
  // The classic Stat after a failed extended one left its bytes in FileStat:
  // nothing of them may show.
  kClassicAfterFailedExtended,
};

const StatPath kBothPaths[] = {StatPath::kExtended, StatPath::kClassic,
                               StatPath::kClassicAfterFailedExtended};

const char* PathName(StatPath path) {
  switch (path) {
    case StatPath::kExtended: return "extended Stat";
    case StatPath::kClassic: return "classic Stat";
    case StatPath::kClassicAfterFailedExtended: return "classic Stat after a failed extended one";
  }
  return "?";
}

bool IsClassic(StatPath path) { return path != StatPath::kExtended; }

// The replies as the query leaves them, each answer whole.
std::unique_ptr<StatReplies> RepliesThrough(StatPath path, const FileFacts& f) {
  auto replies = std::make_unique<StatReplies>();
  if (path == StatPath::kExtended) {
    std::vector<unsigned char> reply = ExtendedStatReply(f);
    std::copy(reply.begin(), reply.end(), replies->fileStat);
    replies->keySpecs = FileStatEntriesHeld(static_cast<int>(reply.size()));
  } else {
    if (path == StatPath::kClassicAfterFailedExtended)
      std::memset(replies->fileStat, 0xFF, sizeof replies->fileStat);
    std::vector<unsigned char> reply = ClassicStatReply(f);
    std::vector<unsigned char> buffer(kLegacyStatSize, kNotRead);
    std::copy(reply.begin(), reply.end(), buffer.begin());
    replies->keySpecs = ConvertLegacyStat(
        buffer.data(), LegacyEntriesHeld(static_cast<int>(reply.size())), replies->fileStat);
  }
  // The count, then an extent list the tool does not read.
  std::vector<unsigned char> extents(12, kNotRead);
  Put(extents, 0, f.extents, 4);
  std::copy(extents.begin(), extents.end(), replies->extentInfo);
  replies->extentInfoLength = static_cast<int>(extents.size());
  std::copy(std::begin(f.systemData), std::end(f.systemData), replies->systemData);
  replies->systemDataLength = kSystemDataRequestSize;
  return replies;
}

// --- Every item, asked of one reply -----------------------------------------

// Item values by name: a file item by its option ("/KO"), a per-segment item
// by its option and segment, as typed ("/SU0").
using Values = std::map<std::string, int64_t>;

constexpr int32_t kSegmentsAsked[] = {0, 1};

// Asks every item, each per-segment item of segments 0 and 1, and checks
// that each line shows the value its item yields.
Values EveryItem(const StatReplies& replies) {
  struct Asked {
    std::string name;
    const ReportItemRow* row;
    int64_t value;
  };
  std::vector<Asked> asked;
  testing::internal::CaptureStdout();
  for (int item = 1; item <= kReportItemCount; ++item) {
    const ReportItemRow* row = ItemRow(item);
    if (!ItemIsPerSegment(item)) {
      asked.push_back({row->option, row, PrintItem(item, 0, replies)});
      continue;
    }
    for (int32_t segment : kSegmentsAsked)
      asked.push_back({row->option + std::to_string(segment), row,
                       PrintItem(item, segment, replies)});
  }
  std::istringstream lines(testing::internal::GetCapturedStdout());
  Values values;
  for (const Asked& a : asked) {
    std::string line;
    std::getline(lines, line);
    std::string shown =
        a.row->answer == kYesNo ? (a.value != 0 ? "Yes" : "No") : std::to_string(a.value);
    shown = ": " + shown;
    EXPECT_TRUE(line.size() > shown.size() &&
                line.compare(line.size() - shown.size(), shown.size(), shown) == 0)
        << a.name << " yields " << a.value << " but prints \"" << line << "\"";
    values[a.name] = a.value;
  }
  return values;
}

// What FileFacts' defaults report, through either path.
const Values kDefaults = {
    {"/VE", 95}, {"/PS", 4096}, {"/PR", 0}, {"/KO", 0}, {"/EX", 3},  {"/RC", 1500}, {"/RL", 120},
    {"/CR", 0},  {"/CP", 0},    {"/VR", 0}, {"/SY", 1}, {"/NK", 2},  {"/NS", 2},    {"/BT", 0},
    {"/FT", 5},  {"/VS", 0},    {"/UD", 3}, {"/IB", 0}, {"/S2", 1},
    // Segment 0: key 0's only segment, no flag.
    {"/SU0", 1}, {"/SK0", 0}, {"/SS0", 1}, {"/SP0", 1}, {"/SL0", 4}, {"/ST0", 14}, {"/SF0", 0},
    {"/SV0", 900}, {"/SN0", -1}, {"/SA0", -1}, {"/SM0", 0}, {"/SR0", 0}, {"/SD0", 0},
    {"/SC0", 0}, {"/S00", 0},
    // Segment 1: key 1's only segment, no flag.
    {"/SU1", 1}, {"/SK1", 1}, {"/SS1", 1}, {"/SP1", 5}, {"/SL1", 8}, {"/ST1", 11}, {"/SF1", 0},
    {"/SV1", 700}, {"/SN1", -1}, {"/SA1", -1}, {"/SM1", 0}, {"/SR1", 0}, {"/SD1", 0},
    {"/SC1", 0}, {"/S01", 0},
};

using Changes = std::vector<std::pair<std::string, int64_t>>;

// The items whose value is not the one expected, one line each; empty when
// every item reports kDefaults with the changes made.
std::string WrongItems(const Values& got, const Changes& changes) {
  Values want = kDefaults;
  for (const auto& [name, value] : changes) {
    EXPECT_EQ(want.count(name), 1u) << "no item " << name << " is asked";
    want[name] = value;
  }
  std::string wrong;
  for (const auto& [name, value] : want) {
    auto it = got.find(name);
    if (it == got.end())
      wrong += name + ": not reported, expected " + std::to_string(value) + "\n";
    else if (it->second != value)
      wrong += name + ": " + std::to_string(it->second) + ", expected " +
               std::to_string(value) + "\n";
  }
  return wrong;
}

// --- Flags, each set alone ------------------------------------------------------

struct FlagEffect {
  uint32_t flags;
  Changes changes;  // from kDefaults; no other item may change
};

// The values to try: every bit alone, and each value of more than one bit
// that the table names.
std::vector<uint32_t> FlagValues(int bits, const std::vector<FlagEffect>& effects) {
  std::vector<uint32_t> values;
  for (int bit = 0; bit < bits; ++bit) values.push_back(uint32_t{1} << bit);
  for (const FlagEffect& e : effects)
    if ((e.flags & (e.flags - 1)) != 0) values.push_back(e.flags);
  return values;
}

Changes EffectOf(uint32_t flags, const std::vector<FlagEffect>& effects) {
  for (const FlagEffect& e : effects)
    if (e.flags == flags) return e.changes;
  return {};
}

std::string Hex(uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// A bit not named turns on nothing.
const std::vector<FlagEffect> kFileFlagEffects = {
    {0x0001, {{"/VR", 1}}},
    {0x0002, {{"/BT", 1}}},
    {0x0004, {{"/PR", 1}}},
    {0x0008, {{"/CR", 1}}},
    {0x0010, {{"/KO", 1}}},
    {0x0020, {{"/IB", 1}}},
    {0x0040, {{"/FT", 10}}},
    {0x0080, {{"/FT", 20}}},
    {0x00C0, {{"/FT", 30}}},
    {0x0800, {{"/VS", 1}}},
    {0x2000, {{"/CP", 1}}},
};

TEST(ItemValues, EachFileFlagTurnsOnItsOwnItemOnly) {
  for (StatPath path : kBothPaths) {
    // The classic reply's flags are 16 bits; the extended one's 32.
    const int bits = IsClassic(path) ? 16 : 32;
    for (uint32_t flags : FlagValues(bits, kFileFlagEffects)) {
      FileFacts f;
      f.flags = flags;
      std::unique_ptr<StatReplies> replies = RepliesThrough(path, f);
      SCOPED_TRACE(std::string(PathName(path)) + ", file flags " + Hex(flags));
      EXPECT_EQ(WrongItems(EveryItem(*replies), EffectOf(flags, kFileFlagEffects)), "");
    }
  }
}

// On segment 0, key 0's first segment. /SF0 always shows the whole value.
// A bit not named turns on nothing else.
const std::vector<FlagEffect> kKeyFlagEffects = {
    {0x0001, {{"/SU0", 0}}},  // duplicates allowed: not unique
    {0x0002, {{"/SM0", 1}}},
    {0x0008, {{"/S00", 1}, {"/SN0", 0x20}}},
    // Segmented: segment 1 becomes key 0's second, and key 1 is the entry
    // after it.
    {0x0010, {{"/SS1", 2}, {"/NS", 3}}},
    {0x0020, {{"/SA0", 3}}},
    {0x0040, {{"/SD0", 1}}},
    {0x0080, {{"/SR0", 1}}},
    {0x0200, {{"/S00", 1}, {"/SN0", 0x20}}},
    {0x0400, {{"/SC0", 1}}},
    {0x0208, {{"/S00", 1}, {"/SN0", 0x20}}},
    // An alternate collating sequence decides the case itself.
    {0x0420, {{"/SA0", 3}}},
};

TEST(ItemValues, EachKeyFlagTurnsOnItsOwnItemOnly) {
  for (StatPath path : kBothPaths) {
    for (uint32_t flags : FlagValues(16, kKeyFlagEffects)) {
      FileFacts f;
      f.segments[0].flags = static_cast<uint16_t>(flags);
      std::unique_ptr<StatReplies> replies = RepliesThrough(path, f);
      Changes changes = EffectOf(flags, kKeyFlagEffects);
      changes.push_back({"/SF0", flags});
      SCOPED_TRACE(std::string(PathName(path)) + ", key flags " + Hex(flags));
      EXPECT_EQ(WrongItems(EveryItem(*replies), changes), "");
    }
  }
}

// --- Fields at their full width and sign --------------------------------------

struct FieldCase {
  const char* what;
  void (*set)(FileFacts&);
  Changes extended;  // through BTRVEX
  Changes classic;   // what the classic reply's narrower field holds, converted
};

const FieldCase kFieldCases[] = {
    {"record length with bit 15", [](FileFacts& f) { f.recordLength = 0xFEDC; },
     {{"/RL", 65244}}, {{"/RL", 65244}}},
    {"page size above 255 with bit 15", [](FileFacts& f) { f.pageSize = 0x8200; },
     {{"/PS", 33280}}, {{"/PS", 33280}}},
    // The classic count is 32 bits, taken as signed.
    {"record count above 32 bits", [](FileFacts& f) { f.records = 0x123456789; },
     {{"/RC", 0x123456789}}, {{"/RC", 0x23456789}}},
    {"record count of bit 31 alone", [](FileFacts& f) { f.records = 0x80000000; },
     {{"/RC", 2147483648}}, {{"/RC", -2147483648}}},
    {"record count negative beyond 32 bits", [](FileFacts& f) { f.records = -5000000000; },
     {{"/RC", -5000000000}}, {{"/RC", -705032704}}},
    {"record count -1", [](FileFacts& f) { f.records = -1; }, {{"/RC", -1}}, {{"/RC", -1}}},
    // The classic key count is one byte; the walk stops at the entries held.
    {"key count above 255", [](FileFacts& f) { f.keys = 0x01F4; },
     {{"/NK", 500}, {"/NS", 3}}, {{"/NK", 244}, {"/NS", 3}}},
    {"key count with bit 15", [](FileFacts& f) { f.keys = 0x8005; },
     {{"/NK", 32773}, {"/NS", 3}}, {{"/NK", 5}, {"/NS", 3}}},
    {"key count above 127", [](FileFacts& f) { f.keys = 0x0081; },
     {{"/NK", 129}, {"/NS", 3}}, {{"/NK", 129}, {"/NS", 3}}},
    {"unused duplicate keys above 127", [](FileFacts& f) { f.unusedDuplicates = 200; },
     {{"/UD", 200}}, {{"/UD", 200}}},
    {"segment position with bit 15", [](FileFacts& f) { f.segments[0].position = 0x8102; },
     {{"/SP0", 33026}}, {{"/SP0", 33026}}},
    {"segment length with bit 15", [](FileFacts& f) { f.segments[1].length = 0xFF01; },
     {{"/SL1", 65281}}, {{"/SL1", 65281}}},
    // The classic unique values are 32 bits, taken as signed.
    {"unique values above 32 bits", [](FileFacts& f) { f.segments[0].uniqueValues = 0x100000002; },
     {{"/SV0", 4294967298}}, {{"/SV0", 2}}},
    {"unique values of bit 31 alone", [](FileFacts& f) { f.segments[1].uniqueValues = 0x80000000; },
     {{"/SV1", 2147483648}}, {{"/SV1", -2147483648}}},
    {"unique values negative", [](FileFacts& f) { f.segments[0].uniqueValues = -3; },
     {{"/SV0", -3}}, {{"/SV0", -3}}},
    {"unique values negative beyond 32 bits",
     [](FileFacts& f) { f.segments[0].uniqueValues = -5000000000; },
     {{"/SV0", -5000000000}}, {{"/SV0", -705032704}}},
    // The classic data type and key number are one byte each.
    {"data type with bit 15", [](FileFacts& f) { f.segments[0].dataType = 0x81FE; },
     {{"/ST0", 33278}}, {{"/ST0", 254}}},
    {"key number with bit 15", [](FileFacts& f) { f.segments[1].keyNumber = 0x81A5; },
     {{"/SK1", 33189}}, {{"/SK1", 165}}},
    {"null value above 127",
     [](FileFacts& f) {
       f.segments[0].flags = 0x0200;
       f.segments[0].nullValue = 0xC8;
     },
     {{"/SN0", 200}, {"/S00", 1}, {"/SF0", 0x0200}},
     {{"/SN0", 200}, {"/S00", 1}, {"/SF0", 0x0200}}},
    {"collating sequence above 127",
     [](FileFacts& f) {
       f.segments[1].flags = 0x0020;
       f.segments[1].collatingSequence = 0xF0;
     },
     {{"/SA1", 240}, {"/SF1", 0x0020}}, {{"/SA1", 240}, {"/SF1", 0x0020}}},
    {"all key flags", [](FileFacts& f) { f.segments[1].flags = 0xFFEF; },
     {{"/SF1", 0xFFEF}, {"/SU1", 0}, {"/SM1", 1}, {"/S01", 1}, {"/SN1", 0x2A}, {"/SA1", 5},
      {"/SD1", 1}, {"/SR1", 1}},
     {{"/SF1", 0xFFEF}, {"/SU1", 0}, {"/SM1", 1}, {"/S01", 1}, {"/SN1", 0x2A}, {"/SA1", 5},
      {"/SD1", 1}, {"/SR1", 1}}},
    // The Extended Stat replies are the same whichever Stat was read.
    {"extent count above 65535", [](FileFacts& f) { f.extents = 70000; },
     {{"/EX", 70000}}, {{"/EX", 70000}}},
    {"extent count negative", [](FileFacts& f) { f.extents = 0x80000001; },
     {{"/EX", -2147483647}}, {{"/EX", -2147483647}}},
};

TEST(ItemValues, EachFieldIsReadAtItsFullWidthAndSign) {
  for (StatPath path : kBothPaths) {
    for (const FieldCase& c : kFieldCases) {
      FileFacts f;
      c.set(f);
      std::unique_ptr<StatReplies> replies = RepliesThrough(path, f);
      SCOPED_TRACE(std::string(PathName(path)) + ": " + c.what);
      EXPECT_EQ(WrongItems(EveryItem(*replies), IsClassic(path) ? c.classic : c.extended), "");
    }
  }
}

// Tens in the bits above the low four, units in them: a units "digit" runs
// to 15. The classic version is one byte.
TEST(ItemValues, FileVersionTensAboveTheLowFourBits) {
  const struct {
    uint16_t version;
    int64_t extended, classic;
  } cases[] = {
      {0x0000, 0, 0},       {0x0009, 9, 9},         {0x0010, 10, 10},   {0x0060, 60, 60},
      {0x0098, 98, 98},     {0x009F, 105, 105},     {0x00B8, 118, 118}, {0x00FF, 165, 165},
      {0x01FF, 325, 165},   {0x01A8, 268, 108},     {0x8009, 20489, 9},
  };
  for (StatPath path : kBothPaths) {
    for (const auto& c : cases) {
      FileFacts f;
      f.version = c.version;
      std::unique_ptr<StatReplies> replies = RepliesThrough(path, f);
      SCOPED_TRACE(std::string(PathName(path)) + ", version " + Hex(c.version));
      const int64_t version = IsClassic(path) ? c.classic : c.extended;
      EXPECT_EQ(WrongItems(EveryItem(*replies), {{"/VE", version}}), "");
    }
  }
}

// Byte 0 says whether there is system data, any value but 0 meaning yes;
// bytes 4..5, as one 16-bit value, are 16 for its second form.
TEST(ItemValues, SystemDataByteAndItsSecondForm) {
  const struct {
    const char* what;
    unsigned char reply[8];
    int64_t systemData, secondForm;
  } cases[] = {
      {"byte 0 is 1", {1, 0, 0, 0, 16, 0, 0, 0}, 1, 1},
      {"byte 0 is 2", {2, 0, 0, 0, 16, 0, 0, 0}, 1, 1},
      {"byte 0 is 0x80", {0x80, 0, 0, 0, 16, 0, 0, 0}, 1, 1},
      {"byte 0 is 0xFF", {0xFF, 0, 0, 0, 16, 0, 0, 0}, 1, 1},
      {"byte 0 is 0, the bytes after it not", {0, 1, 1, 1, 16, 0, 0, 0}, 0, 0},
      {"form 16 amid other bytes", {1, 0xFF, 0xFF, 0xFF, 16, 0, 0xFF, 0xFF}, 1, 1},
      {"form 16 + 256", {1, 0, 0, 0, 0x10, 0x01, 0, 0}, 1, 0},
      {"form 0x1000", {1, 0, 0, 0, 0x00, 0x10, 0, 0}, 1, 0},
      {"form 0x8010", {1, 0, 0, 0, 0x10, 0x80, 0, 0}, 1, 0},
      {"form 15", {1, 0, 0, 0, 15, 0, 0, 0}, 1, 0},
      {"form 17", {1, 0, 0, 0, 17, 0, 0, 0}, 1, 0},
      {"form 16 where byte 3 ends", {1, 0, 0, 16, 0, 0, 0, 0}, 1, 0},
      {"form 16 where byte 6 begins", {1, 0, 0, 0, 0, 0, 16, 0}, 1, 0},
  };
  for (StatPath path : kBothPaths) {
    for (const auto& c : cases) {
      FileFacts f;
      std::copy(std::begin(c.reply), std::end(c.reply), f.systemData);
      std::unique_ptr<StatReplies> replies = RepliesThrough(path, f);
      SCOPED_TRACE(std::string(PathName(path)) + ": " + c.what);
      EXPECT_EQ(WrongItems(EveryItem(*replies), {{"/SY", c.systemData}, {"/S2", c.secondForm}}),
                "");
    }
  }
}

// --- The segment walk over many keys ----------------------------------------

// Keys numbered from 0, key k of (k % cycle) + 1 segments, each segment at
// the position of its entry's number plus 1. The bits beside the segmented
// one are set on every segment: only 0x0010 may chain them.
FileFacts ManyKeys(uint16_t keys, int cycle) {
  FileFacts f;
  f.keys = keys;
  f.segments.clear();
  for (int key = 0; key < keys; ++key) {
    const int segments = key % cycle + 1;
    for (int s = 0; s < segments; ++s) {
      const bool last = s == segments - 1;
      f.segments.push_back({static_cast<uint16_t>(key),
                            static_cast<uint16_t>(f.segments.size() + 1), 1,
                            static_cast<uint16_t>(last ? 0x0028 : 0x0038), 1, 0, 0, 0});
    }
  }
  return f;
}

TEST(ItemValues, SegmentWalkAcrossManyKeys) {
  const struct {
    StatPath path;
    uint16_t keys;  // the classic reply holds one byte of it, and 436 entries
    int cycle;
    int64_t segments;
  } cases[] = {
      {StatPath::kExtended, 500, 3, 999},
      {StatPath::kClassic, 244, 2, 366},
      {StatPath::kClassicAfterFailedExtended, 244, 2, 366},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PathName(c.path));
    FileFacts f = ManyKeys(c.keys, c.cycle);
    ASSERT_EQ(static_cast<int64_t>(f.segments.size()), c.segments);
    std::unique_ptr<StatReplies> replies = RepliesThrough(c.path, f);

    testing::internal::CaptureStdout();
    EXPECT_EQ(PrintItem(ItemForOption("/NK"), 0, *replies), c.keys);
    EXPECT_EQ(PrintItem(ItemForOption("/NS"), 0, *replies), c.segments);
    // Each segment's key and number within it, and nothing past the last.
    std::string wrong;
    int key = 0, numberInKey = 1;
    for (int32_t segment = 0; segment < c.segments; ++segment) {
      const SegmentFacts& s = f.segments[static_cast<size_t>(segment)];
      const int64_t got[3] = {PrintItem(ItemForOption("/SK"), segment, *replies),
                              PrintItem(ItemForOption("/SS"), segment, *replies),
                              PrintItem(ItemForOption("/SP"), segment, *replies)};
      const int64_t want[3] = {key, numberInKey, segment + 1};
      if (!std::equal(got, got + 3, want))
        wrong += "segment " + std::to_string(segment) + ": key " + std::to_string(got[0]) +
                 ", number " + std::to_string(got[1]) + ", position " + std::to_string(got[2]) +
                 "\n";
      if (s.flags & 0x0010) {
        ++numberInKey;
      } else {
        ++key;
        numberInKey = 1;
      }
    }
    EXPECT_EQ(PrintItem(ItemForOption("/SK"), static_cast<int32_t>(c.segments), *replies), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(wrong, "");
  }
}

}  // namespace
