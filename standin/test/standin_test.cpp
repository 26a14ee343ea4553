// Tests of the stand-in engine through its two exported entries.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <process.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

#include "fixture.h"
#include "standin.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Operation numbers the tests pass to the entries. Stat (15) gets the classic layout through
// BTRCALL and the extended layout through BTRVEX, so the layout depends on the entry, not the
// number. Extended Stat requests (65) go through BTRCALL.
enum : uint16_t { kOpen = 0, kClose = 1, kStat = 15, kVersion = 26, kReset = 28, kExtStat = 65 };
// Every byte the engine may receive starts as 0xCC, so untouched_from and whole-buffer comparisons
// can show which bytes a call wrote.
const unsigned char kUntouched = 0xCC;  // fill of every buffer handed over
// The slack bytes after the offered length let each test check that nothing was written past
// dataLength.
const size_t kSlack = 16;               // untouched bytes after the offered ones

// Read by log_size and log_lines_from. main sets it, and the environment variable, before
// RUN_ALL_TESTS.
std::string g_log_path;  // STANDIN_CALL_LOG, set in main before any call

// STANDIN_TESTDATA is a build-time macro naming the directory of the shipped fixture files.
std::string data_path(const char* name) { return std::string(STANDIN_TESTDATA) + "/" + name; }

// Put into temporary file names so that two test processes running at once never share a fixture
// or a call log.
long process_id() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

// A fixture written by a test, removed again when it goes out of scope.
struct TempFixture {
  std::string path;
  // The file is written in binary mode so that CRLF endings and zero bytes reach it unchanged. The
  // temporary ofstream closes at the end of the statement, so the text is on disk before any open
  // reads it.
  TempFixture(const std::string& name, const std::string& text)
      : path(testing::TempDir() + "standin_" + std::to_string(process_id()) + "_" + name) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Loops reuse one name; each iteration's fixture is removed before the next one writes the same
  // path.
  ~TempFixture() { remove(path.c_str()); }
};

struct PositionBlock {
  // A zeroed block designates no file, so calls that need one answer 3. Close puts the block back
  // to all zeros.
  unsigned char bytes[128] = {};
};

// What came back from one call: status, returned length, and the buffer
// (offered bytes plus kSlack more, all filled with kUntouched before).
struct Answer {
  // Stays -1 until the entry returns.
  int status = -1;
  // Holds the offered length before the call and the returned length after it, because the entry
  // reads and rewrites it through dataLength.
  uint32_t length = 0;
  Bytes buffer;
  // The reply as the engine reports it: the first length bytes of the buffer.
  Bytes returned() const { return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length)); }
  Bytes first(size_t n) const { return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(n)); }
  // With at equal to the returned length, a true result means nothing beyond the reply was
  // written, slack included.
  bool untouched_from(size_t at) const {
    for (size_t i = at; i < buffer.size(); ++i)
      if (buffer[i] != kUntouched) return false;
    return true;
  }
};

// Selects the entry: BTRCALL with its unsigned byte key number, or BTRVEX with its signed 32-bit
// key number.
enum class Entry { kStandard, kExtended };

// Builds a buffer of offered plus kSlack bytes, all 0xCC, copies the request over its start and
// passes offered as the length. The key number is -1 for BTRVEX, and for BTRCALL 255 on Stat and 0
// otherwise; these values appear in the call log as key=-1, key=255 and key=0.
Answer call(Entry entry, uint16_t op, PositionBlock& pb, uint32_t offered,
            const Bytes& request = Bytes()) {
  Answer a;
  a.buffer.assign(offered + kSlack, kUntouched);
  // The request must fit in offered plus kSlack bytes. The "request cut short" case sends 20 bytes
  // with only 12 offered, and the copy still fits in the 28-byte buffer.
  std::copy(request.begin(), request.end(), a.buffer.begin());
  a.length = offered;
  // A zeroed 255-byte key buffer matches the key length of 255 passed with every call.
  unsigned char key[255] = {};
  if (entry == Entry::kExtended)
    a.status = BTRVEX(op, pb.bytes, a.buffer.data(), &a.length, key, 255, -1);
  else
    a.status = BTRCALL(op, pb.bytes, a.buffer.data(), &a.length, key, 255,
                       op == kStat ? 255 : 0);
  return a;
}

// 4096 offered bytes hold the stat reply of every shipped fixture these tests open with the
// default.
Answer stat(PositionBlock& pb, uint32_t offered = 4096) { return call(Entry::kStandard, kStat, pb, offered); }
Answer stat_ex(PositionBlock& pb, uint32_t offered = 4096) { return call(Entry::kExtended, kStat, pb, offered); }
// 15 bytes are three 5-byte version records, the most a fixture can list.
Answer version(PositionBlock& pb, uint32_t offered = 15) { return call(Entry::kStandard, kVersion, pb, offered); }

// The path goes in the key buffer as a NUL-terminated string. The owner goes in the data buffer
// with its length, and an empty owner is sent as a null buffer of length 0. The log line
// "len=3->0" shows Open returning length 0.
int open_file(PositionBlock& pb, const std::string& path, const Bytes& owner = Bytes()) {
  char key[256] = {};
  // snprintf truncates a path longer than 255 characters and always terminates it.
  snprintf(key, sizeof key, "%s", path.c_str());
  Bytes data = owner;
  uint32_t length = static_cast<uint32_t>(owner.size());
  return BTRCALL(kOpen, pb.bytes, data.empty() ? nullptr : data.data(), &length, key, 255, 0);
}

// Uses a fresh block with null data and key buffers. Reset closes every open file, as
// PositionBlockCarriesItsFileAcrossCalls checks.
int reset() {
  PositionBlock pb;
  uint32_t length = 0;
  return BTRCALL(kReset, pb.bytes, nullptr, &length, nullptr, 255, 0);
}

// Little-endian, as in every reply. For example, le32(0xFFFFFFFD) gives FD FF FF FF, which is -3
// read as signed 32 bits.
Bytes le32(uint32_t v) {
  return Bytes{static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
               static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Bytes kSignature = {'E', 'x', 'S', 't'};
// 20 bytes: signature, subfunction 1, then 0, 100 and 0. These are the values that the malformed
// cases change one at a time in bytes 8..11, 12..15 and 16..19.
Bytes extents_request() { return concat({kSignature, le32(1), le32(0), le32(100), le32(0)}); }
// 8 bytes: signature and subfunction 2, which asks for system data.
Bytes system_data_request() { return concat({kSignature, le32(2)}); }

class StandIn : public testing::Test {
 protected:
  // Each test starts with no file open. A reset that failed here would mean an earlier test left
  // state behind.
  void SetUp() override { ASSERT_EQ(reset(), 0); }
  void TearDown() override { reset(); }
};

// ---- layouts ----------------------------------------------------------------

TEST_F(StandIn, ClassicStatIsByteExactWithValuesCutToTheirFields) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("layout.dat")), 0);
  // Each fixture value is cut to its field's width and written little-endian. For example, record
  // length 0x12345 keeps 0x2345 and becomes 45 23, and a record count of -2 keeps its low 32 bits,
  // FE FF FF FF.
  const Bytes expected = {
      0x45, 0x23,              // record length 0x12345 cut to 16 bits
      0x00, 0x10,              // page size 4096
      0x02,                    // keys 0x102 cut to 8 bits
      0x95,                    // file version 0x195 cut to 8 bits
      0xFE, 0xFF, 0xFF, 0xFF,  // records -2, low 32 bits
      0x78, 0x56,              // flags 0x12345678 cut to 16 bits
      0xFF,                    // unused duplicates 0x1FF cut to 8 bits
      0xA5,                    // reserved byte
      0x07, 0x00,              // unused pages
      // segment 1
      0x01, 0x00, 0x04, 0x00, 0x10, 0x00,  // position, length, flags
      0x89, 0x67, 0x45, 0x23,              // unique 0x123456789, low 32 bits
      0x0E, 0x20, 0x00, 0x00,              // type 0x10E cut, null, zero, zero
      0x01, 0x03,                          // key 0x101 cut, acs
      // segment 2
      0x05, 0x00, 0x08, 0x00, 0x03, 0x01,
      0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0x00, 0x00, 0x00,
      0x01, 0x00,
  };
  Answer a = stat(pb);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.returned(), expected);
  // Only the 16 + 16 * 2 = 48 reply bytes were written.
  EXPECT_TRUE(a.untouched_from(a.length));
}

TEST_F(StandIn, ExtendedStatIsByteExactWithValuesCutToTheirFields) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("layout.dat")), 0);
  // The same fixture in the wider fields keeps more bits. Key count 0x102 becomes 02 01, file
  // version 0x195 becomes 95 01, and -2 fills all 8 bytes as a signed 64-bit value. Bytes 24..31
  // and the gaps inside each segment stay zero.
  const Bytes expected = {
      0x45, 0x23,                                      // record length
      0x00, 0x10,                                      // page size
      0x78, 0x56, 0x34, 0x12,                          // flags, 32 bits
      0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // records -2, signed 64
      0x02, 0x01,                                      // keys 0x102
      0x95, 0x01,                                      // file version 0x195
      0xFF,                                            // unused duplicates
      0xA5,                                            // reserved byte
      0x07, 0x00,                                      // unused pages
      0, 0, 0, 0, 0, 0, 0, 0,                          // zero
      // segment 1
      0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00,  // position, length, flags, zero
      0x89, 0x67, 0x45, 0x23, 0x01, 0x00, 0x00, 0x00,  // unique, 64 bits
      0x0E, 0x01, 0x20, 0x00,                          // type 0x10E, null, zero
      0x01, 0x01, 0x03, 0x00,                          // key 0x101, acs, zero
      // segment 2
      0x05, 0x00, 0x08, 0x00, 0x03, 0x01, 0x00, 0x00,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0x00, 0x00, 0x00,
      0x01, 0x01, 0x00, 0x00,
  };
  Answer a = stat_ex(pb);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.returned(), expected);
  EXPECT_TRUE(a.untouched_from(a.length));
}

TEST_F(StandIn, KeyCountDefaultsToSegmentsThatEndAKey) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("engine.dat")), 0);
  Answer classic = stat(pb);
  Answer extended = stat_ex(pb);
  // With five segments, that is 96 bytes for classic Stat and 152 for extended Stat.
  ASSERT_EQ(classic.length, 16u + 16u * 5u);
  ASSERT_EQ(extended.length, 32u + 24u * 5u);
  // The key count sits at byte 4 in the classic header and at bytes 16..17 in the extended one.
  // Three keys come from five segments.
  EXPECT_EQ(classic.buffer[4], 3);
  EXPECT_EQ(extended.buffer[16], 3);
  EXPECT_EQ(extended.buffer[17], 0);
}

TEST_F(StandIn, ServesThousandsOfSegmentsAndRefusesMore) {
  const int kMost = 4096;
  std::string text;
  for (int i = 0; i < kMost; ++i)
    text += "segment key=" + std::to_string(i) + " position=" + std::to_string(i + 1) + "\n";
  TempFixture most("most.dat", text);
  TempFixture too_many("too_many.dat", text + "segment key=0\n");

  PositionBlock pb;
  ASSERT_EQ(open_file(pb, most.path), 0);
  // The offer is exactly the reply size, 32 + 24 * 4096 = 98336 bytes.
  Answer a = stat_ex(pb, 32 + 24 * kMost);
  EXPECT_EQ(a.status, 0);
  ASSERT_EQ(a.length, 32u + 24u * kMost);
  // The last segment starts at 32 + 24 * 4095 = 98312. Its position, 4096, is written there as 00
  // 10.
  const size_t last = 32 + 24 * (kMost - 1);
  EXPECT_EQ(a.buffer[last + 0], kMost & 0xFF);  // position 4096
  EXPECT_EQ(a.buffer[last + 1], kMost >> 8);
  EXPECT_EQ(a.buffer[16], (kMost >> 0) & 0xFF);  // every segment ends a key
  EXPECT_EQ(a.buffer[17], kMost >> 8);

  PositionBlock other;
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_file(other, too_many.path), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "standin: " + too_many.path + ":4097: more than 4096 segments\n");
}

// ---- Version and Extended Stat ---------------------------------------------

TEST_F(StandIn, VersionAnswersOneRecordPerEngineVersionLine) {
  PositionBlock none;
  // With no file open at all, Version answers status 0 and no records.
  Answer a = version(none);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.length, 0u) << "no file open: no records";

  PositionBlock without, with;
  ASSERT_EQ(open_file(without, data_path("layout.dat")), 0);
  ASSERT_EQ(open_file(with, data_path("engine.dat")), 0);
  a = version(without);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.length, 0u) << "the fixture has no engine-version line";

  // Each record is a u16 version, a u16 revision and a letter. 0x2C 0x01 is 300.
  const Bytes three = {13, 0, 30, 0, 'T', 6, 0, 15, 0, 'N', 0x2C, 0x01, 1, 0, 'W'};
  a = version(with);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.returned(), three);
  a = version(none);
  // Version, unlike Stat or Close, falls back to the most recently opened file for a block that
  // designates none.
  EXPECT_EQ(a.returned(), three) << "an unopened block asks the latest open file";
}

TEST_F(StandIn, ExtendedStatAnswersExtentsAndSystemData) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("engine.dat")), 0);

  // The 4-byte reply is the extent count, signed 32 bits.
  Answer extents = call(Entry::kStandard, kExtStat, pb, 4116, extents_request());
  EXPECT_EQ(extents.status, 0);
  EXPECT_EQ(extents.returned(), le32(0xFFFFFFFD));  // -3

  Answer system = call(Entry::kStandard, kExtStat, pb, 8, system_data_request());
  EXPECT_EQ(system.status, 0);
  // Flag byte 1 at offset 0 and form 0x10 as a u16 at offset 4, with all other bytes zero.
  EXPECT_EQ(system.returned(), (Bytes{1, 0, 0, 0, 0x10, 0, 0, 0}));
}

TEST_F(StandIn, MalformedExtendedStatRequestAnswers62AndWritesNothing) {
  struct Case {
    const char* what;
    Bytes request;
    uint32_t offered;
  };
  const Case cases[] = {
      {"wrong signature", concat({Bytes{'E', 'x', 'S', 'T'}, le32(2)}), 8},
      {"unknown subfunction", concat({kSignature, le32(3)}), 8},
      {"subfunction 0", concat({kSignature, le32(0)}), 8},
      {"extents: bytes 8..11 not 0", concat({kSignature, le32(1), le32(1), le32(100), le32(0)}), 4116},
      {"extents: bytes 12..15 not 100", concat({kSignature, le32(1), le32(0), le32(99), le32(0)}), 4116},
      {"extents: bytes 16..19 not 0", concat({kSignature, le32(1), le32(0), le32(100), le32(5)}), 4116},
      {"extents: request cut short", extents_request(), 12},
      {"shorter than signature and subfunction", system_data_request(), 6},
  };
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("engine.dat")), 0);
  // Each refusal answers 62 with length 0. The buffer is compared with exactly what was sent,
  // request bytes and slack included, which shows that none of it was overwritten.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a = call(Entry::kStandard, kExtStat, pb, c.offered, c.request);
    EXPECT_EQ(a.status, 62);
    EXPECT_EQ(a.length, 0u);
    Bytes sent(c.offered + kSlack, kUntouched);
    std::copy(c.request.begin(), c.request.end(), sent.begin());
    EXPECT_EQ(a.buffer, sent);
  }
}

// ---- failures ----------------------------------------------------------------

TEST_F(StandIn, OpenOfMissingOrUnreadablePathAnswers12) {
  // A missing file, a directory and an empty path all answer 12 and leave the block designating no
  // file, so Stat answers 3.
  const std::string paths[] = {data_path("no-such-file.dat"), STANDIN_TESTDATA, ""};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    PositionBlock pb;
    EXPECT_EQ(open_file(pb, path), 12);
    EXPECT_EQ(stat(pb).status, 3);
  }
}

TEST_F(StandIn, OpenOfMalformedFixtureAnswers2AndSaysWhyOnStderr) {
  PositionBlock pb;
  const std::string path = data_path("bad_field.dat");
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_file(pb, path), 2);
  // Messages take the form "standin: PATH:LINE: reason", where LINE counts from 1.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "standin: " + path + ":2: unknown field \"pge-size\"\n");
  EXPECT_EQ(stat(pb).status, 3);
}

TEST_F(StandIn, MalformedLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    std::string text;
    int line;
    const char* reason;
  };
  // Line limits: 1100 + 11 and 1013 + 11 = 1024 characters are too long, while 1012 + 11 = 1023 is
  // allowed. 9223372036854775808 is 2^63, one past the signed 64-bit range, and
  // 0x1FFFFFFFFFFFFFFFF needs 65 bits.
  const Case cases[] = {
      {"# comment\n\npage-size 1\npage-size 2\n", 4, "field \"page-size\" given twice"},
      {"page-size\n", 1, "field \"page-size\" takes one value"},
      {"page-size 1 2\n", 1, "field \"page-size\" takes one value"},
      {"records 12x\n", 1, "bad number \"12x\""},
      {"records 0x\n", 1, "bad number \"0x\""},
      {"records 0x1FFFFFFFFFFFFFFFF\n", 1, "bad number \"0x1FFFFFFFFFFFFFFFF\""},
      {"records 9223372036854775808\n", 1, "bad number \"9223372036854775808\""},
      {"records --1\n", 1, "bad number \"--1\""},
      {"engine-version 1.0 A\nengine-version 2.0 B\nengine-version 3.0 C\nengine-version 4.0 D\n", 4,
       "more than 3 engine-version lines"},
      {"engine-version 13 T\n", 1, "bad engine version \"13\" (expected VERSION.REVISION, e.g. 13.30)"},
      {"engine-version 13.30 TT\n", 1, "bad platform letter \"TT\" (expected one character)"},
      {"engine-version 13.30\n", 1, "engine-version takes VERSION.REVISION and a platform letter"},
      {"owner a\nowner-hex 00\n", 2, "owner given twice (at most one of owner and owner-hex)"},
      {"owner-hex 0a1\n", 1, "odd number of hex digits in owner-hex \"0a1\""},
      {"owner-hex 0g\n", 1, "bad hex digit in owner-hex \"0g\""},
      {"status stats 3\n", 1, "unknown call name \"stats\""},
      {"length stat\n", 1, "field \"length\" takes a call name and a number"},
      {"status stat 3\nstatus stat 4\n", 2, "status \"stat\" given twice"},
      {"segment key=0 pos=1\n", 1, "unknown segment field \"pos\""},
      {"segment key=0 key=1\n", 1, "segment field \"key\" given twice"},
      {"segment key\n", 1, "segment field without '=' \"key\""},
      {"segment key=x\n", 1, "bad number \"x\""},
      {"Page-size 1\n", 1, "unknown field \"Page-size\""},
      {std::string(1100, ' ') + "page-size 1\n", 1, "line longer than 1023 characters"},
      {std::string(1013, ' ') + "page-size 1\n", 1, "line longer than 1023 characters"},
      // A line of exactly 1023 characters is whole, and so is its newline:
      // the next line keeps its number.
      {std::string(1012, ' ') + "page-size 1\nrecords 1x\n", 2, "bad number \"1x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempFixture fixture("malformed.dat", c.text);
    PositionBlock pb;
    testing::internal::CaptureStderr();
    // Every malformed fixture answers 2, whatever the reason.
    EXPECT_EQ(open_file(pb, fixture.path), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "standin: " + fixture.path + ":" + std::to_string(c.line) + ": " + c.reason + "\n");
  }
}

TEST_F(StandIn, LinesOfTheLongestLengthAreRead) {
  // 1023 characters each, the longest a line may be, then its newline or
  // the end of the file.
  const std::string longest = std::string(1009, ' ') + "page-size 4660";
  // 1009 spaces plus the 14 characters of "page-size 4660" make 1023. The first text ends the
  // longest line with a newline, and the second ends it at end of file.
  const std::string texts[] = {longest + "\nrecord-length 7\n",
                               "record-length 7\n" + longest};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(text.size() - 20));
    TempFixture fixture("longest.dat", text);
    PositionBlock pb;
    ASSERT_EQ(open_file(pb, fixture.path), 0);
    Answer a = stat(pb);
    EXPECT_EQ(a.status, 0);
    // 7 becomes 07 00, and 4660 = 0x1234 becomes 34 12.
    EXPECT_EQ(a.first(4), (Bytes{0x07, 0x00, 0x34, 0x12}));  // record length, page size
  }
}

// The parser reads text in memory as it reads a file: the same outcome, the
// same Fixture, the same message.
TEST(FixtureParse, ReadsMemoryAsFixtureLoadReadsTheFile) {
  // The zero-byte text uses the length constructor so the string keeps all 30 bytes: 12 + 1 + 10 +
  // 7.
  std::vector<std::string> texts = {
      "",
      "page-size 4096",                                     // no final newline
      "page-size 4096\r\nrecords -3\r\n",                  // CRLF
      std::string("page-size 1\n\0records 5\nkeys 2\n", 30),  // a zero byte cuts its line
      "owner-hex 00ff\nsegment key=1 flags=0x10\nsegment key=1\n",
      "page-size 1\nflags 2\nflags 3\n",                    // malformed on line 3
      std::string(1012, ' ') + "page-size 1\nrecords 1x\n",  // malformed after the longest line
      std::string(1013, ' ') + "page-size 1\n",              // too long
  };
  // The shipped fixtures are checked too, so parse and load agree on real files as well as on the
  // edge cases.
  for (const char* name : {"layout.dat", "engine.dat", "overrides.dat", "owner_hex.dat"}) {
    std::ifstream in(data_path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
  }
  // Fixtures are large: kept off the stack, zeroed so that padding compares.
  std::vector<Fixture> fixtures(2);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    TempFixture file("parse.dat", text);
    // Both fixtures are cleared before every text so that memcmp sees equal padding and unused
    // entries.
    memset(fixtures.data(), 0, 2 * sizeof(Fixture));
    testing::internal::CaptureStderr();
    const FixtureLoad loaded = fixture_load(file.path.c_str(), &fixtures[0]);
    const std::string loadMessage = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    // The file path is passed only so that messages name the same place as fixture_load's.
    const FixtureLoad parsed =
        fixture_parse(file.path.c_str(), text.data(), text.size(), &fixtures[1]);
    const std::string parseMessage = testing::internal::GetCapturedStderr();
    EXPECT_EQ(parsed, loaded);
    // Parsing from memory reads no file, so this outcome must never appear.
    EXPECT_NE(parsed, kFixtureUnreadable);
    EXPECT_EQ(parseMessage, loadMessage);
    EXPECT_EQ(memcmp(&fixtures[0], &fixtures[1], sizeof(Fixture)), 0);
  }
}

TEST_F(StandIn, OwnerMustMatchInLengthAndEveryByte) {
  struct Case {
    const char* fixture;
    Bytes owner;
    int status;
  };
  const Bytes secret = {'S', 'e', 'c', 'r', 'e', 't'};
  // Owners compare by length and every byte, so one extra trailing zero or one missing byte
  // refuses with 51. So does a difference after an embedded zero. A fixture without an owner
  // accepts any owner, including none.
  const Case cases[] = {
      {"owner.dat", secret, 0},
      {"owner.dat", {'S', 'e', 'c', 'r', 'e', 'u'}, 51},
      {"owner.dat", {'S', 'e', 'c', 'r', 'e'}, 51},
      {"owner.dat", {'S', 'e', 'c', 'r', 'e', 't', 0}, 51},
      {"owner.dat", {}, 51},
      {"owner_hex.dat", {'A', 0, 'B', 'C'}, 0},
      {"owner_hex.dat", {'A', 0, 'X', 'C'}, 51},  // differs only after the zero
      {"owner_hex.dat", {'A'}, 51},
      {"owner_hex.dat", {}, 51},
      {"layout.dat", secret, 0},  // no owner: any owner is accepted
      {"layout.dat", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " with owner of " + std::to_string(c.owner.size()) + " bytes");
    PositionBlock pb;
    EXPECT_EQ(open_file(pb, data_path(c.fixture), c.owner), c.status);
    // A refused open leaves the block designating no file.
    EXPECT_EQ(stat(pb).status, c.status == 0 ? 0 : 3);
  }
}

TEST_F(StandIn, ReplyLargerThanOfferedIsCutAndAnswers22) {
  PositionBlock pb, engine;
  ASSERT_EQ(open_file(pb, data_path("layout.dat")), 0);
  ASSERT_EQ(open_file(engine, data_path("engine.dat")), 0);
  const Bytes classic = stat(pb).returned();
  const Bytes extended = stat_ex(pb).returned();
  const Bytes versions = version(engine).returned();

  struct Case {
    const char* what;
    Answer answer;
    Bytes full;
  };
  // Each call runs while the array is built, before the loop checks it. "nothing offered" sends
  // length 0.
  const Case cases[] = {
      {"classic stat", stat(pb, 20), classic},
      {"extended stat", stat_ex(pb, 40), extended},
      {"version", version(engine, 7), versions},
      {"nothing offered", stat(pb, 0), classic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The offered length is recovered from the buffer, which always holds kSlack bytes beyond it.
    const size_t offered = c.answer.buffer.size() - kSlack;
    ASSERT_LT(offered, c.full.size());
    // A cut reply answers 22, returns the offered length, and writes exactly the first offered
    // bytes of the full reply.
    EXPECT_EQ(c.answer.status, 22);
    EXPECT_EQ(c.answer.length, offered);
    EXPECT_EQ(c.answer.first(offered), Bytes(c.full.begin(), c.full.begin() + static_cast<long>(offered)));
    EXPECT_TRUE(c.answer.untouched_from(offered));
  }
}

TEST_F(StandIn, CallsNeedingAFileAnswer3OnAnUnopenedPositionBlock) {
  struct Case {
    const char* what;
    Entry entry;
    uint16_t op;
    uint32_t offered;
    Bytes request;
  };
  const Case cases[] = {
      {"classic stat", Entry::kStandard, kStat, 4096, {}},
      {"extended stat", Entry::kExtended, kStat, 4096, {}},
      {"extended stat request", Entry::kStandard, kExtStat, 8, system_data_request()},
      {"close", Entry::kStandard, kClose, 0, {}},
  };
  PositionBlock open;
  // Another block has a file open, which shows that these calls do not fall back to the latest
  // open file as Version does.
  ASSERT_EQ(open_file(open, data_path("layout.dat")), 0);  // another file is open
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PositionBlock pb;
    Answer a = call(c.entry, c.op, pb, c.offered, c.request);
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(a.length, 0u);
  }
}

TEST_F(StandIn, UnknownOperationAnswers1) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("layout.dat")), 0);
  // Operations 2, 14, 115 and 0xFFFF all answer 1, return length 0 and write nothing.
  for (uint16_t op : {uint16_t{2}, uint16_t{14}, uint16_t{115}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(op);
    Answer a = call(Entry::kStandard, op, pb, 100);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.length, 0u);
    EXPECT_TRUE(a.untouched_from(0));
  }
}

// ---- overrides -------------------------------------------------------------

TEST_F(StandIn, OverridesChangeStatusAndReturnedLength) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("overrides.dat")), 0);
  const Bytes record_length = {100, 0};

  // The fixture sets Stat's status to 13 through the extended entry, yet the 56-byte reply is
  // still written.
  Answer a = stat_ex(pb);
  EXPECT_EQ(a.status, 13);
  EXPECT_EQ(a.length, 32u + 24u);
  EXPECT_EQ(a.first(2), record_length) << "the reply is still written";

  a = stat(pb, 200);
  EXPECT_EQ(a.status, 0);
  // The reported length comes from the fixture, 100, but only the 32-byte reply is written, so
  // bytes 32 onward stay 0xCC.
  EXPECT_EQ(a.length, 100u);
  EXPECT_EQ(a.first(2), record_length);
  EXPECT_TRUE(a.untouched_from(32)) << "no more than the reply is written";

  a = version(pb, 15);
  EXPECT_EQ(a.status, 0);
  // The fixture sets Version's length to 7, and exactly 7 bytes are written, no more.
  EXPECT_EQ(a.length, 7u);
  EXPECT_EQ(a.first(7), (Bytes{13, 0, 30, 0, 'T', 13, 0}));
  EXPECT_TRUE(a.untouched_from(7));

  a = version(pb, 5);
  EXPECT_EQ(a.status, 22) << "cut to the offered length";
  // When 5 bytes are offered, the status becomes 22 and only 5 bytes are written, while the
  // reported length stays the overridden 7.
  EXPECT_EQ(a.length, 7u);
  EXPECT_TRUE(a.untouched_from(5));

  a = call(Entry::kStandard, kExtStat, pb, 8, system_data_request());
  EXPECT_EQ(a.status, 99);
  EXPECT_EQ(a.length, 8u);

  a = call(Entry::kStandard, kExtStat, pb, 4116, extents_request());
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.length, 2u);
  // With a length of 2, only the first two extent bytes overwrite the request. The request's "St"
  // remains in bytes 2..3.
  EXPECT_EQ(a.first(4), (Bytes{0, 0, 'S', 't'})) << "two bytes of the extents over the request";

  uint32_t length = 0;
  // A Reset override applies only while its fixture is open. The overridden status 77 still closes
  // every file, so the next reset answers 0.
  EXPECT_EQ(BTRCALL(kReset, nullptr, nullptr, &length, nullptr, 255, 0), 77);
  EXPECT_EQ(stat(pb).status, 3) << "reset closed the file all the same";
  EXPECT_EQ(reset(), 0) << "no file open: no override";
}

TEST_F(StandIn, OverriddenCloseStillCloses) {
  PositionBlock pb;
  ASSERT_EQ(open_file(pb, data_path("overrides.dat")), 0);
  // Close answers the overridden 5, and the file is closed all the same.
  Answer a = call(Entry::kStandard, kClose, pb, 0);
  EXPECT_EQ(a.status, 5);
  EXPECT_EQ(stat(pb).status, 3);
}

TEST_F(StandIn, NonZeroOpenOverrideLeavesTheFileClosed) {
  PositionBlock pb;
  // A non-zero Open override opens nothing, so Version has no latest open file to fall back on.
  EXPECT_EQ(open_file(pb, data_path("open_refused.dat")), 46);
  EXPECT_EQ(stat(pb).status, 3);
  EXPECT_EQ(version(pb).length, 0u) << "nothing is open";
}

// ---- position block ----------------------------------------------------------

TEST_F(StandIn, PositionBlockCarriesItsFileAcrossCalls) {
  PositionBlock first, second;
  ASSERT_EQ(open_file(first, data_path("layout.dat")), 0);
  ASSERT_EQ(open_file(second, data_path("overrides.dat")), 0);
  EXPECT_EQ(stat(first).first(2), (Bytes{0x45, 0x23}));
  EXPECT_EQ(stat(second).first(2), (Bytes{100, 0}));

  // The block's bytes, copied by value, designate the same file as the original.
  PositionBlock copy = first;
  EXPECT_EQ(stat(copy).first(2), (Bytes{0x45, 0x23})) << "the block's bytes designate the file";

  EXPECT_EQ(call(Entry::kStandard, kClose, first, 0).status, 0);
  EXPECT_EQ(Bytes(first.bytes, first.bytes + 128), Bytes(128, 0)) << "Close clears the handle";
  EXPECT_EQ(stat(first).status, 3);
  EXPECT_EQ(stat(copy).status, 3) << "a block kept past Close no longer designates the file";
  ASSERT_EQ(open_file(first, data_path("engine.dat")), 0);
  // After Close and a new Open through the original block, the stale copy still designates no
  // file.
  EXPECT_EQ(stat(copy).status, 3) << "nor a file opened later in the same place";
  EXPECT_EQ(stat(first).status, 0);

  // Reset unbinds every block at once.
  EXPECT_EQ(reset(), 0);
  EXPECT_EQ(stat(first).status, 3);
  EXPECT_EQ(stat(second).status, 3);
}

// ---- call log ----------------------------------------------------------------

std::vector<std::string> log_lines_from(std::streamoff offset) {
  std::ifstream in(g_log_path, std::ios::binary);
  in.seekg(offset);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::streamoff log_size() {
  std::ifstream in(g_log_path, std::ios::binary | std::ios::ate);
  // Answers 0 when the log does not exist yet, before the first call of the run.
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

TEST_F(StandIn, EveryCallAppendsOneLogLine) {
  const std::streamoff start = log_size();
  PositionBlock pb;
  const Bytes owner = {'x', 'y', 'z'};
  ASSERT_EQ(open_file(pb, data_path("layout.dat"), owner), 0);
  stat(pb, 7001);
  stat_ex(pb, 36612);
  stat_ex(pb, 10);
  version(pb);
  call(Entry::kStandard, 99, pb, 3);
  call(Entry::kStandard, kClose, pb, 0);
  call(Entry::kExtended, kClose, pb, 0);

  // These are 48 and 80 bytes for layout.dat's two segments.
  const std::string classic = std::to_string(16 + 16 * 2);
  const std::string extended = std::to_string(32 + 24 * 2);
  // Each line gives the entry, operation, offered->returned length, key number, key length and
  // status. The second Close, through BTRVEX, finds the block already cleared and answers 3.
  const std::vector<std::string> expected = {
      "BTRCALL op=0 len=3->0 key=0 keylen=255 status=0",
      "BTRCALL op=15 len=7001->" + classic + " key=255 keylen=255 status=0",
      "BTRVEX op=15 len=36612->" + extended + " key=-1 keylen=255 status=0",
      "BTRVEX op=15 len=10->10 key=-1 keylen=255 status=22",
      "BTRCALL op=26 len=15->0 key=0 keylen=255 status=0",
      "BTRCALL op=99 len=3->0 key=0 keylen=255 status=1",
      "BTRCALL op=1 len=0->0 key=0 keylen=255 status=0",
      "BTRVEX op=1 len=0->0 key=-1 keylen=255 status=3",
  };
  EXPECT_EQ(log_lines_from(start), expected);
}

// ---- the variant without the extended entry ------------------------------------

#if !defined(_WIN32)
TEST(StandInWithoutExtendedEntry, ExportsOnlyTheStandardEntry) {
  // STANDIN_NO_BTRVEX_LIBRARY names the variant built with STANDIN_NO_BTRVEX. Only BTRCALL is
  // looked up successfully in it.
  void* library = dlopen(STANDIN_NO_BTRVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "BTRCALL"), nullptr);
  EXPECT_EQ(dlsym(library, "BTRVEX"), nullptr);
  dlclose(library);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Before the library's first call, which reads the variable once.
  g_log_path = testing::TempDir() + "standin_calls_" + std::to_string(process_id()) + ".log";
  // Removing the old log lets it start empty, so every line in it comes from this run.
  remove(g_log_path.c_str());
#if defined(_WIN32)
  _putenv_s("STANDIN_CALL_LOG", g_log_path.c_str());
#else
  // The last argument, 1, overwrites any value inherited from the environment.
  setenv("STANDIN_CALL_LOG", g_log_path.c_str(), 1);
#endif
  int result = RUN_ALL_TESTS();
  remove(g_log_path.c_str());
  return result;
}
