// Fuzz target: the statistics as the engine leaves them, through the
// conversion, the segment walk and the report.
//
// Input: byte 0 picks the path (bit 0: the classic reply instead of the
// extended one), which Extended Stat questions were answered (bit 1:
// extents, bit 2: system data) and how the reply fills its buffer (bit 3:
// repeated to the buffer's end, so that a small input can fill all of it;
// otherwise the rest is zero, as in a fresh process); bytes 1..4 the item
// and 5..8 the segment number (any 32-bit values, little-endian); 9..12 the
// extents reply, 13..20 the system data reply; the rest is the Stat reply,
// copied into a buffer of the size the tool offers.
// Each buffer is its own allocation of exactly the tool's size, so ASan
// reports any access beyond it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stat/layout.h"
#include "stat/report.h"

namespace {

constexpr size_t kHeaderSize = 21;

unsigned char* Buffer(int size) {
  return static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
}

void Fill(unsigned char* buffer, int size, const uint8_t* data, size_t available) {
  std::memcpy(buffer, data, available < static_cast<size_t>(size) ? available : static_cast<size_t>(size));
}

void Repeat(unsigned char* buffer, int size, const uint8_t* data, size_t available) {
  if (available == 0) return;
  for (size_t at = 0; at < static_cast<size_t>(size); at += available)
    Fill(buffer + at, static_cast<int>(static_cast<size_t>(size) - at), data, available);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool sinkOpen = false;
  if (!sinkOpen) {
    // The report prints its line; only its value and its memory use matter.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    sinkOpen = true;
  }
  if (size < kHeaderSize) return 0;
  const bool classic = (data[0] & 1) != 0;
  const bool extentsAnswered = (data[0] & 2) != 0;
  const bool systemDataAnswered = (data[0] & 4) != 0;
  void (*const fill)(unsigned char*, int, const uint8_t*, size_t) = (data[0] & 8) != 0 ? Repeat : Fill;
  const int32_t item = static_cast<int32_t>(DecodeFixed32(data + 1));
  const int32_t segmentNumber = static_cast<int32_t>(DecodeFixed32(data + 5));
  const uint8_t* reply = data + kHeaderSize;
  const size_t replySize = size - kHeaderSize;

  unsigned char* fileStat = Buffer(kFileStatSize);
  unsigned char* legacy = nullptr;
  if (classic) {
    legacy = Buffer(kLegacyStatSize);
    fill(legacy, kLegacyStatSize, reply, replySize);
    ConvertLegacyStat(legacy, fileStat);
  } else {
    fill(fileStat, kFileStatSize, reply, replySize);
  }
  // The Extended Stat buffers hold their requests until the engine answers
  // over them.
  unsigned char* extentInfo = Buffer(kExtentInfoRequestSize);
  FillExtentInfoRequest(extentInfo);
  Fill(extentInfo, kExtentInfoRequestSize, data + 9, 4);
  unsigned char* systemData = Buffer(kSystemDataRequestSize);
  FillSystemDataRequest(systemData);
  Fill(systemData, kSystemDataRequestSize, data + 13, 8);

  int numberInKey = 0;
  const int segments = WalkSegments(fileStat, segmentNumber, &numberInKey);
  if (segments < 0 || segments > kFileStatMaxKeySpecs) __builtin_trap();
  if (segmentNumber >= 0 && segmentNumber < segments && numberInKey < 1) __builtin_trap();

  const StatReplies replies = {fileStat, extentsAnswered ? extentInfo : nullptr,
                               systemDataAnswered ? systemData : nullptr};
  const int64_t value = ReportItemValue(item, segmentNumber, &replies);
  if (item > 0 && item <= kLastReportItem && ItemIsPerSegment(item) &&
      (segmentNumber < 0 || segmentNumber >= segments) && value != -1)
    __builtin_trap();

  std::free(systemData);
  std::free(extentInfo);
  std::free(legacy);
  std::free(fileStat);
  return 0;
}
