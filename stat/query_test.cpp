// The query against a scripted engine: what each call after the Open is
// offered to read.
#include "stat/query.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/binding.h"
#include "engine/call.h"

namespace {

int gOpenStatus;
int gCalls;
// Every byte the engine was offered after the Open: each data buffer as
// offered, and the key buffer where it is the data buffer (the Reset).
std::string gOfferedAfterOpen;

int FILEPEEK_ENGINE_CALL Scripted(uint16_t operation, void*, void* dataBuffer,
                                  uint32_t* dataLength, void* keyBuffer, uint8_t keyLength,
                                  uint8_t) {
  ++gCalls;
  if (operation == kOpOpen) {
    *dataLength = 0;
    return gOpenStatus;
  }
  const char* data = static_cast<const char*>(dataBuffer);
  gOfferedAfterOpen.append(data, *dataLength);
  if (keyBuffer == dataBuffer) gOfferedAfterOpen.append(data, keyLength);
  if (operation == kOpVersion) {
    const unsigned char record[5] = {6, 0, 15, 0, 'N'};  // 6.15: the classic Stat
    std::memcpy(dataBuffer, record, sizeof record);
    *dataLength = sizeof record;
    return 0;
  }
  *dataLength = 0;  // the Stat answers success, and nothing
  return 0;
}

}  // namespace

StandardEntry BindStandardEntry() { return Scripted; }
ExtendedEntry BindExtendedEntry() { return nullptr; }

namespace {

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
    gOpenStatus = c.openStatus;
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

}  // namespace
