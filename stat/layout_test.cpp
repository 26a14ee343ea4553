// Classic-to-extended conversion, the segment walk and the Extended Stat
// requests, checked byte by byte against hand-placed values.
#include "stat/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stat/test_bytes.h"

namespace {

constexpr unsigned char kUntouched = 0xAB;

struct LegacySegment {
  uint16_t position, length, flags;
  uint32_t uniqueValues;
  uint8_t dataType, nullValue, keyNumber, collatingSequence;
};

std::vector<unsigned char> Legacy(uint8_t keys, const std::vector<LegacySegment>& segments) {
  std::vector<unsigned char> b(kLegacyStatSize, 0);
  Put(b, 0, 1234, 2);         // record length
  Put(b, 2, 4096, 2);         // page size
  Put(b, 4, keys, 1);
  Put(b, 5, 0x95, 1);         // version 9.5
  Put(b, 6, 0xFFFFFFFF, 4);   // record count, top bit set
  Put(b, 10, 0x2863, 2);      // flags
  Put(b, 12, 7, 1);           // unused duplicates
  Put(b, 13, 0x5A, 1);        // carried over
  Put(b, 14, 0xBEEF, 2);      // carried over
  for (size_t i = 0; i < segments.size(); ++i) {
    const LegacySegment& s = segments[i];
    size_t at = 16 + 16 * i;
    Put(b, at + 0, s.position, 2);
    Put(b, at + 2, s.length, 2);
    Put(b, at + 4, s.flags, 2);
    Put(b, at + 6, s.uniqueValues, 4);
    Put(b, at + 10, s.dataType, 1);
    Put(b, at + 11, s.nullValue, 1);
    Put(b, at + 12, 0xCCCC, 2);  // not read
    Put(b, at + 14, s.keyNumber, 1);
    Put(b, at + 15, s.collatingSequence, 1);
  }
  return b;
}

std::vector<unsigned char> Converted(const std::vector<unsigned char>& legacy,
                                     int entries = kLegacyMaxKeySpecs, int* converted = nullptr) {
  std::vector<unsigned char> fileStat(kFileStatSize, kUntouched);
  int count = ConvertLegacyStat(legacy.data(), entries, fileStat.data());
  if (converted != nullptr) *converted = count;
  return fileStat;
}

// Every byte of each width carries a value of its own, and the top bit is
// set, so that a shift by the wrong amount or a lost byte shows either way.
TEST(Coding, FixedWidthValuesKeepAllTheirBytes) {
  std::vector<unsigned char> b(8, kUntouched);
  EncodeFixed64(b.data(), 0x8877665544332211u);
  EXPECT_EQ(Get(b, 0, 8), 0x8877665544332211u);
  EXPECT_EQ(DecodeFixed64(b.data()), 0x8877665544332211u);
  EXPECT_EQ(AsSigned64(DecodeFixed64(b.data())), static_cast<int64_t>(0x8877665544332211u));

  b.assign(8, kUntouched);
  EncodeFixed32(b.data(), 0x84838281u);
  EXPECT_EQ(Get(b, 0, 4), 0x84838281u);
  EXPECT_EQ(Get(b, 4, 4), 0xABABABABu);  // nothing past its width
  EXPECT_EQ(DecodeFixed32(b.data()), 0x84838281u);
  EXPECT_EQ(AsSigned32(DecodeFixed32(b.data())), -2071756159);

  b.assign(8, kUntouched);
  EncodeFixed16(b.data(), 0x8281);
  EXPECT_EQ(Get(b, 0, 2), 0x8281u);
  EXPECT_EQ(Get(b, 2, 2), 0xABABu);
  EXPECT_EQ(DecodeFixed16(b.data()), 0x8281);

  EncodeFixed8(b.data(), 0x81);
  EXPECT_EQ(Get(b, 0, 2), 0x8281u);
  EXPECT_EQ(DecodeFixed8(b.data()), 0x81);
}

TEST(ConvertLegacyStat, HeaderWidensAndSignExtends) {
  std::vector<unsigned char> s = Converted(Legacy(0, {}));
  EXPECT_EQ(Get(s, 0, 2), 1234u);
  EXPECT_EQ(Get(s, 2, 2), 4096u);
  EXPECT_EQ(Get(s, 4, 2), 0x2863u);
  EXPECT_EQ(Get(s, 6, 2), 0xABABu);                 // high flag bits are left alone
  EXPECT_EQ(Get(s, 8, 8), 0xFFFFFFFFFFFFFFFFu);     // -1, not 4294967295
  EXPECT_EQ(Get(s, 16, 2), 0u);
  EXPECT_EQ(Get(s, 18, 2), 0x0095u);
  EXPECT_EQ(Get(s, 20, 1), 7u);
  EXPECT_EQ(Get(s, 21, 1), 0x5Au);
  EXPECT_EQ(Get(s, 22, 2), 0xBEEFu);
  for (size_t i = 24; i < 32 + 24; ++i) EXPECT_EQ(s[i], kUntouched) << i;  // no entry for no key
}

TEST(ConvertLegacyStat, EntriesUntilTheKeysAreComplete) {
  std::vector<unsigned char> legacy =
      Legacy(2, {{1, 4, 0x0010 | 0x0002, 0x80000000u, 14, 0x20, 0, 0},
                 {5, 8, 0x0001, 1500, 0, 0, 0, 0},
                 {13, 30, 0x0208 | 0x0020, 900, 11, 32, 1, 3},
                 {99, 99, 0, 1, 1, 1, 9, 9}});  // beyond the two keys
  int converted = 0;
  std::vector<unsigned char> s = Converted(legacy, kLegacyMaxKeySpecs, &converted);
  EXPECT_EQ(converted, 3);
  EXPECT_EQ(Get(s, 16, 2), 2u);
  size_t e0 = 32, e2 = 32 + 48;
  EXPECT_EQ(Get(s, e0 + 0, 2), 1u);
  EXPECT_EQ(Get(s, e0 + 2, 2), 4u);
  EXPECT_EQ(Get(s, e0 + 4, 2), 0x0012u);
  EXPECT_EQ(Get(s, e0 + 6, 2), 0xABABu);                  // not written
  EXPECT_EQ(Get(s, e0 + 8, 8), 0xFFFFFFFF80000000u);      // sign-extended
  EXPECT_EQ(Get(s, e0 + 16, 2), 14u);
  EXPECT_EQ(Get(s, e0 + 18, 1), 0x20u);
  EXPECT_EQ(Get(s, e2 + 0, 2), 13u);
  EXPECT_EQ(Get(s, e2 + 2, 2), 30u);
  EXPECT_EQ(Get(s, e2 + 4, 2), 0x0228u);
  EXPECT_EQ(Get(s, e2 + 8, 8), 900u);
  EXPECT_EQ(Get(s, e2 + 16, 2), 11u);
  EXPECT_EQ(Get(s, e2 + 18, 1), 32u);
  EXPECT_EQ(Get(s, e2 + 19, 1), kUntouched);
  EXPECT_EQ(Get(s, e2 + 20, 2), 1u);
  EXPECT_EQ(Get(s, e2 + 22, 1), 3u);
  EXPECT_EQ(Get(s, e2 + 23, 1), kUntouched);
  for (size_t i = 32 + 3 * 24; i < 32 + 4 * 24; ++i) EXPECT_EQ(s[i], kUntouched) << i;
}

TEST(ConvertLegacyStat, StopsAtTheLastEntryTheLegacyBufferHolds) {
  // One key whose every entry says "another segment follows": the conversion
  // must stop at the 436th entry, not read past the 7001-byte reply.
  std::vector<LegacySegment> segments(kLegacyMaxKeySpecs, {1, 1, 0x0010, 1, 0, 0, 0, 0});
  int converted = 0;
  std::vector<unsigned char> s = Converted(Legacy(1, segments), kLegacyMaxKeySpecs, &converted);
  EXPECT_EQ(kLegacyMaxKeySpecs, 436);
  EXPECT_EQ(converted, 436);
  size_t last = 32 + 435 * 24;
  EXPECT_EQ(Get(s, last + 4, 2), 0x0010u);
  EXPECT_EQ(s[last + 24], kUntouched);
}

TEST(ConvertLegacyStat, StopsAtTheEntriesTheReplyHolds) {
  // Two keys, but the reply returned only the first entry.
  std::vector<unsigned char> legacy =
      Legacy(2, {{1, 4, 0x0010, 1, 0, 0, 0, 0}, {5, 8, 0, 1, 0, 0, 0, 0}, {9, 1, 0, 1, 0, 0, 1, 0}});
  int converted = -1;
  std::vector<unsigned char> s = Converted(legacy, LegacyEntriesHeld(16 + 16 + 15), &converted);
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(Get(s, 32 + 4, 2), 0x0010u);
  EXPECT_EQ(s[32 + 24], kUntouched);
}

TEST(EntriesHeld, WholeEntriesWithinTheReturnedLengthAndTheBuffer) {
  struct Case {
    int returned, fileStatEntries, legacyEntries;
  } cases[] = {
      {0, 0, 0},        {15, 0, 0},        {16, 0, 0},        {31, 0, 0},
      {32, 0, 1},       {55, 0, 2},        {56, 1, 2},        {36612, 1524, 436},
      {7001, 290, 436}, {65535, 1524, 436}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileStatEntriesHeld(c.returned), c.fileStatEntries) << c.returned;
    EXPECT_EQ(LegacyEntriesHeld(c.returned), c.legacyEntries) << c.returned;
  }
}

std::vector<unsigned char> FileStatWith(uint16_t keys, const std::vector<uint16_t>& flags) {
  std::vector<unsigned char> s(kFileStatSize, 0);
  Put(s, 16, keys, 2);
  for (size_t i = 0; i < flags.size(); ++i) Put(s, 32 + 24 * i + 4, flags[i], 2);
  return s;
}

TEST(WalkSegments, CountsSegmentsAndNumbersThemWithinTheirKey) {
  struct Case {
    uint16_t keys;
    std::vector<uint16_t> flags;
    int segments;
    std::vector<int> numbers;
  } cases[] = {
      {0, {0, 0}, 0, {}},
      {1, {0x10, 0x10, 0x00}, 3, {1, 2, 3}},
      {2, {0x00, 0x00}, 2, {1, 1}},
      {2, {0x10, 0x00, 0x10, 0x00}, 4, {1, 2, 1, 2}},
      {2, {0x11, 0x01, 0x0F, 0xFFEF}, 3, {1, 2, 1}},  // only bit 0x0010 chains
      {1, {0x00, 0x10, 0x00}, 1, {1}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> s = FileStatWith(c.keys, c.flags);
    EXPECT_EQ(WalkSegments(s.data(), kFileStatMaxKeySpecs, -1, nullptr), c.segments);
    for (int i = 0; i < c.segments; ++i) {
      // An entry asked for with no place for its number: only the count.
      EXPECT_EQ(WalkSegments(s.data(), kFileStatMaxKeySpecs, i, nullptr), c.segments);
      int number = -7;
      EXPECT_EQ(WalkSegments(s.data(), kFileStatMaxKeySpecs, i, &number), c.segments);
      EXPECT_EQ(number, c.numbers[static_cast<size_t>(i)]) << "entry " << i;
    }
    int untouched = -7;
    WalkSegments(s.data(), kFileStatMaxKeySpecs, c.segments, &untouched);
    EXPECT_EQ(untouched, -7);
  }
}

TEST(WalkSegments, NeverGoesPastTheEntriesThatFit) {
  std::vector<uint16_t> chained(kFileStatMaxKeySpecs, 0x0010);
  std::vector<unsigned char> s = FileStatWith(3, chained);
  EXPECT_EQ(kFileStatMaxKeySpecs, 1524);
  int number = 0;
  EXPECT_EQ(WalkSegments(s.data(), kFileStatMaxKeySpecs, 1523, &number), 1524);
  EXPECT_EQ(number, 1524);

  // A key count no reply could hold stops at the buffer's end too.
  std::vector<unsigned char> many = FileStatWith(65535, {});
  EXPECT_EQ(WalkSegments(many.data(), kFileStatMaxKeySpecs, -1, nullptr), 1524);
}

TEST(WalkSegments, StopsAtTheEntriesTheAnswerWrote) {
  // Two keys of one segment each, but the answer wrote only the first entry:
  // the zero bytes after it must not complete the second key.
  std::vector<unsigned char> s = FileStatWith(2, {0x0000});
  EXPECT_EQ(WalkSegments(s.data(), 1, -1, nullptr), 1);
  int number = -7;
  EXPECT_EQ(WalkSegments(s.data(), 1, 1, &number), 1);
  EXPECT_EQ(number, -7);
  EXPECT_EQ(WalkSegments(s.data(), 0, -1, nullptr), 0);
}

TEST(ExtendedStatRequests, AreWrittenByteForByte) {
  std::vector<unsigned char> extent(kExtentInfoRequestSize, kUntouched);
  FillExtentInfoRequest(extent.data());
  const unsigned char expected1[20] = {'E', 'x', 'S', 't', 1, 0, 0, 0, 0, 0,
                                       0,   0,   100, 0,   0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(extent.data(), expected1, sizeof expected1), 0);
  EXPECT_EQ(extent[20], kUntouched);

  std::vector<unsigned char> system(kSystemDataRequestSize + 1, kUntouched);
  FillSystemDataRequest(system.data());
  const unsigned char expected2[8] = {'E', 'x', 'S', 't', 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(system.data(), expected2, sizeof expected2), 0);
  EXPECT_EQ(system[8], kUntouched);
}

}  // namespace
