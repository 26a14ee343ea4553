/*
 * Builds the two Extended Stat requests, bounds how many KeySpec entries a Stat reply wrote,
 * rewrites a classic reply into the FileStat layout and walks FileStat's entries key by key. The
 * counts from the EntriesHeld functions and from ConvertLegacyStat cap the conversion and the
 * walk, so neither reads entries the answer left unwritten.
 */
#include "stat/layout.h"

// Writes only the 20 request bytes: the first extent is 0, the limit is 100 and the reserved word
// is 0. The 4096 bytes after them are left as they are, for the reply.
void FillExtentInfoRequest(unsigned char* request) {
  EncodeFixed32(request + kExtendedStatSignatureAt, kExtendedStatSignature);
  EncodeFixed32(request + kExtendedStatSubfunction, 1);
  EncodeFixed32(request + kExtentInfoFirstExtent, 0);
  EncodeFixed32(request + kExtentInfoExtentLimit, kExtentInfoMaxExtents);
  EncodeFixed32(request + kExtentInfoReserved, 0);
}

// Only the signature and subfunction are written; the request is 8 bytes.
void FillSystemDataRequest(unsigned char* request) {
  EncodeFixed32(request + kExtendedStatSignatureAt, kExtendedStatSignature);
  EncodeFixed32(request + kExtendedStatSubfunction, 2);
}

namespace {

// Narrow fields are widened. Unique values are sign-extended, so 0x80000000 becomes
// 0xFFFFFFFF80000000, and the u8 data type and key number become u16. KeySpec bytes 6–7, 19 and 23
// are not written and keep their contents.
void ConvertLegacyKeySpec(const unsigned char* legacy, unsigned char* keySpec) {
  EncodeFixed16(keySpec + kKeySpecPosition, DecodeFixed16(legacy + kLegacyKeyPosition));
  EncodeFixed16(keySpec + kKeySpecLength, DecodeFixed16(legacy + kLegacyKeyLength));
  EncodeFixed16(keySpec + kKeySpecFlags, DecodeFixed16(legacy + kLegacyKeyFlags));
  int64_t uniqueValues = AsSigned32(DecodeFixed32(legacy + kLegacyKeyUniqueValues));
  EncodeFixed64(keySpec + kKeySpecUniqueValues, static_cast<uint64_t>(uniqueValues));
  EncodeFixed16(keySpec + kKeySpecDataType, DecodeFixed8(legacy + kLegacyKeyDataType));
  EncodeFixed8(keySpec + kKeySpecNullValue, DecodeFixed8(legacy + kLegacyKeyNullValue));
  EncodeFixed16(keySpec + kKeySpecKeyNumber, DecodeFixed8(legacy + kLegacyKeyKeyNumber));
  EncodeFixed8(keySpec + kKeySpecCollatingSequence,
               DecodeFixed8(legacy + kLegacyKeyCollatingSequence));
}

}  // namespace

namespace {

// A reply shorter than the header, including a negative length, holds no entries. For example, 56
// bytes give (56 - 32) / 24 = 1 FileStat entry; the limit caps any length at the buffer's whole
// entries.
int EntriesHeld(int returned, int header, int entrySize, int limit) {
  if (returned < header) return 0;
  int entries = (returned - header) / entrySize;
  return entries < limit ? entries : limit;
}

}  // namespace

int FileStatEntriesHeld(int returned) {
  return EntriesHeld(returned, kFileStatHeaderSize, kKeySpecSize, kFileStatMaxKeySpecs);
}

int LegacyEntriesHeld(int returned) {
  return EntriesHeld(returned, kLegacyHeaderSize, kLegacyKeySpecSize, kLegacyMaxKeySpecs);
}

// The 32-bit record count is sign-extended to 64 bits, and the u8 key count and version become
// u16. Only the low 16 flag bits are written, so header bytes 6–7 keep their contents.
int ConvertLegacyStat(const unsigned char* legacy, int legacyEntries, unsigned char* fileStat) {
  EncodeFixed16(fileStat + kFileStatRecordLength, DecodeFixed16(legacy + kLegacyRecordLength));
  EncodeFixed16(fileStat + kFileStatPageSize, DecodeFixed16(legacy + kLegacyPageSize));
  EncodeFixed8(fileStat + kFileStatUnusedDuplicates,
               DecodeFixed8(legacy + kLegacyUnusedDuplicates));
  EncodeFixed8(fileStat + kFileStatReservedByte, DecodeFixed8(legacy + kLegacyReservedByte));
  EncodeFixed16(fileStat + kFileStatUnusedPages, DecodeFixed16(legacy + kLegacyUnusedPages));
  // Only the low 16 bits of the flags exist in the classic reply.
  EncodeFixed16(fileStat + kFileStatFlags, DecodeFixed16(legacy + kLegacyFlags));
  int64_t recordCount = AsSigned32(DecodeFixed32(legacy + kLegacyRecordCount));
  EncodeFixed64(fileStat + kFileStatRecordCount, static_cast<uint64_t>(recordCount));
  uint8_t keyCount = DecodeFixed8(legacy + kLegacyKeyCount);
  EncodeFixed16(fileStat + kFileStatKeyCount, keyCount);
  EncodeFixed16(fileStat + kFileStatVersion, DecodeFixed8(legacy + kLegacyVersion));

  int keysCompleted = 0;
  int converted = 0;
  // Stops when every key is complete or the reply's entries run out. An entry without
  // kKeySegmented ends its key. For example, with 2 keys and flags 0x12, 0x01, 0x228, three
  // entries are converted.
  for (; keysCompleted < keyCount && converted < legacyEntries; ++converted) {
    // The index is widened before multiplying, so index times entry size is computed in pointer
    // width.
    const ptrdiff_t index = converted;
    const unsigned char* entry = legacy + kLegacyKeySpecs + index * kLegacyKeySpecSize;
    ConvertLegacyKeySpec(entry, fileStat + kFileStatKeySpecs + index * kKeySpecSize);
    if ((DecodeFixed16(entry + kLegacyKeyFlags) & kKeySegmented) == 0) ++keysCompleted;
  }
  return converted;
}

// Uses the same stopping rule as the conversion. segmentInKey restarts at 1 after each key ends,
// so with 2 keys and flags 0x10, 0x00, 0x10, 0x00 the numbers are 1, 2, 1, 2 and the result is 4.
// An entry of -1, or one at or beyond the last visited, never sets *numberInKey.
int WalkSegments(const unsigned char* fileStat, int entriesHeld, int32_t entry, int* numberInKey) {
  int keyCount = FileStatKeyCount(fileStat);
  int keysCompleted = 0;
  int visited = 0;
  int segmentInKey = 1;
  while (keysCompleted < keyCount && visited < entriesHeld) {
    if (visited == entry && numberInKey != nullptr) *numberInKey = segmentInKey;
    if (KeySpecFlags(FileStatKeySpec(fileStat, visited)) & kKeySegmented) {
      ++segmentInKey;
    } else {
      segmentInKey = 1;
      ++keysCompleted;
    }
    ++visited;
  }
  return visited;
}
