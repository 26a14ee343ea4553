/*
 * Builds the table of report items and the lookups over it. Each row pairs an option and its label
 * with the source its bytes come from, how its answer prints, and a derive function that turns
 * those bytes into an int64 through the layout readers. Extended Stat rows first check the bytes
 * their reply returned. ItemRow, ItemForOption and ItemIsPerSegment map an item number (the row's
 * place from 1) or option text onto a row, so reordering the table renumbers the items; usagePlace
 * is an order of its own.
 */
#include "stat/items.h"

#include <cstring>

#include "stat/layout.h"

namespace {

// Either null flag makes a key null-keyed; /SN and /S0 both test this pair, so they agree on which
// keys count.
constexpr uint16_t kKeyNullBits = kKeyNullAll | kKeyNullAny;

// Where each Extended Stat field ends: a reply must return that far.
constexpr int kExtentCountEnd = kExtentInfoExtentCount + 4;
// Each end is the field's offset plus its width: the presence byte at 0 ends at 1, the u16 form at
// 4 ends at 6.
constexpr int kSystemDataPresentEnd = kSystemDataPresent + 1;
constexpr int kSystemDataFormEnd = kSystemDataForm + 2;

// A reply of fewer than 4 bytes yields kReplyTooShort instead of a count read from bytes the call
// did not return.
int64_t ExtentCount(const unsigned char* reply, int returned) {
  if (returned < kExtentCountEnd) return kReplyTooShort;
  return ExtentInfoExtentCount(reply);
}

// Compares the presence byte only with zero, so any nonzero byte yields 1.
int64_t SystemData(const unsigned char* reply, int returned) {
  if (returned < kSystemDataPresentEnd) return kReplyTooShort;
  return SystemDataPresent(reply) != 0;
}

// Without system data there is no second form of it, whatever bytes 4 and 5
// hold: byte 0 alone answers then.
int64_t SystemDataSecondForm(const unsigned char* reply, int returned) {
  // The presence byte is checked before the form, so a 1-byte reply saying "no system data"
  // answers 0 instead of too short.
  if (returned < kSystemDataPresentEnd) return kReplyTooShort;
  if (SystemDataPresent(reply) == 0) return 0;
  // With data present the form must have come back too. For example, 3 bytes returned with byte 0
  // nonzero yields kReplyTooShort, and 6 bytes with form 16 yields 1.
  if (returned < kSystemDataFormEnd) return kReplyTooShort;
  return SystemDataForm(reply) == kSystemDataSecondForm;
}

// Two flag bits pick the threshold: 0x0040 gives 10, 0x0080 gives 20, both give 30, neither gives
// 5. For example, flags 0x2863 mask to 0x0040 and give 10.
int64_t FreeSpaceThreshold(uint32_t flags) {
  switch (flags & kFileFreeSpaceMask) {
    case 0x0040: return 10;
    case 0x0080: return 20;
    case 0x00C0: return 30;
    default: return 5;
  }
}

// Yields 1 or 0 so that yes/no rows get exactly the values their answer prints.
int64_t FileFlag(const unsigned char* fileStat, uint32_t bit) {
  return (FileStatFlags(fileStat) & bit) != 0;
}

// With several bits in the mask, any one of them set yields 1.
int64_t KeyFlag(const unsigned char* keySpec, uint16_t bits) {
  return (KeySpecFlags(keySpec) & bits) != 0;
}

// The bytes a value is derived from: the FileStat record, an Extended Stat
// reply or one KeySpec entry, as the row's source says.
using Bytes = const unsigned char*;

// Indents of the usage text's item lines: the segment flags stand further in.
constexpr int kUsageIndent = 4;
// Segment flag lines stand two blanks further in than the other item lines.
constexpr int kUsageFlagIndent = 6;

}  // namespace

// In the order of the options' numbers; the usage text lists them in the
// order of usagePlace.
const ReportItemRow kReportItems[kReportItemCount] = {
    {"/VE", "File Version", kFromFileStat, kNumber,
     [](Bytes fileStat, int) -> int64_t {
       // The version holds tens above the low 4 bits and units in them. For example, 0x0095 gives
       // 9 * 10 + 5 = 95.
       return (FileStatVersion(fileStat) >> 4) * 10 + (FileStatVersion(fileStat) & 15);
     },
     "File Version", 1, kUsageIndent},
    {"/PS", "Page Size", kFromFileStat, kNumber,
     [](Bytes fileStat, int) -> int64_t { return FileStatPageSize(fileStat); },
     "Page Size", 2, kUsageIndent},
    {"/PR", "Preallocate Flag", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFilePreallocation); },
     "Preallocation Flag", 3, kUsageIndent},
    {"/KO", "Key Only Flag", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileKeyOnly); },
     "Key Only Flag", 4, kUsageIndent},
    {"/EX", "Number of Extents", kFromExtentInfo, kNumber,
     ExtentCount, "Number of Extents", 5, kUsageIndent},
    {"/RC", "Record Count", kFromFileStat, kNumber,
     [](Bytes fileStat, int) -> int64_t { return FileStatRecordCount(fileStat); },
     "Record Count", 6, kUsageIndent},
    {"/RL", "Record Length", kFromFileStat, kNumber,
     [](Bytes fileStat, int) -> int64_t { return FileStatRecordLength(fileStat); },
     "Record Length", 7, kUsageIndent},
    {"/CR", "Compressed Records", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileCompressedRecords); },
     "Compressed Records Flag", 8, kUsageIndent},
    {"/CP", "Compressed Pages", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileCompressedPages); },
     "Compressed Pages Flag", 9, kUsageIndent},
    {"/VR", "Variable Records", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileVariableRecords); },
     "Variable Records Flag", 10, kUsageIndent},
    {"/SY", "System Data", kFromSystemData, kYesNo,
     SystemData, "System Data Flag", 16, kUsageIndent},
    {"/NK", "Number of Keys", kFromFileStat, kNumber,
     [](Bytes fileStat, int) -> int64_t { return FileStatKeyCount(fileStat); },
     "Number of Keys", 18, kUsageIndent},
    {"/NS", "Number of Segments", kFromSegments, kNumber,
     [](Bytes fileStat, int entriesHeld) -> int64_t {
       // Entry -1 matches no visited entry, so only the count comes back. entriesHeld keeps the
       // walk inside the entries this answer wrote.
       return WalkSegments(fileStat, entriesHeld, -1, nullptr);
     },
     "Number of Segments", 19, kUsageIndent},
    {"/SU", "Unique Key Flag", kFromKeySpec, kYesNo,
     [](Bytes keySpec, int) -> int64_t { return !KeyFlag(keySpec, kKeyDuplicates); },
     "Unique Key Flag", 30, kUsageFlagIndent},
    {"/SK", "Key Number", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t { return KeySpecKeyNumber(keySpec); },
     "Key Number", 20, kUsageIndent},
    {"/SS", "Segment Number", kFromKeySpec, kNumber,
     [](Bytes, int numberInKey) -> int64_t { return numberInKey; },
     "Segment Number", 21, kUsageIndent},
    {"/SP", "Position", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t { return KeySpecPosition(keySpec); },
     "Position", 22, kUsageIndent},
    {"/SL", "Length", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t { return KeySpecLength(keySpec); },
     "Length", 23, kUsageIndent},
    {"/ST", "Data Type", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t { return KeySpecDataType(keySpec); },
     "Data Type", 24, kUsageIndent},
    {"/SF", "Flags Value", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t { return KeySpecFlags(keySpec); },
     "Key Flags Value", 28, kUsageIndent},
    {"/SV", "Unique Values", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t { return KeySpecUniqueValues(keySpec); },
     "Unique Values", 25, kUsageIndent},
    {"/SN", "Null Byte", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t {
       // Without a null flag this yields -1, which no u8 null byte can equal, so "no null value"
       // stays distinct from byte 0.
       return KeyFlag(keySpec, kKeyNullBits) ? KeySpecNullValue(keySpec) : -1;
     },
     "Null Flag", 26, kUsageIndent},
    {"/SA", "ACS", kFromKeySpec, kNumber,
     [](Bytes keySpec, int) -> int64_t {
       // The collating sequence number counts only when the alternate sequence flag is set;
       // otherwise this yields -1, outside the u8 range.
       return KeyFlag(keySpec, kKeyAlternateSequence) ? KeySpecCollatingSequence(keySpec) : -1;
     },
     "ACS Number", 27, kUsageIndent},
    {"/SM", "Modifiable Key Flag", kFromKeySpec, kYesNo,
     [](Bytes keySpec, int) { return KeyFlag(keySpec, kKeyModifiable); },
     "Modifiable Key Flag", 29, kUsageFlagIndent},
    {"/BT", "Blank Truncation", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileBlankTruncation); },
     "Blank Truncation Flag", 11, kUsageIndent},
    {"/FT", "Free Space Threshold", kFromFileStat, kNumber,
     [](Bytes fileStat, int) { return FreeSpaceThreshold(FileStatFlags(fileStat)); },
     "Free Space Threshold", 12, kUsageIndent},
    {"/VS", "VAT Support", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileVatSupport); },
     "VAT Support Flag", 13, kUsageIndent},
    {"/UD", "Unused Duplicate Keys", kFromFileStat, kNumber,
     [](Bytes fileStat, int) -> int64_t { return FileStatUnusedDuplicates(fileStat); },
     "Unused Duplicate Keys", 14, kUsageIndent},
    {"/IB", "Index Balancing", kFromFileStat, kYesNo,
     [](Bytes fileStat, int) { return FileFlag(fileStat, kFileIndexBalancing); },
     "Index Balancing Flag", 15, kUsageIndent},
    {"/SR", "Repeating-Duplicatable Key Flag", kFromKeySpec, kYesNo,
     [](Bytes keySpec, int) { return KeyFlag(keySpec, kKeyRepeatingDuplicates); },
     "Repeating-Dup Flag", 31, kUsageFlagIndent},
    {"/SD", "Descending Key Flag", kFromKeySpec, kYesNo,
     [](Bytes keySpec, int) { return KeyFlag(keySpec, kKeyDescending); },
     "Descending Key Flag", 32, kUsageFlagIndent},
    // An alternate collating sequence decides the case handling itself.
    {"/SC", "Case Insensitive Key Flag", kFromKeySpec, kYesNo,
     [](Bytes keySpec, int) -> int64_t {
       // For example, flags 0x0400 yield 1, while 0x0420 yield 0 because the alternate sequence
       // bit overrides case insensitivity.
       return !KeyFlag(keySpec, kKeyAlternateSequence) && KeyFlag(keySpec, kKeyCaseInsensitive);
     },
     "Case Key Flag", 33, kUsageFlagIndent},
    {"/S0", "Null Key Flag", kFromKeySpec, kYesNo,
     [](Bytes keySpec, int) { return KeyFlag(keySpec, kKeyNullBits); },
     "Null Key Flag", 34, kUsageFlagIndent},
    {"/S2", "SysData2", kFromSystemData, kYesNo,
     SystemDataSecondForm, "SysData2 Flag", 17, kUsageIndent},
};

// Item 1 is kReportItems[0] and 34 is kReportItems[33]. 0 and every number outside that range
// yield null, so callers must check before dereferencing.
const ReportItemRow* ItemRow(int item) {
  if (item < 1 || item > kReportItemCount) return nullptr;
  return &kReportItems[item - 1];
}

// Scans rows in table order and returns index + 1 of the first whose option matches. strncmp stops
// at the end of a shorter text, so "/P" matches nothing, while "/PSX" matches /PS on its first
// three characters.
int ItemForOption(const char* text) {
  for (const ReportItemRow& row : kReportItems)
    if (std::strncmp(text, row.option, 3) == 0) return static_cast<int>(&row - kReportItems) + 1;
  return 0;
}

// Only KeySpec rows count; /NS reads the segment walk over every key, so it takes no segment
// number. Unknown numbers yield false.
bool ItemIsPerSegment(int item) {
  const ReportItemRow* row = ItemRow(item);
  return row != nullptr && row->source == kFromKeySpec;
}
