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
//
// Each buffer is its own allocation of exactly the tool's size, so ASan
// reports any access beyond it by the conversion and the walk; the report
// reads copies of them, laid out as the query leaves them. Besides, on every
// input: no more segments than whole entries returned, no segment past them,
// and an Extended Stat item only from bytes its reply returned, with their
// value.
//
// And the oracle: everything is done twice, with every byte past each
// returned length (and every FileStat byte the conversion leaves) set to a
// pattern, the second the inverse of the first. Wherever the Stat returned
// its whole header, as the query requires, the two reports must be the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/answer_oracle.h"
#include "stat/items.h"
#include "stat/layout.h"
#include "stat/replies.h"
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

// Sets the bytes of a buffer from `from` on to the pass's pattern.
void Pattern(unsigned char* buffer, int size, int from, bool inverse) {
  static unsigned char patterns[2][kFileStatSize];
  static bool made = false;
  if (!made) {
    for (int at = 0; at < kFileStatSize; ++at) {
      patterns[0][at] = static_cast<unsigned char>(0x5A + 31 * at);
      patterns[1][at] = static_cast<unsigned char>(~patterns[0][at]);
    }
    made = true;
  }
  if (from < 0) from = 0;
  if (from < size)
    std::memcpy(buffer + from, patterns[inverse ? 1 : 0] + from, static_cast<size_t>(size - from));
}

struct Input {
  bool classic;
  bool extentsAnswered;
  bool systemDataAnswered;
  void (*fill)(unsigned char*, int, const uint8_t*, size_t);
  int32_t item;
  int32_t segmentNumber;
  int statReturned;
  int extentsReturned;
  int systemReturned;
  const uint8_t* extents;
  const uint8_t* system;
  const uint8_t* reply;
  size_t replySize;
};

// What one pass reported: its value and its line.
struct Reported {
  int64_t value;
  char* line;
  size_t lineSize;
};

Reported ReportOnce(const Input& in, bool inverse) {
  unsigned char* fileStat = Buffer(kFileStatSize);
  unsigned char* legacy = nullptr;
  int keySpecs = 0;
  int64_t held = 0;
  if (in.classic) {
    legacy = Buffer(kLegacyStatSize);
    in.fill(legacy, kLegacyStatSize, in.reply, in.replySize);
    Pattern(legacy, kLegacyStatSize, in.statReturned, inverse);
    // Whatever an earlier answer left in FileStat must not show through.
    Pattern(fileStat, kFileStatSize, 0, inverse);
    held = std::min<int64_t>(WholeEntriesIn(in.statReturned, false), kLegacyMaxKeySpecs);
    keySpecs = ConvertLegacyStat(legacy, LegacyEntriesHeld(in.statReturned), fileStat);
  } else {
    in.fill(fileStat, kFileStatSize, in.reply, in.replySize);
    Pattern(fileStat, kFileStatSize, in.statReturned, inverse);
    held = std::min<int64_t>(WholeEntriesIn(in.statReturned, true), kFileStatMaxKeySpecs);
    keySpecs = FileStatEntriesHeld(in.statReturned);
  }
  if (keySpecs < 0 || keySpecs > held) __builtin_trap();

  // The Extended Stat buffers hold their requests until the engine answers
  // over them, with the bytes it returned; past those, anything.
  unsigned char* extentInfo = Buffer(kExtentInfoRequestSize);
  FillExtentInfoRequest(extentInfo);
  Pattern(extentInfo, kExtentInfoRequestSize, in.extentsReturned, inverse);
  Fill(extentInfo, kExtentInfoRequestSize, in.extents,
       Smaller(4, static_cast<size_t>(in.extentsReturned)));
  unsigned char* systemData = Buffer(kSystemDataRequestSize);
  FillSystemDataRequest(systemData);
  Pattern(systemData, kSystemDataRequestSize, in.systemReturned, inverse);
  Fill(systemData, kSystemDataRequestSize, in.system, static_cast<size_t>(in.systemReturned));

  int numberInKey = 0;
  const int segments = WalkSegments(fileStat, keySpecs, in.segmentNumber, &numberInKey);
  if (segments < 0 || segments > keySpecs) __builtin_trap();
  if (in.segmentNumber >= 0 && in.segmentNumber < segments && numberInKey < 1) __builtin_trap();

  StatReplies* replies = static_cast<StatReplies*>(std::calloc(1, sizeof(StatReplies)));
  std::memcpy(replies->fileStat, fileStat, kFileStatSize);
  replies->keySpecs = keySpecs;
  std::memcpy(replies->extentInfo, extentInfo, kExtentInfoRequestSize);
  replies->extentInfoLength = in.extentsAnswered ? in.extentsReturned : -1;
  std::memcpy(replies->systemData, systemData, kSystemDataRequestSize);
  replies->systemDataLength = in.systemDataAnswered ? in.systemReturned : -1;

  Reported reported{};
  FILE* line = open_memstream(&reported.line, &reported.lineSize);
  if (line == nullptr) std::abort();
  FILE* const savedOut = stdout;
  stdout = line;
  reported.value = PrintItem(in.item, in.segmentNumber, *replies);
  stdout = savedOut;
  std::fclose(line);

  if (const ReportItemRow* row = ItemRow(in.item)) {
    if (row->source == kFromSegments && reported.value != segments) __builtin_trap();
    if (row->source == kFromKeySpec &&
        (in.segmentNumber < 0 || in.segmentNumber >= segments) && reported.value != -1)
      __builtin_trap();
    if ((row->source == kFromExtentInfo || row->source == kFromSystemData) &&
        reported.value != (row->source == kFromExtentInfo
                               ? ExtendedStatValue(row->option, in.extents, in.extentsReturned,
                                                   in.extentsAnswered)
                               : ExtendedStatValue(row->option, in.system, in.systemReturned,
                                                   in.systemDataAnswered)))
      __builtin_trap();
  } else if (reported.value != 0) {
    __builtin_trap();
  }

  std::free(replies);
  std::free(systemData);
  std::free(extentInfo);
  std::free(legacy);
  std::free(fileStat);
  return reported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  Input in{};
  in.classic = (data[0] & 1) != 0;
  in.extentsAnswered = (data[0] & 2) != 0;
  in.systemDataAnswered = (data[0] & 4) != 0;
  in.fill = (data[0] & 8) != 0 ? Repeat : Fill;
  in.item = static_cast<int32_t>(DecodeFixed32(data + 1));
  in.segmentNumber = static_cast<int32_t>(DecodeFixed32(data + 5));
  in.statReturned = DecodeFixed16(data + 21);
  in.extentsReturned = data[23] % (kExtentInfoRequestSize + 1);
  in.systemReturned = data[24] % (kSystemDataRequestSize + 1);
  in.extents = data + 9;
  in.system = data + 13;
  in.reply = data + kHeaderSize;
  in.replySize = size - kHeaderSize;

  Reported first = ReportOnce(in, false);
  Reported second = ReportOnce(in, true);
  if (in.statReturned >= StatHeaderSize(!in.classic) &&
      (first.value != second.value || first.lineSize != second.lineSize ||
       std::memcmp(first.line, second.line, first.lineSize) != 0)) {
    std::fprintf(stderr, "fuzz_stat: the reports differ:\n%.*s%.*s",
                 static_cast<int>(first.lineSize), first.line,
                 static_cast<int>(second.lineSize), second.line);
    __builtin_trap();
  }
  std::free(first.line);
  std::free(second.line);
  return 0;
}
