#include "stat/items.h"

#include <cstring>

#include "stat/layout.h"

namespace {

constexpr uint16_t kKeyNullBits = kKeyNullAll | kKeyNullAny;

constexpr int kExtentCountEnd = kExtentInfoExtentCount + 4;
constexpr int kSystemDataPresentEnd = kSystemDataPresent + 1;
constexpr int kSystemDataFormEnd = kSystemDataForm + 2;

int64_t FreeSpaceThreshold(uint32_t flags) {
  switch (flags & kFileFreeSpaceMask) {
    case 0x0040: return 10;
    case 0x0080: return 20;
    case 0x00C0: return 30;
    default: return 5;
  }
}

int64_t FileFlag(const unsigned char* fileStat, uint32_t bit) {
  return (FileStatFlags(fileStat) & bit) != 0;
}

int64_t KeyFlag(const unsigned char* keySpec, uint16_t bits) {
  return (KeySpecFlags(keySpec) & bits) != 0;
}

using S = const unsigned char*;

}  // namespace

// In the order of the options' numbers; the usage text lists them in another.
const ReportItemRow kReportItems[kReportItemCount] = {
    {"/VE", "File Version", kFromFileStat, kNumber,
     [](S s, int) -> int64_t { return (FileStatVersion(s) >> 4) * 10 + (FileStatVersion(s) & 15); },
     0},
    {"/PS", "Page Size", kFromFileStat, kNumber,
     [](S s, int) -> int64_t { return FileStatPageSize(s); }, 0},
    {"/PR", "Preallocate Flag", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFilePreallocation); }, 0},
    {"/KO", "Key Only Flag", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileKeyOnly); }, 0},
    {"/EX", "Number of Extents", kFromExtentInfo, kNumber,
     [](S r, int) -> int64_t { return ExtentInfoExtentCount(r); }, kExtentCountEnd},
    {"/RC", "Record Count", kFromFileStat, kNumber,
     [](S s, int) -> int64_t { return FileStatRecordCount(s); }, 0},
    {"/RL", "Record Length", kFromFileStat, kNumber,
     [](S s, int) -> int64_t { return FileStatRecordLength(s); }, 0},
    {"/CR", "Compressed Records", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileCompressedRecords); }, 0},
    {"/CP", "Compressed Pages", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileCompressedPages); }, 0},
    {"/VR", "Variable Records", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileVariableRecords); }, 0},
    {"/SY", "System Data", kFromSystemData, kYesNo,
     [](S r, int) -> int64_t { return SystemDataPresent(r) != 0; }, kSystemDataPresentEnd},
    {"/NK", "Number of Keys", kFromFileStat, kNumber,
     [](S s, int) -> int64_t { return FileStatKeyCount(s); }, 0},
    {"/NS", "Number of Segments", kFromSegments, kNumber,
     [](S s, int entriesHeld) -> int64_t { return WalkSegments(s, entriesHeld, -1, nullptr); }, 0},
    {"/SU", "Unique Key Flag", kFromKeySpec, kYesNo,
     [](S k, int) -> int64_t { return !KeyFlag(k, kKeyDuplicates); }, 0},
    {"/SK", "Key Number", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeySpecKeyNumber(k); }, 0},
    {"/SS", "Segment Number", kFromKeySpec, kNumber,
     [](S, int numberInKey) -> int64_t { return numberInKey; }, 0},
    {"/SP", "Position", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeySpecPosition(k); }, 0},
    {"/SL", "Length", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeySpecLength(k); }, 0},
    {"/ST", "Data Type", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeySpecDataType(k); }, 0},
    {"/SF", "Flags Value", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeySpecFlags(k); }, 0},
    {"/SV", "Unique Values", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeySpecUniqueValues(k); }, 0},
    {"/SN", "Null Byte", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t { return KeyFlag(k, kKeyNullBits) ? KeySpecNullValue(k) : -1; }, 0},
    {"/SA", "ACS", kFromKeySpec, kNumber,
     [](S k, int) -> int64_t {
       return KeyFlag(k, kKeyAlternateSequence) ? KeySpecCollatingSequence(k) : -1;
     },
     0},
    {"/SM", "Modifiable Key Flag", kFromKeySpec, kYesNo,
     [](S k, int) { return KeyFlag(k, kKeyModifiable); }, 0},
    {"/BT", "Blank Truncation", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileBlankTruncation); }, 0},
    {"/FT", "Free Space Threshold", kFromFileStat, kNumber,
     [](S s, int) { return FreeSpaceThreshold(FileStatFlags(s)); }, 0},
    {"/VS", "VAT Support", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileVatSupport); }, 0},
    {"/UD", "Unused Duplicate Keys", kFromFileStat, kNumber,
     [](S s, int) -> int64_t { return FileStatUnusedDuplicates(s); }, 0},
    {"/IB", "Index Balancing", kFromFileStat, kYesNo,
     [](S s, int) { return FileFlag(s, kFileIndexBalancing); }, 0},
    {"/SR", "Repeating-Duplicatable Key Flag", kFromKeySpec, kYesNo,
     [](S k, int) { return KeyFlag(k, kKeyRepeatingDuplicates); }, 0},
    {"/SD", "Descending Key Flag", kFromKeySpec, kYesNo,
     [](S k, int) { return KeyFlag(k, kKeyDescending); }, 0},
    // An alternate collating sequence decides the case handling itself.
    {"/SC", "Case Insensitive Key Flag", kFromKeySpec, kYesNo,
     [](S k, int) -> int64_t {
       return !KeyFlag(k, kKeyAlternateSequence) && KeyFlag(k, kKeyCaseInsensitive);
     },
     0},
    {"/S0", "Null Key Flag", kFromKeySpec, kYesNo,
     [](S k, int) { return KeyFlag(k, kKeyNullBits); }, 0},
    {"/S2", "SysData2", kFromSystemData, kYesNo,
     [](S r, int) -> int64_t {
       return SystemDataPresent(r) != 0 && SystemDataForm(r) == kSystemDataSecondForm;
     },
     kSystemDataFormEnd},
};

const ReportItemRow* ItemRow(int item) {
  if (item < 1 || item > kReportItemCount) return nullptr;
  return &kReportItems[item - 1];
}

int ItemForOption(const char* text) {
  for (int item = 1; item <= kReportItemCount; ++item)
    if (std::strncmp(text, kReportItems[item - 1].option, 3) == 0) return item;
  return 0;
}

bool ItemIsPerSegment(int item) {
  const ReportItemRow* row = ItemRow(item);
  return row != nullptr && row->source == kFromKeySpec;
}
