// Every report item: its line and its value, from a FileStat and Extended
// Stat replies laid out by hand.
#include "stat/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stat/items.h"
#include "stat/layout.h"
#include "stat/test_bytes.h"

namespace {

// One 24-byte FileStat segment entry in the fields FileStatOf writes; uniqueValues is signed so
// that negative counts can be laid out.
struct Segment {
  uint16_t position, length, flags;
  int64_t uniqueValues;
  uint16_t dataType;
  uint8_t nullValue;
  uint16_t keyNumber;
  uint8_t collatingSequence;
};

std::vector<unsigned char> FileStatOf(uint32_t flags, uint16_t version, uint16_t keys,
                                      const std::vector<Segment>& segments) {
  // The extended FileStat layout as written here: record length at 0, page size at 2, 32-bit flags
  // at 4, 64-bit record count at 8, key count at 16, version at 18, unused duplicate keys at 20
  // (3, the /UD value), then 24-byte segment entries from offset 32. Bytes not written stay 0.
  std::vector<unsigned char> s(kFileStatSize, 0);
  Put(s, 0, 120, 2);
  Put(s, 2, 4096, 2);
  Put(s, 4, flags, 4);
  Put(s, 8, 5000000000, 8);
  Put(s, 16, keys, 2);
  Put(s, 18, version, 2);
  Put(s, 20, 3, 1);
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& g = segments[i];
    size_t at = 32 + 24 * i;
    Put(s, at + 0, g.position, 2);
    Put(s, at + 2, g.length, 2);
    Put(s, at + 4, g.flags, 2);
    // The cast keeps the two's-complement bits, so -2 reads back as -2 from the 8 bytes.
    Put(s, at + 8, static_cast<uint64_t>(g.uniqueValues), 8);
    Put(s, at + 16, g.dataType, 2);
    Put(s, at + 18, g.nullValue, 1);
    Put(s, at + 20, g.keyNumber, 2);
    Put(s, at + 22, g.collatingSequence, 1);
  }
  return s;
}

// Replies as a whole answer leaves them: every entry and byte returned. A
// missing Extended Stat reply is a call that did not answer status 0.
StatReplies Replies(const std::vector<unsigned char>& fileStat,
                    const std::vector<unsigned char>* extents,
                    const std::vector<unsigned char>* system) {
  StatReplies replies{};
  std::copy(fileStat.begin(), fileStat.end(), replies.fileStat);
  // Every entry counts as written, so in these tests the header's key count, not keySpecs, is what
  // limits the segment walk.
  replies.keySpecs = kFileStatMaxKeySpecs;
  replies.extentInfoLength = -1;
  replies.systemDataLength = -1;
  if (extents != nullptr) {
    std::copy(extents->begin(), extents->end(), replies.extentInfo);
    // The whole request size counts as returned, so every Extended Stat byte is readable.
    replies.extentInfoLength = kExtentInfoRequestSize;
  }
  if (system != nullptr) {
    std::copy(system->begin(), system->end(), replies.systemData);
    replies.systemDataLength = kSystemDataRequestSize;
  }
  return replies;
}

// The item an option names, by the item table.
int Item(const char* option) {
  int item = ItemForOption(option);
  // An option missing from the table yields 0, for which PrintItem prints nothing; the expectation
  // makes that a failure instead of a silent pass.
  EXPECT_NE(item, 0) << option;
  return item;
}

struct Report {
  std::string line;
  int64_t value;
};

// Stdout is captured around a single PrintItem so that a test compares the exact line, paired with
// the returned value.
Report ReportOf(int item, int32_t segment, const StatReplies& replies) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int64_t value = PrintItem(item, segment, replies);
  Report r{testing::internal::GetCapturedStdout(), value};
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the report never writes there
  return r;
}

// Two keys: key 0 of two segments, key 1 of one.
const std::vector<Segment> kSegments = {
    {1, 4, 0x0010 | 0x0002 | 0x0040, 1500, 14, 0x20, 0, 0},
    {5, 8, 0x0001 | 0x0080 | 0x0400, -2, 0, 0, 0, 0},
    {13, 30, 0x0200 | 0x0020 | 0x0400 | 0x0001, 900, 11, 32, 1, 3},
};

class ReportItems : public testing::Test {
 protected:
  // File flags are set to match the cases below: 0x2000 compressed pages, 0x0800 VAT, 0x0080 a
  // threshold of 20, 0x0020 index balancing, 0x0008 compressed records, 0x0004 preallocate, 0x0001
  // variable records. 0x0010 and 0x0002 are left clear, so /KO and /BT say No; version 0x0095
  // reports 95.
  std::vector<unsigned char> fileStat =
      FileStatOf(0x2000 | 0x0800 | 0x0080 | 0x0020 | 0x0008 | 0x0004 | 0x0001, 0x0095, 2,
                 kSegments);
  std::vector<unsigned char> extents = std::vector<unsigned char>(kExtentInfoRequestSize, 0);
  std::vector<unsigned char> system = std::vector<unsigned char>(kSystemDataRequestSize, 0);
  StatReplies replies;
  void SetUp() override {
    // Stored as its 32-bit pattern; /EX reporting -3 shows that the count is read as a signed
    // 32-bit value.
    Put(extents, 0, static_cast<uint32_t>(-3), 4);  // a signed count
    // System data is present (byte 0 nonzero) and form 16 sits at bytes 4..5, so /SY and /S2 both
    // say Yes.
    Put(system, 0, 1, 1);
    Put(system, 4, 16, 2);
    replies = Replies(fileStat, &extents, &system);
  }
};

// Values traced from kSegments: segment 0's 0x0010 chains segment 1 into key 0, so /NS is 3, /SS
// runs 1, 2, 1 and segment 2 belongs to key 1. Segment 2's flags are 0x0200+0x0020+0x0400+0x0001 =
// 0x0621 = 1569; its 0x0200 makes /S0 Yes and /SN its null byte 32, and its 0x0020 makes /SA its
// sequence 3 and /SC No despite 0x0400. Segment 0 lacks 0x0001, so its key is unique.
TEST_F(ReportItems, EachItemPrintsItsLineAndYieldsItsValue) {
  struct Case {
    const char* option;
    int32_t segment;
    const char* line;
    int64_t value;
  } cases[] = {
      {"/VE", 0, "File Version: 95\n", 95},
      {"/PS", 0, "Page Size: 4096\n", 4096},
      {"/PR", 0, "Preallocate Flag: Yes\n", 1},
      {"/KO", 0, "Key Only Flag: No\n", 0},
      {"/EX", 0, "Number of Extents: -3\n", -3},
      {"/RC", 0, "Record Count: 5000000000\n", 5000000000},
      {"/RL", 0, "Record Length: 120\n", 120},
      {"/CR", 0, "Compressed Records: Yes\n", 1},
      {"/CP", 0, "Compressed Pages: Yes\n", 1},
      {"/VR", 0, "Variable Records: Yes\n", 1},
      {"/SY", 0, "System Data: Yes\n", 1},
      {"/NK", 0, "Number of Keys: 2\n", 2},
      {"/NS", 0, "Number of Segments: 3\n", 3},
      {"/SU", 0, "Unique Key Flag for Segment 0: Yes\n", 1},
      {"/SU", 1, "Unique Key Flag for Segment 1: No\n", 0},
      {"/SK", 2, "Key Number for Segment 2: 1\n", 1},
      {"/SS", 0, "Segment Number for Segment 0: 1\n", 1},
      {"/SS", 1, "Segment Number for Segment 1: 2\n", 2},
      {"/SS", 2, "Segment Number for Segment 2: 1\n", 1},
      {"/SP", 2, "Position for Segment 2: 13\n", 13},
      {"/SL", 1, "Length for Segment 1: 8\n", 8},
      {"/ST", 0, "Data Type for Segment 0: 14\n", 14},
      {"/SF", 2, "Flags Value for Segment 2: 1569\n", 0x0621},
      {"/SV", 1, "Unique Values for Segment 1: -2\n", -2},
      {"/SN", 0, "Null Byte for Segment 0: -1\n", -1},        // no null-key bit
      {"/SN", 2, "Null Byte for Segment 2: 32\n", 32},        // bit 0x0200 alone
      {"/SA", 0, "ACS for Segment 0: -1\n", -1},
      {"/SA", 2, "ACS for Segment 2: 3\n", 3},
      {"/SM", 0, "Modifiable Key Flag for Segment 0: Yes\n", 1},
      {"/SM", 1, "Modifiable Key Flag for Segment 1: No\n", 0},
      {"/BT", 0, "Blank Truncation: No\n", 0},
      {"/FT", 0, "Free Space Threshold: 20\n", 20},
      {"/VS", 0, "VAT Support: Yes\n", 1},
      {"/UD", 0, "Unused Duplicate Keys: 3\n", 3},
      {"/IB", 0, "Index Balancing: Yes\n", 1},
      {"/SR", 1, "Repeating-Duplicatable Key Flag for Segment 1: Yes\n", 1},
      {"/SR", 0, "Repeating-Duplicatable Key Flag for Segment 0: No\n", 0},
      {"/SD", 0, "Descending Key Flag for Segment 0: Yes\n", 1},
      {"/SD", 2, "Descending Key Flag for Segment 2: No\n", 0},
      {"/SC", 1, "Case Insensitive Key Flag for Segment 1: Yes\n", 1},
      {"/SC", 2, "Case Insensitive Key Flag for Segment 2: No\n", 0},  // ACS decides
      {"/S0", 2, "Null Key Flag for Segment 2: Yes\n", 1},
      {"/S0", 1, "Null Key Flag for Segment 1: No\n", 0},
      {"/S2", 0, "SysData2: Yes\n", 1},
  };
  for (const Case& c : cases) {
    Report r = ReportOf(Item(c.option), c.segment, replies);
    EXPECT_EQ(r.line, c.line) << c.option;
    EXPECT_EQ(r.value, c.value) << c.option;
  }
}

// The 64-bit counts are reported whatever the engine wrote, their extremes
// included: the smallest is no failed Extended Stat call.
TEST(ReportItemsWide, CountsAtTheEdgesOfSixtyFourBits) {
  // INT64_MIN is included because PrintItem treats kReplyTooShort as a failure only for Extended
  // Stat items; /RC and /SV must print each extreme unchanged.
  for (int64_t count : {INT64_MIN, INT64_MAX, INT64_MIN + 1}) {
    std::vector<unsigned char> s = FileStatOf(0, 0, 1, {{1, 4, 0, count, 0, 0, 0, 0}});
    // FileStatOf always writes 5000000000 as the record count, so this overwrites it with the edge
    // value; the segment's unique values already carry it.
    Put(s, 8, static_cast<uint64_t>(count), 8);
    StatReplies replies = Replies(s, nullptr, nullptr);  // no Extended Stat answer
    Report records = ReportOf(Item("/RC"), 0, replies);
    EXPECT_EQ(records.line, "Record Count: " + std::to_string(count) + "\n");
    EXPECT_EQ(records.value, count);
    Report unique = ReportOf(Item("/SV"), 0, replies);
    EXPECT_EQ(unique.line, "Unique Values for Segment 0: " + std::to_string(count) + "\n");
    EXPECT_EQ(unique.value, count);
  }
}

TEST_F(ReportItems, NoItemOrAnUnknownOnePrintsNothing) {
  // 35 is one past the last item, /S2 at 34; negative and far-off numbers also find no row.
  for (int item : {0, -1, 35, 1000}) {
    Report r = ReportOf(item, 0, replies);
    EXPECT_EQ(r.line, "");
    EXPECT_EQ(r.value, 0);
  }
}

TEST_F(ReportItems, SegmentNumberOutsideTheSegmentsIsInvalid) {
  for (int item = 1; item <= kReportItemCount; ++item) {
    if (!ItemIsPerSegment(item)) continue;
    // The fixture has three segments, 0 to 2, so 3 is the first number past them; the int32_t
    // extremes must be refused like -1.
    for (int32_t segment : {-1, 3, INT32_MAX, INT32_MIN}) {
      Report r = ReportOf(item, segment, replies);
      EXPECT_EQ(r.line, "Invalid Segment Number: " + std::to_string(segment) + "\n");
      EXPECT_EQ(r.value, -1);
    }
  }
}

TEST(ReportItemTable, NumbersOptionsAndPerSegmentItems) {
  std::string options;
  std::vector<std::string> perSegment;
  // The range runs one past each end so that ItemRow's null for 0 and kReportItemCount + 1 is
  // exercised. ItemRow is dereferenced for per-segment items without a check, so ItemIsPerSegment
  // must be false wherever there is no row.
  for (int item = 0; item <= kReportItemCount + 1; ++item) {
    if (const ReportItemRow* row = ItemRow(item)) {
      options += row->option;
      EXPECT_EQ(ItemForOption(row->option), item);
    }
    if (ItemIsPerSegment(item)) perSegment.push_back(ItemRow(item)->option);
  }
  // The options' numbers: /VE is 1, /S2 is 34.
  EXPECT_EQ(options,
            "/VE/PS/PR/KO/EX/RC/RL/CR/CP/VR/SY/NK/NS/SU/SK/SS/SP/SL/ST/SF/SV/SN/SA/SM/BT/FT/VS/UD/IB"
            "/SR/SD/SC/S0/S2");
  EXPECT_EQ(perSegment, (std::vector<std::string>{"/SU", "/SK", "/SS", "/SP", "/SL", "/ST", "/SF",
                                                  "/SV", "/SN", "/SA", "/SM", "/SR", "/SD", "/SC",
                                                  "/S0"}));
  // /DE is the trace option, not an item, so it maps to 0.
  EXPECT_EQ(ItemForOption("/DE"), 0);
  EXPECT_EQ(ItemForOption("/ps"), 0);  // the argument loop upper-cases first
}

// The usage text lists the item lines by their places: two rows sharing a
// place would be listed in the table's order instead, and a place nobody
// holds would leave the text one line short of the table.
TEST(ReportItemTable, EveryItemHasAUsagePlaceOfItsOwn) {
  // Indexed by place directly, with slot 0 unused; each option is three characters, so a place
  // held exactly once holds exactly three.
  std::vector<std::string> holders(kReportItemCount + 1);
  for (const ReportItemRow& row : kReportItems) {
    ASSERT_GE(row.usagePlace, 1) << row.option;
    ASSERT_LE(row.usagePlace, kReportItemCount) << row.option;
    holders[static_cast<size_t>(row.usagePlace)] += row.option;
  }
  for (int place = 1; place <= kReportItemCount; ++place)
    EXPECT_EQ(holders[static_cast<size_t>(place)].size(), 3u)
        << "place " << place << " is held by '" << holders[static_cast<size_t>(place)] << "'";
}

TEST(ReportItemsWithoutKeys, ReportZeroAndEverySegmentIsInvalid) {
  // One segment entry is written but the key count is 0, so the walk finds no segment and even
  // segment 0 is invalid. Version 0x0060 gives 60, and flags 0 give the lowest threshold, 5.
  std::vector<unsigned char> s = FileStatOf(0, 0x0060, 0, {{1, 1, 0, 1, 1, 1, 1, 1}});
  StatReplies replies = Replies(s, nullptr, nullptr);
  EXPECT_EQ(ReportOf(Item("/NK"), 0, replies).value, 0);
  EXPECT_EQ(ReportOf(Item("/NS"), 0, replies).line, "Number of Segments: 0\n");
  EXPECT_EQ(ReportOf(Item("/SP"), 0, replies).line, "Invalid Segment Number: 0\n");
  EXPECT_EQ(ReportOf(Item("/VE"), 0, replies).line, "File Version: 60\n");
  EXPECT_EQ(ReportOf(Item("/FT"), 0, replies).line, "Free Space Threshold: 5\n");
}

// The threshold comes from bits 0x0040 and 0x0080: neither gives 5, 0x0040 gives 10, 0x0080 gives
// 20, both give 30. 0xFFFF3F sets every other bit of the low 24 but clears those two, and still
// gives 5.
TEST(ReportItemsFreeSpace, TwoBitThreshold) {
  struct Case {
    uint32_t flags;
    int64_t threshold;
  } cases[] = {{0, 5}, {0x0040, 10}, {0x0080, 20}, {0x00C0, 30}, {0xFFFF3F, 5}};
  for (const Case& c : cases) {
    std::vector<unsigned char> s = FileStatOf(c.flags, 0, 0, {});
    StatReplies replies = Replies(s, nullptr, nullptr);
    EXPECT_EQ(ReportOf(Item("/FT"), 0, replies).value, c.threshold) << c.flags;
  }
}

// Each Extended Stat length gates only its own items: without extent info only /EX fails, and
// without system data /SY and /S2 both fail while /EX still reads -3.
TEST_F(ReportItems, ExtendedStatRepliesAreIndependent) {
  StatReplies noExtents = Replies(fileStat, nullptr, &system);
  EXPECT_EQ(ReportOf(Item("/EX"), 0, noExtents).line, "Unable to make Extended Stat Call.\n");
  EXPECT_EQ(ReportOf(Item("/EX"), 0, noExtents).value, -1);
  EXPECT_EQ(ReportOf(Item("/SY"), 0, noExtents).value, 1);
  EXPECT_EQ(ReportOf(Item("/S2"), 0, noExtents).value, 1);

  StatReplies noSystemData = Replies(fileStat, &extents, nullptr);
  EXPECT_EQ(ReportOf(Item("/EX"), 0, noSystemData).value, -3);
  for (const char* option : {"/SY", "/S2"}) {
    Report r = ReportOf(Item(option), 0, noSystemData);
    EXPECT_EQ(r.line, "Unable to make Extended Stat Call.\n");
    EXPECT_EQ(r.value, -1);
  }
}

// An answer of status 0 that returned less than an item reads is no answer
// for that item: the buffer still holds the tool's own request there.
TEST_F(ReportItems, ExtendedStatAnswerShorterThanTheFieldIsNoAnswer) {
  const char* const none = "Unable to make Extended Stat Call.\n";
  struct Case {
    const char* option;
    int extentsReturned, systemReturned;
    const char* line;
    int64_t value;
  } cases[] = {
      {"/EX", 0, 8, none, -1},
      {"/EX", 3, 8, none, -1},
      {"/EX", 4, 0, "Number of Extents: -3\n", -3},
      {"/SY", 4, 0, none, -1},
      {"/SY", 4, 1, "System Data: Yes\n", 1},
      {"/S2", 4, 5, none, -1},  // the form is bytes 4 and 5
      {"/S2", 4, 6, "SysData2: Yes\n", 1},
  };
  // Only the returned lengths change, while the buffers still hold the fixture's full replies, so
  // any line other than the failure would show a read past the returned length. /EX needs its
  // 4-byte count, /SY needs byte 0 alone, and /S2 needs bytes up to 5.
  for (const Case& c : cases) {
    replies.extentInfoLength = c.extentsReturned;
    replies.systemDataLength = c.systemReturned;
    Report r = ReportOf(Item(c.option), 0, replies);
    EXPECT_EQ(r.line, c.line) << c.option << " " << c.extentsReturned << " " << c.systemReturned;
    EXPECT_EQ(r.value, c.value) << c.option << " " << c.extentsReturned << " " << c.systemReturned;
  }
}

TEST_F(ReportItems, SysData2NeedsTheFlagAndTheSecondForm) {
  struct Case {
    uint8_t present;
    uint16_t form;
    const char* line;
  } cases[] = {{0, 16, "SysData2: No\n"}, {1, 15, "SysData2: No\n"}, {2, 16, "SysData2: Yes\n"}};
  // Both conditions are needed: byte 0 of 0 says No even with form 16, form 15 says No with data
  // present, and byte 0 of 2 counts as present.
  for (const Case& c : cases) {
    Put(system, 0, c.present, 1);
    Put(system, 4, c.form, 2);
    replies = Replies(fileStat, &extents, &system);
    EXPECT_EQ(ReportOf(Item("/S2"), 0, replies).line, c.line);
  }
  Put(system, 0, 0, 1);
  replies = Replies(fileStat, &extents, &system);
  EXPECT_EQ(ReportOf(Item("/SY"), 0, replies).line, "System Data: No\n");
  // Without system data, byte 0 alone answers: bytes 4 and 5 need not come.
  replies.systemDataLength = 1;
  EXPECT_EQ(ReportOf(Item("/S2"), 0, replies).line, "SysData2: No\n");
  EXPECT_EQ(ReportOf(Item("/S2"), 0, replies).value, 0);
  // With data present and only one byte returned, /S2 needs bytes 4 and 5, which were not
  // returned, so it fails instead of saying No.
  Put(system, 0, 1, 1);
  replies = Replies(fileStat, &extents, &system);
  replies.systemDataLength = 1;
  EXPECT_EQ(ReportOf(Item("/S2"), 0, replies).line, "Unable to make Extended Stat Call.\n");
}

}  // namespace
