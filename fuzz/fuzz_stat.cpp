// Fuzz target: the statistics as the engine leaves them, through the
// conversion, the segment walk and the report.
//
// Input: byte 0 picks the path (bit 0: the classic reply instead of the
// extended one), which Extended Stat questions were answered with status 0
// (bit 1: extents, bit 2: system data) and how the reply fills its buffer
// (bit 3: repeated to the buffer's end, so that a small input can fill all
// of it; otherwise the rest is zero, as in a fresh process); bytes 1..4 the
// item and 5..8 the segment number (any 32-bit values, little-endian); 9..12
// the extents reply, 13..20 the system data reply; 21..22 the length the
// Stat returned, 23 the length the extents reply returned, 24 the system
// data reply's; the rest is the Stat reply, copied into a buffer of the
// size the tool offers.
// Each buffer is its own allocation of exactly the tool's size, so ASan
// reports any access beyond it by the conversion and the walk; the report
// reads copies of them, laid out as the query leaves them. Besides, on every input: no more segments
// than whole entries returned, no segment past them, and an Extended Stat
// item only from bytes its reply returned, with their value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stat/items.h"
#include "stat/layout.h"
#include "stat/report.h"

namespace {

constexpr size_t kHeaderSize = 25;

unsigned char* Buffer(int size) {
  return static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
}

size_t Smaller(size_t a, size_t b) { return a < b ? a : b; }

void Fill(unsigned char* buffer, int size, const uint8_t* data, size_t available) {
  std::memcpy(buffer, data, Smaller(available, static_cast<size_t>(size)));
}

void Repeat(unsigned char* buffer, int size, const uint8_t* data, size_t available) {
  if (available == 0) return;
  for (size_t at = 0; at < static_cast<size_t>(size); at += available)
    Fill(buffer + at, static_cast<int>(static_cast<size_t>(size) - at), data, available);
}

// Whole entries within a returned length, as an engine's answer holds them.
int64_t EntriesIn(int returned, int header, int entry, int fit) {
  const int64_t entries = returned < header ? 0 : (returned - header) / entry;
  return entries < fit ? entries : fit;
}

// The value an Extended Stat item must report, from the reply bytes the
// engine returned; -1 when they do not hold the fields it reads.
int64_t ExtendedStatOracle(const char* option, const uint8_t* extents, int extentsReturned,
                           bool extentsAnswered, const uint8_t* system, int systemReturned,
                           bool systemAnswered) {
  if (std::strncmp(option, "/EX", 3) == 0) {
    if (!extentsAnswered || extentsReturned < 4) return -1;
    return static_cast<int32_t>(DecodeFixed32(extents));
  }
  if (!systemAnswered) return -1;
  if (std::strncmp(option, "/SY", 3) == 0) return systemReturned < 1 ? -1 : system[0] != 0;
  return systemReturned < 6 ? -1 : system[0] != 0 && DecodeFixed16(system + 4) == 16;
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
  const int statReturned = DecodeFixed16(data + 21);
  const int extentsReturned = data[23] % (kExtentInfoRequestSize + 1);
  const int systemReturned = data[24] % (kSystemDataRequestSize + 1);
  const uint8_t* reply = data + kHeaderSize;
  const size_t replySize = size - kHeaderSize;

  unsigned char* fileStat = Buffer(kFileStatSize);
  unsigned char* legacy = nullptr;
  int keySpecs = 0;
  int64_t held = 0;
  if (classic) {
    legacy = Buffer(kLegacyStatSize);
    fill(legacy, kLegacyStatSize, reply, replySize);
    // Whatever an earlier answer left in FileStat must not show through.
    std::memset(fileStat, 0x10, kFileStatSize);
    held = EntriesIn(statReturned, 16, 16, kLegacyMaxKeySpecs);
    keySpecs = ConvertLegacyStat(legacy, LegacyEntriesHeld(statReturned), fileStat);
  } else {
    fill(fileStat, kFileStatSize, reply, replySize);
    held = EntriesIn(statReturned, 32, 24, kFileStatMaxKeySpecs);
    keySpecs = FileStatEntriesHeld(statReturned);
  }
  if (keySpecs < 0 || keySpecs > held) __builtin_trap();

  // The Extended Stat buffers hold their requests until the engine answers
  // over them, with the bytes it returned.
  unsigned char* extentInfo = Buffer(kExtentInfoRequestSize);
  FillExtentInfoRequest(extentInfo);
  Fill(extentInfo, kExtentInfoRequestSize, data + 9, Smaller(4, static_cast<size_t>(extentsReturned)));
  unsigned char* systemData = Buffer(kSystemDataRequestSize);
  FillSystemDataRequest(systemData);
  Fill(systemData, kSystemDataRequestSize, data + 13, static_cast<size_t>(systemReturned));

  int numberInKey = 0;
  const int segments = WalkSegments(fileStat, keySpecs, segmentNumber, &numberInKey);
  if (segments < 0 || segments > keySpecs) __builtin_trap();
  if (segmentNumber >= 0 && segmentNumber < segments && numberInKey < 1) __builtin_trap();

  // The report reads them where the query leaves them.
  StatReplies* replies = static_cast<StatReplies*>(std::calloc(1, sizeof(StatReplies)));
  std::memcpy(replies->fileStat, fileStat, kFileStatSize);
  replies->keySpecs = keySpecs;
  std::memcpy(replies->extentInfo, extentInfo, kExtentInfoRequestSize);
  replies->extentInfoLength = extentsAnswered ? extentsReturned : -1;
  std::memcpy(replies->systemData, systemData, kSystemDataRequestSize);
  replies->systemDataLength = systemDataAnswered ? systemReturned : -1;
  const int64_t value = PrintItem(item, segmentNumber, *replies);
  if (const ReportItemRow* row = ItemRow(item)) {
    if (row->source == kFromSegments && value != segments) __builtin_trap();
    if (row->source == kFromKeySpec && (segmentNumber < 0 || segmentNumber >= segments) &&
        value != -1)
      __builtin_trap();
    if ((row->source == kFromExtentInfo || row->source == kFromSystemData) &&
        value != ExtendedStatOracle(row->option, data + 9, extentsReturned, extentsAnswered,
                                    data + 13, systemReturned, systemDataAnswered))
      __builtin_trap();
  } else if (value != 0) {
    __builtin_trap();
  }

  std::free(replies);
  std::free(systemData);
  std::free(extentInfo);
  std::free(legacy);
  std::free(fileStat);
  return 0;
}
