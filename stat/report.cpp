#include "stat/report.h"

#include <cstdio>

#include "stat/layout.h"

namespace {

enum Source { kFileStat, kExtentInfo, kSystemData, kKeySpec };
enum Answer { kNumber, kYesNo };

// Each item reads one source: the FileStat record, an Extended Stat reply, or
// the KeySpec of the requested segment. The count passed along is, for a
// KeySpec, its number within its key from the segment walk (for /SS); for the
// FileStat record, the entries this run's answer wrote (for /NS).
using Derive = int64_t (*)(const unsigned char* source, int count);

struct ItemRow {
  const char* label;
  Source source;
  Answer answer;
  Derive value;
  int replyBytes = 0;  // of an Extended Stat reply: the end of the fields it reads
};

constexpr int kExtentCountEnd = kExtentInfoExtentCount + 4;
constexpr int kSystemDataPresentEnd = kSystemDataPresent + 1;
constexpr int kSystemDataFormEnd = kSystemDataForm + 2;

constexpr uint16_t kKeyNullBits = kKeyNullAll | kKeyNullAny;

int64_t FreeSpaceThreshold(uint32_t flags) {
  switch (flags & kFileFreeSpaceMask) {
    case 0x0040: return 10;
    case 0x0080: return 20;
    case 0x00C0: return 30;
    default: return 5;
  }
}

// Indexed by ReportItem; row 0 stands for "none".
constexpr ItemRow kItems[kLastReportItem + 1] = {
    {nullptr, kFileStat, kNumber, nullptr},
    {"File Version", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t {
       return (FileStatVersion(s) >> 4) * 10 + (FileStatVersion(s) & 15);
     }},
    {"Page Size", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t { return FileStatPageSize(s); }},
    {"Preallocate Flag", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFilePreallocation; }},
    {"Key Only Flag", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFileKeyOnly; }},
    {"Number of Extents", kExtentInfo, kNumber,
     [](const unsigned char* r, int) -> int64_t { return ExtentInfoExtentCount(r); },
     kExtentCountEnd},
    {"Record Count", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t { return FileStatRecordCount(s); }},
    {"Record Length", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t { return FileStatRecordLength(s); }},
    {"Compressed Records", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t {
       return FileStatFlags(s) & kFileCompressedRecords;
     }},
    {"Compressed Pages", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFileCompressedPages; }},
    {"Variable Records", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFileVariableRecords; }},
    {"System Data", kSystemData, kYesNo,
     [](const unsigned char* r, int) -> int64_t { return SystemDataPresent(r); },
     kSystemDataPresentEnd},
    {"Number of Keys", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t { return FileStatKeyCount(s); }},
    {"Number of Segments", kFileStat, kNumber,
     [](const unsigned char* s, int entriesHeld) -> int64_t {
       return WalkSegments(s, entriesHeld, -1, nullptr);
     }},
    {"Unique Key Flag", kKeySpec, kYesNo,
     [](const unsigned char* k, int) -> int64_t { return !(KeySpecFlags(k) & kKeyDuplicates); }},
    {"Key Number", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t { return KeySpecKeyNumber(k); }},
    {"Segment Number", kKeySpec, kNumber,
     [](const unsigned char*, int numberInKey) -> int64_t { return numberInKey; }},
    {"Position", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t { return KeySpecPosition(k); }},
    {"Length", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t { return KeySpecLength(k); }},
    {"Data Type", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t { return KeySpecDataType(k); }},
    {"Flags Value", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t { return KeySpecFlags(k); }},
    {"Unique Values", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t { return KeySpecUniqueValues(k); }},
    {"Null Byte", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t {
       return (KeySpecFlags(k) & kKeyNullBits) ? KeySpecNullValue(k) : -1;
     }},
    {"ACS", kKeySpec, kNumber,
     [](const unsigned char* k, int) -> int64_t {
       return (KeySpecFlags(k) & kKeyAlternateSequence) ? KeySpecCollatingSequence(k) : -1;
     }},
    {"Modifiable Key Flag", kKeySpec, kYesNo,
     [](const unsigned char* k, int) -> int64_t { return KeySpecFlags(k) & kKeyModifiable; }},
    {"Blank Truncation", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFileBlankTruncation; }},
    {"Free Space Threshold", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t { return FreeSpaceThreshold(FileStatFlags(s)); }},
    {"VAT Support", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFileVatSupport; }},
    {"Unused Duplicate Keys", kFileStat, kNumber,
     [](const unsigned char* s, int) -> int64_t { return FileStatUnusedDuplicates(s); }},
    {"Index Balancing", kFileStat, kYesNo,
     [](const unsigned char* s, int) -> int64_t { return FileStatFlags(s) & kFileIndexBalancing; }},
    {"Repeating-Duplicatable Key Flag", kKeySpec, kYesNo,
     [](const unsigned char* k, int) -> int64_t {
       return KeySpecFlags(k) & kKeyRepeatingDuplicates;
     }},
    {"Descending Key Flag", kKeySpec, kYesNo,
     [](const unsigned char* k, int) -> int64_t { return KeySpecFlags(k) & kKeyDescending; }},
    // An alternate collating sequence decides the case handling itself.
    {"Case Insensitive Key Flag", kKeySpec, kYesNo,
     [](const unsigned char* k, int) -> int64_t {
       return !(KeySpecFlags(k) & kKeyAlternateSequence) &&
              (KeySpecFlags(k) & kKeyCaseInsensitive);
     }},
    {"Null Key Flag", kKeySpec, kYesNo,
     [](const unsigned char* k, int) -> int64_t { return KeySpecFlags(k) & kKeyNullBits; }},
    {"SysData2", kSystemData, kYesNo,
     [](const unsigned char* r, int) -> int64_t {
       return SystemDataPresent(r) != 0 && SystemDataForm(r) == kSystemDataSecondForm;
     },
     kSystemDataFormEnd},
};

int64_t PrintFileItem(const ItemRow& row, const unsigned char* source, int returned, int count) {
  if (source == nullptr || returned < row.replyBytes) {
    std::fputs("Unable to make Extended Stat Call.\n", stdout);
    return -1;
  }
  int64_t value = row.value(source, count);
  if (row.answer == kYesNo) {
    value = value != 0;
    std::printf("%s: %s\n", row.label, value ? "Yes" : "No");
  } else {
    std::printf("%s: %lld\n", row.label, static_cast<long long>(value));
  }
  return value;
}

int64_t PrintSegmentItem(const ItemRow& row, int32_t segmentNumber,
                         const StatReplies* replies) {
  const unsigned char* fileStat = replies->fileStat;
  int numberInKey = 0;
  int segments = WalkSegments(fileStat, replies->keySpecs, segmentNumber, &numberInKey);
  if (segmentNumber < 0 || segmentNumber >= segments) {
    std::printf("Invalid Segment Number: %d\n", segmentNumber);
    return -1;
  }
  int64_t value = row.value(FileStatKeySpec(fileStat, segmentNumber), numberInKey);
  if (row.answer == kYesNo) {
    value = value != 0;
    std::printf("%s for Segment %d: %s\n", row.label, segmentNumber, value ? "Yes" : "No");
  } else {
    std::printf("%s for Segment %d: %lld\n", row.label, segmentNumber,
                static_cast<long long>(value));
  }
  return value;
}

}  // namespace

bool ItemIsPerSegment(int item) {
  return item > 0 && item <= kLastReportItem && kItems[item].source == kKeySpec;
}

int64_t ReportItemValue(int item, int32_t segmentNumber, const StatReplies* replies) {
  if (item <= 0 || item > kLastReportItem) return 0;
  const ItemRow& row = kItems[item];
  switch (row.source) {
    case kFileStat: return PrintFileItem(row, replies->fileStat, 0, replies->keySpecs);
    case kExtentInfo:
      return PrintFileItem(row, replies->extentInfo, replies->extentInfoLength, 0);
    case kSystemData:
      return PrintFileItem(row, replies->systemData, replies->systemDataLength, 0);
    case kKeySpec: return PrintSegmentItem(row, segmentNumber, replies);
  }
  return 0;
}
