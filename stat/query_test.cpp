// The query against a scripted engine: what each call after the Open is
// offered to read, what the query makes of each answer, and what it says
// about it, on which stream.
#include "stat/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/binding.h"
#include "engine/call.h"
#include "stat/layout.h"

namespace {

using namespace std::string_literals;

// One operation's answer: the bytes the engine writes (never past the
// offer), the length it tells the caller, and its result.
struct Answer {
  std::string bytes;
  int returned;  // kAsWritten: the number of bytes written
  int result;
};
constexpr int kAsWritten = -1;

struct Script {
  int openStatus;
  Answer version;
  Answer stat;        // the classic Stat, through the standard entry
  Answer statEx;      // the Stat through BTRVEX
  Answer extentInfo;  // Extended Stat, subfunction 1
  Answer systemData;  // Extended Stat, subfunction 2
  Answer close;       // an engine may write even here
  bool hasBtrvEx;     // whether the library offers BTRVEX at all
};

Script gScript;
int gCalls;
// The operations called, in order; "15x" is the Stat through BTRVEX.
std::string gOperations;
// Every byte the engine was offered after the Open: each data buffer as
// offered, and the key buffer where it is the data buffer (the Reset).
std::string gOfferedAfterOpen;

// What the last call of each operation (Close, Reset; the Stat of either
// entry) was offered.
struct Offer {
  void* data;
  void* key;
  uint32_t length;
  int32_t keyNumber;  // as the entry received it
};
Offer gClose, gReset, gClassicStat;

std::string Le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A 5-byte version record: version, revision, platform letter.
std::string VersionRecord(unsigned version, unsigned revision, char platform) {
  return Le16(version) + Le16(revision) + platform;
}

// A Stat answer of the given size; its page size (offset 2 in both layouts)
// tells which answer the statistics came from, and the classic one's key
// count (offset 4) lets its entries be converted.
constexpr unsigned kExtendedPageSize = 0x1234;
constexpr unsigned kClassicPageSize = 0x0567;
std::string StatAnswer(size_t size, unsigned pageSize, char classicKeys) {
  std::string bytes = "\0\0"s + Le16(pageSize) + classicKeys;
  bytes.resize(size, '\0');
  return bytes;
}
std::string ExtendedStat(size_t size) { return StatAnswer(size, kExtendedPageSize, 0); }
std::string ClassicStat(size_t size) { return StatAnswer(size, kClassicPageSize, 1); }

// A run that goes well, through BTRVEX.
Script GoodRun() {
  Script s{};
  s.version = {VersionRecord(13, 30, 'T'), kAsWritten, 0};
  s.statEx = {ExtendedStat(32), kAsWritten, 0};
  s.stat = {ClassicStat(16), kAsWritten, 0};
  s.extentInfo = {std::string(4, '\3'), kAsWritten, 0};
  s.systemData = {std::string(8, '\1'), kAsWritten, 0};
  s.hasBtrvEx = true;
  return s;
}

int Serve(bool extended, uint16_t operation, void* dataBuffer, uint32_t* dataLength,
          void* keyBuffer, uint8_t keyLength, int32_t keyNumber) {
  ++gCalls;
  const Offer offer = {dataBuffer, keyBuffer, *dataLength, keyNumber};
  if (operation == kOpClose) gClose = offer;
  if (operation == kOpReset) gReset = offer;
  if (operation == kOpStat && !extended) gClassicStat = offer;
  if (!gOperations.empty()) gOperations += ' ';
  gOperations += std::to_string(operation) + (extended ? "x" : "");
  if (operation == kOpOpen) {
    *dataLength = 0;
    return gScript.openStatus;
  }
  char* data = static_cast<char*>(dataBuffer);
  gOfferedAfterOpen.append(data, *dataLength);
  if (keyBuffer == dataBuffer) gOfferedAfterOpen.append(data, keyLength);
  const Answer* answer = nullptr;
  if (operation == kOpVersion) answer = &gScript.version;
  if (operation == kOpStat) answer = extended ? &gScript.statEx : &gScript.stat;
  if (operation == kOpExtendedStat)
    answer = data[4] == 1 ? &gScript.extentInfo : &gScript.systemData;  // its subfunction
  if (operation == kOpClose) answer = &gScript.close;
  if (answer == nullptr) {  // the Reset answers nothing
    *dataLength = 0;
    return 0;
  }
  const size_t written = std::min(answer->bytes.size(), static_cast<size_t>(*dataLength));
  std::memcpy(dataBuffer, answer->bytes.data(), written);
  *dataLength = answer->returned == kAsWritten ? static_cast<uint32_t>(written)
                                               : static_cast<uint32_t>(answer->returned);
  return answer->result;
}

int FILEPEEK_ENGINE_CALL Standard(uint16_t operation, void*, void* dataBuffer,
                                  uint32_t* dataLength, void* keyBuffer, uint8_t keyLength,
                                  uint8_t keyNumber) {
  return Serve(false, operation, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

int FILEPEEK_ENGINE_CALL Extended(uint16_t operation, void*, void* dataBuffer,
                                  uint32_t* dataLength, void* keyBuffer, uint8_t keyLength,
                                  int32_t keyNumber) {
  return Serve(true, operation, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
}

}  // namespace

StandardEntry BindStandardEntry() { return Standard; }
ExtendedEntry BindExtendedEntry() { return gScript.hasBtrvEx ? Extended : nullptr; }

namespace {

StatReplies gReplies;

// What a query said and returned.
struct Ran {
  int status;
  std::string out;
  std::string err;
};

Ran RunQuery(bool trace) {
  gCalls = 0;
  gOperations.clear();
  gOfferedAfterOpen.clear();
  Request request{};
  request.fileName = "f.dat";
  request.trace = trace;
  Ran ran;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ran.status = QueryEngine(request, &gReplies);
  ran.out = testing::internal::GetCapturedStdout();
  ran.err = testing::internal::GetCapturedStderr();
  return ran;
}

// The trace of the calls goes to standard output, one "Op: " line a call;
// everything else the trace says goes to standard error.
bool OnlyCallLines(const std::string& out, int calls) {
  int lines = 0;
  for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
    if (out.compare(at, 4, "Op: ") != 0 || out.find('\n', at) == std::string::npos) return false;
    ++lines;
  }
  return lines == calls;
}

const std::string kAvailable = "BtrvEx IS available!\nStat via BtrvEx was successful\n";
const std::string kNotAvailable =
    "BtrvEx IS NOT available!\n"
    "Stat via BtrvEx Failed with Status Code 137. Attempting old Stat.\n";

// The engine has the owner name once the Open is made; nothing after it
// offers it again, nor leaves it where an answer is read from: not the
// classic Stat's buffer, not the Reset's data and key buffer.
TEST(Query, OwnerNameDoesNotOutliveTheOpen) {
  const struct {
    const char* name;
    int openStatus;
    int queryStatus;
    int calls;  // Reset included
  } cases[] = {
      {"Stat answers nothing", 0, kStatusStatAnswerTooShort, 5},  // Open Version Stat Close Reset
      {"Open fails", 51, 51, 2},                                  // Open Reset
  };
  for (const auto& c : cases) {
    gScript = GoodRun();
    gScript.version = {VersionRecord(6, 15, 'N'), kAsWritten, 0};  // the classic Stat
    gScript.stat = {"", 0, 0};  // the Stat answers success, and nothing
    gScript.hasBtrvEx = false;
    gScript.openStatus = c.openStatus;
    gCalls = 0;
    gOfferedAfterOpen.clear();
    Request request{};
    request.fileName = "f.dat";
    std::memcpy(request.owner, "Secret", 7);
    request.ownerLength = 6;
    static StatReplies replies;
    testing::internal::CaptureStderr();
    EXPECT_EQ(QueryEngine(request, &replies), c.queryStatus) << c.name;
    ReleaseEngine();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gCalls, c.calls) << c.name;
    EXPECT_GE(gOfferedAfterOpen.size(), 4u) << c.name;  // the Reset's buffer at least
    EXPECT_EQ(gOfferedAfterOpen.find("Sec"), std::string::npos) << c.name;
  }
}

// The engine fills the whole Version area (three records, each value needing
// both its bytes) but returns less: only the bytes returned show in the
// trace, the rest read as zero; and a first record not wholly returned never
// decides for BTRVEX, though its bytes say 13.30.
TEST(Query, VersionBytesPastTheReturnedLengthCountForNothing) {
  const std::string area = VersionRecord(13, 30, 'T') + VersionRecord(0x0A0D, 0x0B1F, 'U') +
                           VersionRecord(0x0C0E, 0x0D20, 'V');
  const std::string first = "Version Call: Status=0, 13.30(T)";
  const std::string firstTwo = first + ", 2573.2847(U)";
  const struct {
    int returned;
    std::string line;
    bool available;
  } cases[] = {
      {0, "\n", false},
      {1, "Version Call: Status=0, 13.00(\0)\n"s, false},
      {2, "Version Call: Status=0, 13.00(\0)\n"s, false},
      {3, "Version Call: Status=0, 13.30(\0)\n"s, false},
      {4, "Version Call: Status=0, 13.30(\0)\n"s, false},
      {5, first + "\n", true},
      {6, first + ", 13.00(\0)\n"s, true},
      {7, first + ", 2573.00(\0)\n"s, true},
      {8, first + ", 2573.31(\0)\n"s, true},
      {9, first + ", 2573.2847(\0)\n"s, true},
      {10, firstTwo + "\n", true},
      {11, firstTwo + ", 14.00(\0)\n"s, true},
      {12, firstTwo + ", 3086.00(\0)\n"s, true},
      {13, firstTwo + ", 3086.32(\0)\n"s, true},
      {14, firstTwo + ", 3086.3360(\0)\n"s, true},
      {15, firstTwo + ", 3086.3360(V)\n", true},
  };
  for (const auto& c : cases) {
    gScript = GoodRun();
    gScript.version = {area, c.returned, 0};
    Ran ran = RunQuery(true);
    EXPECT_EQ(ran.err, c.line + (c.available ? kAvailable : kNotAvailable)) << c.returned;
    EXPECT_EQ(ran.status, 0) << c.returned;
    EXPECT_EQ(gOperations, c.available ? "0 26 15x 65 65 1" : "0 26 15 65 65 1") << c.returned;
    EXPECT_TRUE(OnlyCallLines(ran.out, gCalls)) << c.returned << "\n" << ran.out;
  }
}

// The first record decides: 13.30 or later, each number compared whole (a
// high byte alone makes a version recent), when the call answered 0 or 22
// (in the standard entry's low 16 bits), and the library offers BTRVEX.
TEST(Query, FirstVersionRecordDecidesOnBtrvEx) {
  const struct {
    unsigned version;
    unsigned revision;
    int result;
    bool hasBtrvEx;
    std::string line;
    bool available;
  } cases[] = {
      {13, 29, 0, true, "Status=0, 13.29(T)", false},
      {13, 30, 0, true, "Status=0, 13.30(T)", true},
      {13, 31, 0, true, "Status=0, 13.31(T)", true},
      {13, 100, 0, true, "Status=0, 13.100(T)", true},
      {13, 0x011D, 0, true, "Status=0, 13.285(T)", true},  // its low byte is 29
      {13, 65535, 0, true, "Status=0, 13.65535(T)", true},
      {12, 30, 0, true, "Status=0, 12.30(T)", false},
      {12, 65535, 0, true, "Status=0, 12.65535(T)", false},
      {14, 0, 0, true, "Status=0, 14.00(T)", true},
      {14, 29, 0, true, "Status=0, 14.29(T)", true},
      {0x010C, 0, 0, true, "Status=0, 268.00(T)", true},  // its low byte is 12
      {0x010D, 0, 0, true, "Status=0, 269.00(T)", true},  // its low byte is 13
      {65535, 65535, 0, true, "Status=0, 65535.65535(T)", true},
      {6, 15, 0, true, "Status=0, 06.15(T)", false},
      {0, 0, 0, true, "Status=0, 00.00(T)", false},
      // The status: 22 says the area was filled, as 0 does.
      {13, 30, 22, true, "Status=22, 13.30(T)", true},
      {13, 30, 21, true, "Status=21, 13.30(T)", false},
      {13, 30, 23, true, "Status=23, 13.30(T)", false},
      {13, 30, 1, true, "Status=1, 13.30(T)", false},
      {13, 30, 0xFFFF, true, "Status=-1, 13.30(T)", false},
      {13, 30, 0x10016, true, "Status=22, 13.30(T)", true},
      {13, 30, 0x10000, true, "Status=0, 13.30(T)", true},
      // A library without BTRVEX, whatever the engine's version.
      {13, 30, 0, false, "Status=0, 13.30(T)", false},
      {65535, 65535, 0, false, "Status=0, 65535.65535(T)", false},
  };
  for (const auto& c : cases) {
    gScript = GoodRun();
    gScript.version = {VersionRecord(c.version, c.revision, 'T'), kAsWritten, c.result};
    gScript.hasBtrvEx = c.hasBtrvEx;
    Ran ran = RunQuery(true);
    EXPECT_EQ(ran.err, "Version Call: " + c.line + "\n" + (c.available ? kAvailable : kNotAvailable))
        << c.line;
    EXPECT_EQ(gOperations, c.available ? "0 26 15x 65 65 1" : "0 26 15 65 65 1") << c.line;
    EXPECT_EQ(FileStatPageSize(gReplies.fileStat),
              c.available ? kExtendedPageSize : kClassicPageSize)
        << c.line;
  }
}

// Each Stat answer: used when it answered 0 or 22 with its whole header,
// else the classic Stat is asked (BTRVEX) or the run fails (classic). Said
// on standard error: the trace's texts only with the trace on, a failure
// always; the statuses whole (BTRVEX's 32 bits, the standard entry's low
// 16, signed).
TEST(Query, StatAnswers) {
  const std::string tooShort = "Unable to STAT the file - the engine's answer was too short: ";
  const struct {
    const char* name;
    Answer statEx;
    Answer stat;
    int status;
    int keySpecs;
    unsigned pageSize;
    std::string operations;
    std::string trace;    // after the Version line and the decision
    std::string message;  // whether traced or not
  } cases[] = {
      {"BTRVEX: its header", {ExtendedStat(32), kAsWritten, 0}, {}, 0, 0, kExtendedPageSize,
       "0 26 15x 65 65 1", "Stat via BtrvEx was successful\n", ""},
      {"BTRVEX: two entries", {ExtendedStat(80), kAsWritten, 0}, {}, 0, 2, kExtendedPageSize,
       "0 26 15x 65 65 1", "Stat via BtrvEx was successful\n", ""},
      {"BTRVEX: an entry and part of one", {ExtendedStat(79), kAsWritten, 0}, {}, 0, 1,
       kExtendedPageSize, "0 26 15x 65 65 1", "Stat via BtrvEx was successful\n", ""},
      {"BTRVEX 22: its header", {ExtendedStat(32), kAsWritten, 22}, {}, 0, 0, kExtendedPageSize,
       "0 26 15x 65 65 1", "Stat via BtrvEx was successful\n", ""},
      {"BTRVEX: 31 bytes", {ExtendedStat(31), kAsWritten, 0}, {ClassicStat(32), kAsWritten, 0},
       0, 1, kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed: Status Code 0 but only 31 bytes returned. Attempting old Stat.\n",
       ""},
      {"BTRVEX 22: 31 bytes", {ExtendedStat(31), kAsWritten, 22}, {ClassicStat(32), kAsWritten, 0},
       0, 1, kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed: Status Code 22 but only 31 bytes returned. Attempting old Stat.\n",
       ""},
      {"BTRVEX 21", {ExtendedStat(32), kAsWritten, 21}, {ClassicStat(32), kAsWritten, 0}, 0, 1,
       kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code 21. Attempting old Stat.\n", ""},
      {"BTRVEX 23", {ExtendedStat(32), kAsWritten, 23}, {ClassicStat(32), kAsWritten, 0}, 0, 1,
       kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code 23. Attempting old Stat.\n", ""},
      {"BTRVEX 0x10016: not 22", {ExtendedStat(32), kAsWritten, 0x10016},
       {ClassicStat(32), kAsWritten, 0}, 0, 1, kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code 65558. Attempting old Stat.\n", ""},
      {"BTRVEX -70000", {ExtendedStat(32), kAsWritten, -70000}, {ClassicStat(32), kAsWritten, 0},
       0, 1, kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code -70000. Attempting old Stat.\n", ""},
      // The classic Stat.
      {"classic: its header", {"", 0, 1}, {ClassicStat(16), kAsWritten, 0}, 0, 0,
       kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n", ""},
      {"classic: part of an entry", {"", 0, 1}, {ClassicStat(31), kAsWritten, 0}, 0, 0,
       kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n", ""},
      {"classic 22: an entry", {"", 0, 1}, {ClassicStat(32), kAsWritten, 22}, 0, 1,
       kClassicPageSize, "0 26 15x 15 65 65 1",
       "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n", ""},
      {"classic: 15 bytes", {"", 0, 1}, {ClassicStat(15), kAsWritten, 0}, 2, 0, 0,
       "0 26 15x 15 1", "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n",
       tooShort + "15 bytes, fewer than the 16 of its header!\n"},
      {"classic 22: 15 bytes", {"", 0, 1}, {ClassicStat(15), kAsWritten, 22}, 2, 0, 0,
       "0 26 15x 15 1", "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n",
       tooShort + "15 bytes, fewer than the 16 of its header!\n"},
      {"classic 23", {"", 0, 1}, {ClassicStat(32), kAsWritten, 23}, 23, 0, 0, "0 26 15x 15 1",
       "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n",
       "Unable to STAT the file - 23!\n"},
      {"classic 0xFFFF: -1", {"", 0, 1}, {ClassicStat(32), kAsWritten, 0xFFFF}, -1, 0, 0,
       "0 26 15x 15 1", "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n",
       "Unable to STAT the file - -1!\n"},
      {"classic 0x1012C: 300", {"", 0, 1}, {ClassicStat(32), kAsWritten, 0x1012C}, 300, 0, 0,
       "0 26 15x 15 1", "Stat via BtrvEx Failed with Status Code 1. Attempting old Stat.\n",
       "Unable to STAT the file - 300!\n"},
  };
  const std::string decision = "Version Call: Status=0, 13.30(T)\nBtrvEx IS available!\n";
  for (const auto& c : cases) {
    for (bool trace : {false, true}) {
      gScript = GoodRun();
      gScript.statEx = c.statEx;
      gScript.stat = c.stat;
      std::memset(gReplies.fileStat, 0, sizeof gReplies.fileStat);
      gReplies.keySpecs = -7;
      Ran ran = RunQuery(trace);
      const std::string name = c.name + std::string(trace ? ", traced" : "");
      EXPECT_EQ(ran.status, c.status) << name;
      EXPECT_EQ(gOperations, c.operations) << name;
      EXPECT_EQ(ran.err, trace ? decision + c.trace + c.message : c.message) << name;
      EXPECT_TRUE(trace ? OnlyCallLines(ran.out, gCalls) : ran.out.empty()) << name << ran.out;
      if (c.status == 0) {
        EXPECT_EQ(gReplies.keySpecs, c.keySpecs) << name;
        EXPECT_EQ(FileStatPageSize(gReplies.fileStat), c.pageSize) << name;
      }
    }
  }
}

// An Extended Stat reply counts only with status 0 (22 is a cut reply
// here), and then only as far as it returned; each question is asked and
// judged on its own.
TEST(Query, ExtendedStatRepliesCountOnlyWithStatus0) {
  const struct {
    Answer extentInfo;
    Answer systemData;
    int extentInfoLength;
    int systemDataLength;
  } cases[] = {
      {{std::string(4, '\3'), kAsWritten, 0}, {std::string(8, '\1'), kAsWritten, 0}, 4, 8},
      {{std::string(4, '\3'), kAsWritten, 22}, {std::string(8, '\1'), kAsWritten, 0}, -1, 8},
      {{std::string(4, '\3'), kAsWritten, 0}, {std::string(8, '\1'), kAsWritten, 22}, 4, -1},
      {{std::string(4, '\3'), kAsWritten, 1}, {std::string(8, '\1'), kAsWritten, 0xFFFF}, -1, -1},
      {{std::string(4, '\3'), kAsWritten, 0x10000}, {std::string(8, '\1'), kAsWritten, 0x10016},
       4, -1},  // the standard entry's low 16 bits: 0, then 22
      {{std::string(2, '\3'), kAsWritten, 0}, {std::string(1, '\1'), kAsWritten, 0}, 2, 1},
      {{"", kAsWritten, 0}, {"", kAsWritten, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    gScript = GoodRun();
    gScript.extentInfo = c.extentInfo;
    gScript.systemData = c.systemData;
    Ran ran = RunQuery(false);
    const std::string name = std::to_string(c.extentInfo.result) + " " +
                             std::to_string(c.systemData.result) + " " +
                             std::to_string(c.extentInfo.bytes.size());
    EXPECT_EQ(ran.status, 0) << name;
    EXPECT_EQ(ran.out + ran.err, "") << name;  // the report says what is missing
    EXPECT_EQ(gOperations, "0 26 15x 65 65 1") << name;
    EXPECT_EQ(gReplies.extentInfoLength, c.extentInfoLength) << name;
    EXPECT_EQ(gReplies.systemDataLength, c.systemDataLength) << name;
  }
}

// A failed Open is said with its status whole (the standard entry's low 16
// bits, signed), on standard error, and nothing else is asked.
TEST(Query, OpenFailureIsSaidWithItsStatus) {
  const struct {
    int result;
    int status;
    const char* message;
  } cases[] = {
      {12, 12, "Unable to Open File f.dat - 12!\n"},
      {291, 291, "Unable to Open File f.dat - 291!\n"},
      {0xFFFF, -1, "Unable to Open File f.dat - -1!\n"},
      {0x8000, -32768, "Unable to Open File f.dat - -32768!\n"},
      {0x1000C, 12, "Unable to Open File f.dat - 12!\n"},
  };
  for (const auto& c : cases) {
    for (bool trace : {false, true}) {
      gScript = GoodRun();
      gScript.openStatus = c.result;
      Ran ran = RunQuery(trace);
      EXPECT_EQ(ran.status, c.status) << c.message;
      EXPECT_EQ(ran.err, c.message);
      EXPECT_EQ(gOperations, "0") << c.message;
      EXPECT_EQ(ran.out, trace ? "Op: 0, Buflen: 0, KeyNum: 0 Status: " +
                                     std::to_string(c.status) + "\n"
                               : "")
          << c.message;
    }
  }
}

// The Close keeps the length and key number the previous call left, but is
// offered the general buffer (where the Reset is offered too): an engine
// that writes there anyway leaves the Extended Stat replies as answered.
TEST(Query, CloseOffersTheGeneralBufferWithWhatThePreviousCallLeft) {
  const struct {
    const char* name;
    Answer systemData;
    Answer stat;
    int32_t keyNumber;  // the byte the standard entry receives
    uint32_t length;
  } cases[] = {
      {"after the Extended Stats", {std::string(8, '\1'), kAsWritten, 0}, {}, 0, 8},
      {"after a short Extended Stat", {std::string(5, '\1'), kAsWritten, 0}, {}, 0, 5},
      {"after a failed classic Stat", {}, {ClassicStat(44), kAsWritten, 30}, 255, 44},
  };
  for (const auto& c : cases) {
    gScript = GoodRun();
    gScript.systemData = c.systemData;
    if (c.stat.result != 0) {
      gScript.statEx = {"", 0, 1};
      gScript.stat = c.stat;
    }
    gScript.close = {std::string(8, '\xEE'), kAsWritten, 0};
    gClose = {};
    gClassicStat = {};
    RunQuery(false);
    ReleaseEngine();
    EXPECT_EQ(gOperations, c.stat.result != 0 ? "0 26 15x 15 1 28" : "0 26 15x 65 65 1 28")
        << c.name;
    EXPECT_EQ(gClose.length, c.length) << c.name;
    EXPECT_EQ(gClose.keyNumber, c.keyNumber) << c.name;
    EXPECT_EQ(gClose.data, gReset.data) << c.name;
    if (c.stat.result != 0) {
      EXPECT_EQ(gClose.data, gClassicStat.data) << c.name;
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReplies.systemData),
                            c.systemData.bytes.size()),
                c.systemData.bytes)
          << c.name;
    }
  }
}

// The Reset is offered the general buffer as data and key buffer (never the
// query's key buffer, gone with it), 4 bytes, key number 0.
TEST(Query, ResetOffersTheGeneralBuffer) {
  gScript = GoodRun();
  RunQuery(false);
  gReset = {};
  ReleaseEngine();
  EXPECT_EQ(gReset.data, gReset.key);
  EXPECT_EQ(gReset.length, 4u);
  EXPECT_EQ(gReset.keyNumber, 0);
  EXPECT_NE(gReset.data, nullptr);
}

}  // namespace
