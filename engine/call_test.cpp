// The call layer against a scripted engine: what each entry receives, what
// comes back into the call block, and the trace.
#include "engine/call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/binding.h"

namespace {

// What a scripted entry last received, with calls counting how many times either entry ran since
// gSeen was last cleared.
struct SeenCall {
  int calls;
  uint16_t operation;
  void* positionBlock;
  void* dataBuffer;
  uint32_t offeredLength;
  void* keyBuffer;
  uint8_t keyLength;
  // Wide enough for both entries: the standard entry's byte widens to 0..255, so a key number cut
  // to 8 bits shows here as 255 rather than -1.
  int32_t keyNumber;  // as received by the entry
};

SeenCall gSeen;
// What both scripted entries return, before the call layer narrows or keeps it.
int gResult;
// Written into the entry's length argument, standing for the length the engine claims to have
// returned.
uint32_t gReturnedLength;
// When set, both bind functions below return null, as when the library or the entry cannot be
// loaded.
bool gEntriesMissing;

void Record(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
            void* keyBuffer, uint8_t keyLength, int32_t keyNumber) {
  ++gSeen.calls;
  gSeen.operation = operation;
  gSeen.positionBlock = positionBlock;
  gSeen.dataBuffer = dataBuffer;
  // Read before the write below, so it holds the length the call layer offered, not the scripted
  // return.
  gSeen.offeredLength = *dataLength;
  gSeen.keyBuffer = keyBuffer;
  gSeen.keyLength = keyLength;
  gSeen.keyNumber = keyNumber;
  *dataLength = gReturnedLength;
}

int FILEPEEK_ENGINE_CALL ScriptedStandard(uint16_t operation, void* positionBlock,
                                          void* dataBuffer, uint32_t* dataLength,
                                          void* keyBuffer, uint8_t keyLength, uint8_t keyNumber) {
  Record(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
  return gResult;
}

int FILEPEEK_ENGINE_CALL ScriptedExtended(uint16_t operation, void* positionBlock,
                                          void* dataBuffer, uint32_t* dataLength,
                                          void* keyBuffer, uint8_t keyLength, int32_t keyNumber) {
  Record(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
  return gResult;
}

// The scripted state is global and outlives a test, so SetUp clears it; the zeroed block has trace
// off, operation 0 and key number 0.
class CallLayer : public testing::Test {
 protected:
  void SetUp() override {
    gSeen = {};
    gResult = 0;
    gReturnedLength = 0;
    gEntriesMissing = false;
    std::memset(&block, 0, sizeof block);
  }
  CallBlock block;
  unsigned char data[16] = {};
  char key[8] = "f.dat";
};

}  // namespace

// The scripted engine stands in for the interface library.
StandardEntry BindStandardEntry() { return gEntriesMissing ? nullptr : ScriptedStandard; }
// ExtendedEntryAvailable also goes through this one, so gEntriesMissing makes it report false.
ExtendedEntry BindExtendedEntry() { return gEntriesMissing ? nullptr : ScriptedExtended; }

TEST_F(CallLayer, PassesTheBlockInPlaceWithKeyLength255) {
  block.operation = kOpStat;
  block.dataBuffer = data;
  block.keyBuffer = key;
  block.keyNumber = -1;
  for (int extended = 0; extended < 2; ++extended) {
    gSeen = {};
    // Reset each round: the first call writes back gReturnedLength, 0, which would otherwise
    // become the second call's offer.
    block.dataLength = 7001;
    extended ? CallEngineEx(&block) : CallEngine(&block);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.operation, kOpStat);
    EXPECT_EQ(gSeen.positionBlock, block.positionBlock);
    EXPECT_EQ(gSeen.dataBuffer, data);
    EXPECT_EQ(gSeen.offeredLength, 7001u);
    EXPECT_EQ(gSeen.keyBuffer, key);
    // 255 is kKeyLength, passed by both calls whatever the block holds.
    EXPECT_EQ(gSeen.keyLength, 255);
  }
}

// The 16-bit length and operation reach the entry whole and unsigned.
TEST_F(CallLayer, OffersLengthAndOperationWithoutSignOrCut) {
  // 36612 and 65535 lie above 32767, so a signed 16-bit view would show them negative; operation
  // 0xFFFF is checked the same way.
  const struct {
    uint16_t operation;
    uint16_t length;
  } cases[] = {{kOpStat, 36612}, {kOpStat, 65535}, {kOpStat, 256}, {0x1234, 15}, {0xFFFF, 8}};
  for (const auto& c : cases) {
    for (int extended = 0; extended < 2; ++extended) {
      block.operation = c.operation;
      // Set before each call because the previous call wrote back a returned length of 0.
      block.dataLength = c.length;
      extended ? CallEngineEx(&block) : CallEngine(&block);
      EXPECT_EQ(gSeen.operation, c.operation) << c.operation << " " << extended;
      EXPECT_EQ(gSeen.offeredLength, c.length) << c.length << " " << extended;
    }
  }
}

// -1 is 0xFFFF as 16 bits and reaches the standard entry as its low byte 0xFF, 255; -300 is
// 0xFED4, giving 0xD4, 212; BTRVEX gets the sign-extended value.
TEST_F(CallLayer, KeyNumberIsCutToEightBitsForTheStandardEntryOnly) {
  struct Case {
    int16_t keyNumber;
    int32_t standardReceives;
    int32_t extendedReceives;
  } cases[] = {{0, 0, 0}, {-1, 255, -1}, {0x1234, 0x34, 0x1234}, {-300, 212, -300}};
  for (const Case& c : cases) {
    block.keyNumber = c.keyNumber;
    CallEngine(&block);
    EXPECT_EQ(gSeen.keyNumber, c.standardReceives) << c.keyNumber;
    CallEngineEx(&block);
    EXPECT_EQ(gSeen.keyNumber, c.extendedReceives) << c.keyNumber;
  }
}

// Worked: 0x18000 keeps 0x8000, -32768; -70000 keeps 0xEE90, 61072, which as signed 16 bits is
// 61072 - 65536 = -4464; 0x12345 keeps 0x2345.
TEST_F(CallLayer, StatusIsSixteenBitsSignedFromTheStandardEntryAndWholeFromBtrvEx) {
  struct Case {
    int result;
    int standardStatus;
    int extendedStatus;
  } cases[] = {{0, 0, 0},
               {22, 22, 22},
               {0xFFFF, -1, 0xFFFF},
               {0x18000, -32768, 0x18000},
               {0x12345, 0x2345, 0x12345},
               {0x7FFF, 32767, 0x7FFF},
               {0x8000, -32768, 0x8000},
               {0x100, 256, 0x100},
               {-70000, -4464, -70000},  // -70000 is 0xFFFEEE90
               {-5, -5, -5}};
  for (const Case& c : cases) {
    gResult = c.result;
    EXPECT_EQ(CallEngine(&block), c.standardStatus) << c.result;
    EXPECT_EQ(CallEngineEx(&block), c.extendedStatus) << c.result;
  }
}

// Status 46 is not a success, yet the block still takes 7, then 0, both under the offer of 15.
TEST_F(CallLayer, WritesTheReturnedLengthBackWhateverTheStatus) {
  block.dataLength = 15;
  gReturnedLength = 7;
  gResult = 46;
  EXPECT_EQ(CallEngine(&block), 46);
  EXPECT_EQ(block.dataLength, 7);
  gReturnedLength = 0;
  EXPECT_EQ(CallEngineEx(&block), 46);
  EXPECT_EQ(block.dataLength, 0);
}

// An engine cannot have written more than it was offered; believing it would
// make the next call that reuses the length (Close) offer more than its buffer.
TEST_F(CallLayer, ReturnedLengthIsNeverMoreThanTheOffer) {
  // 0x10005 cut to 16 bits would be 5 and pass as under 15, so the cap must compare the whole
  // 32-bit count first.
  for (uint32_t returned : {16u, 40000u, 0x10005u, 0xFFFFFFFFu}) {
    block.dataLength = 15;
    gReturnedLength = returned;
    CallEngine(&block);
    EXPECT_EQ(block.dataLength, 15) << returned;
    block.dataLength = 8;
    CallEngineEx(&block);
    EXPECT_EQ(block.dataLength, 8) << returned;
  }
  // A return equal to the offer leaves the block as it was.
  block.dataLength = 15;
  gReturnedLength = 15;
  CallEngine(&block);
  EXPECT_EQ(block.dataLength, 15);
}

TEST_F(CallLayer, TracesOperationLengthKeyAndStatusOnOneLine) {
  block.trace = true;
  block.operation = kOpStat;
  block.dataLength = 36612;
  block.keyNumber = -1;
  gReturnedLength = 104;
  // 0x10016 is 65558 whole; its low 16 bits are 0x16, 22.
  gResult = 0x10016;  // BTRVEX keeps all 32 bits, the standard entry the low 16
  testing::internal::CaptureStdout();
  // BTRVEX goes first and writes back 104, which the standard call then offers, as the second
  // line's Buflen shows.
  CallEngineEx(&block);
  CallEngine(&block);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Op: 15, Buflen: 36612, KeyNum: -1 Status: 65558\n"
            "Op: 15, Buflen: 104, KeyNum: -1 Status: 22\n");
}

// Each value of a trace line needs its full width and sign: the 16-bit
// operation and length unsigned, the key number signed 16-bit (not the byte
// the standard entry receives), the status as the call returns it.
TEST_F(CallLayer, TraceLinesShowEveryValueWhole) {
  // 0x012C is 300, and 0x18000 cuts to 0x8000, -32768, through the standard entry; -70000 and
  // 0x7FFFFFFF pass whole through BTRVEX.
  const struct {
    bool extended;
    uint16_t operation;
    uint16_t length;
    int16_t keyNumber;
    int result;
    const char* line;
  } cases[] = {
      {false, kOpStat, 7001, -1, 0, "Op: 15, Buflen: 7001, KeyNum: -1 Status: 0\n"},
      {false, 0xFFFF, 65535, -32768, 0xFFFF,
       "Op: 65535, Buflen: 65535, KeyNum: -32768 Status: -1\n"},
      {false, 0x0102, 256, 300, 0x012C, "Op: 258, Buflen: 256, KeyNum: 300 Status: 300\n"},
      {false, kOpReset, 4, -300, 0x18000, "Op: 28, Buflen: 4, KeyNum: -300 Status: -32768\n"},
      {true, kOpStat, 36612, -1, -70000, "Op: 15, Buflen: 36612, KeyNum: -1 Status: -70000\n"},
      {true, 0x0100, 32768, 32767, 0x7FFFFFFF,
       "Op: 256, Buflen: 32768, KeyNum: 32767 Status: 2147483647\n"},
  };
  block.trace = true;
  for (const auto& c : cases) {
    block.operation = c.operation;
    block.dataLength = c.length;
    block.keyNumber = c.keyNumber;
    gResult = c.result;
    gReturnedLength = 0;
    // Standard error is captured too, to show the trace writes nothing there.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    c.extended ? CallEngineEx(&block) : CallEngine(&block);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.line;
  }
}

TEST_F(CallLayer, TraceIsSilentWhenOff) {
  testing::internal::CaptureStdout();
  CallEngine(&block);
  CallEngineEx(&block);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Both entries still ran: a trace left off silences output only.
  EXPECT_EQ(gSeen.calls, 2);
}

// SetUp's zeroed block gives Op 0 and KeyNum 0; with no entry the call layer answers
// kStatusEngineUnavailable, 20, yet still traces before and after.
TEST_F(CallLayer, WithoutTheEngineEveryCallAnswers20AndCallsNothing) {
  gEntriesMissing = true;
  block.trace = true;
  block.dataLength = 4;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CallEngine(&block), kStatusEngineUnavailable);
  EXPECT_EQ(CallEngineEx(&block), kStatusEngineUnavailable);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Op: 0, Buflen: 4, KeyNum: 0 Status: 20\n"
            "Op: 0, Buflen: 4, KeyNum: 0 Status: 20\n");
  EXPECT_EQ(gSeen.calls, 0);
  // The offer of 4 is copied to a local length that nothing changes, so writing it back leaves 4.
  EXPECT_EQ(block.dataLength, 4);
  EXPECT_FALSE(ExtendedEntryAvailable());
}
