// The engine's statistics replies, read at named offsets.
//
// FileStat is the extended Stat reply (through BTRVEX): a 32-byte header then
// one 24-byte KeySpec per key segment, all keys in order. LegacyStat is the
// classic Stat reply: a 16-byte header then one 16-byte entry per segment.
// Every report reads FileStat; a classic reply is rewritten into it first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stat/coding.h"

// --- FileStat -------------------------------------------------------------
// 36612 bytes: what the tool offers the extended Stat, room for the header and
// 1524 whole entries (4 bytes spare).
constexpr int kFileStatSize = 36612;
constexpr int kFileStatRecordLength = 0;    // u16
constexpr int kFileStatPageSize = 2;        // u16
constexpr int kFileStatFlags = 4;           // u32
constexpr int kFileStatRecordCount = 8;     // s64
constexpr int kFileStatKeyCount = 16;       // u16
constexpr int kFileStatVersion = 18;        // u16: tens above the low 4 bits, units in them
constexpr int kFileStatUnusedDuplicates = 20;  // u8
constexpr int kFileStatReservedByte = 21;   // u8, not read
constexpr int kFileStatUnusedPages = 22;    // u16, not read
constexpr int kFileStatHeaderSize = 32;     // an answer shorter than this is no answer
constexpr int kFileStatKeySpecs = kFileStatHeaderSize;
constexpr int kKeySpecSize = 24;
constexpr int kFileStatMaxKeySpecs = (kFileStatSize - kFileStatKeySpecs) / kKeySpecSize;

// KeySpec, at kFileStatKeySpecs + index * kKeySpecSize.
constexpr int kKeySpecPosition = 0;         // u16
constexpr int kKeySpecLength = 2;           // u16
constexpr int kKeySpecFlags = 4;            // u16
constexpr int kKeySpecUniqueValues = 8;     // s64
constexpr int kKeySpecDataType = 16;        // u16, extended data type
constexpr int kKeySpecNullValue = 18;       // u8
constexpr int kKeySpecKeyNumber = 20;       // u16
constexpr int kKeySpecCollatingSequence = 22;  // u8

// File flags.
constexpr uint32_t kFileVariableRecords = 0x0001;
constexpr uint32_t kFileBlankTruncation = 0x0002;
constexpr uint32_t kFilePreallocation = 0x0004;
constexpr uint32_t kFileCompressedRecords = 0x0008;
constexpr uint32_t kFileKeyOnly = 0x0010;
constexpr uint32_t kFileIndexBalancing = 0x0020;
constexpr uint32_t kFileFreeSpaceMask = 0x00C0;
constexpr uint32_t kFileVatSupport = 0x0800;
constexpr uint32_t kFileCompressedPages = 0x2000;

// Key flags.
constexpr uint16_t kKeyDuplicates = 0x0001;
constexpr uint16_t kKeyModifiable = 0x0002;
constexpr uint16_t kKeyNullAll = 0x0008;
constexpr uint16_t kKeySegmented = 0x0010;  // another segment of this key follows
constexpr uint16_t kKeyAlternateSequence = 0x0020;
constexpr uint16_t kKeyDescending = 0x0040;
constexpr uint16_t kKeyRepeatingDuplicates = 0x0080;
constexpr uint16_t kKeyNullAny = 0x0200;
constexpr uint16_t kKeyCaseInsensitive = 0x0400;

// The FileStat header's fields.
// REQUIRES: s holds the kFileStatHeaderSize bytes of the header, written by
// this run's answer.
inline uint16_t FileStatRecordLength(const unsigned char* s) {
  return DecodeFixed16(s + kFileStatRecordLength);
}
inline uint16_t FileStatPageSize(const unsigned char* s) {
  return DecodeFixed16(s + kFileStatPageSize);
}
inline uint32_t FileStatFlags(const unsigned char* s) { return DecodeFixed32(s + kFileStatFlags); }
inline int64_t FileStatRecordCount(const unsigned char* s) {
  return AsSigned64(DecodeFixed64(s + kFileStatRecordCount));
}
inline uint16_t FileStatKeyCount(const unsigned char* s) {
  return DecodeFixed16(s + kFileStatKeyCount);
}
inline uint16_t FileStatVersion(const unsigned char* s) {
  return DecodeFixed16(s + kFileStatVersion);
}
inline uint8_t FileStatUnusedDuplicates(const unsigned char* s) {
  return DecodeFixed8(s + kFileStatUnusedDuplicates);
}
// Offsets are computed in the pointer's own type: an index times an entry
// size in int could overflow before it is widened.
// REQUIRES: 0 <= index < kFileStatMaxKeySpecs.
inline const unsigned char* FileStatKeySpec(const unsigned char* s, int index) {
  return s + kFileStatKeySpecs + static_cast<ptrdiff_t>(index) * kKeySpecSize;
}

// One KeySpec entry's fields.
// REQUIRES: k is an entry FileStatKeySpec gave, kKeySpecSize bytes.
inline uint16_t KeySpecPosition(const unsigned char* k) {
  return DecodeFixed16(k + kKeySpecPosition);
}
inline uint16_t KeySpecLength(const unsigned char* k) { return DecodeFixed16(k + kKeySpecLength); }
inline uint16_t KeySpecFlags(const unsigned char* k) { return DecodeFixed16(k + kKeySpecFlags); }
inline int64_t KeySpecUniqueValues(const unsigned char* k) {
  return AsSigned64(DecodeFixed64(k + kKeySpecUniqueValues));
}
inline uint16_t KeySpecDataType(const unsigned char* k) {
  return DecodeFixed16(k + kKeySpecDataType);
}
inline uint8_t KeySpecNullValue(const unsigned char* k) {
  return DecodeFixed8(k + kKeySpecNullValue);
}
inline uint16_t KeySpecKeyNumber(const unsigned char* k) {
  return DecodeFixed16(k + kKeySpecKeyNumber);
}
inline uint8_t KeySpecCollatingSequence(const unsigned char* k) {
  return DecodeFixed8(k + kKeySpecCollatingSequence);
}

// --- LegacyStat -------------------------------------------------------------
// 7001 bytes: what the tool offers the classic Stat, room for the header and
// 436 whole entries (9 bytes spare).
constexpr int kLegacyStatSize = 7001;
constexpr int kLegacyRecordLength = 0;      // u16
constexpr int kLegacyPageSize = 2;          // u16
constexpr int kLegacyKeyCount = 4;          // u8
constexpr int kLegacyVersion = 5;           // u8
constexpr int kLegacyRecordCount = 6;       // 32 bits, signed
constexpr int kLegacyFlags = 10;            // u16
constexpr int kLegacyUnusedDuplicates = 12; // u8
constexpr int kLegacyReservedByte = 13;     // u8, carried over as is
constexpr int kLegacyUnusedPages = 14;      // u16, carried over as is
constexpr int kLegacyHeaderSize = 16;       // an answer shorter than this is no answer
constexpr int kLegacyKeySpecs = kLegacyHeaderSize;
constexpr int kLegacyKeySpecSize = 16;
constexpr int kLegacyMaxKeySpecs = (kLegacyStatSize - kLegacyKeySpecs) / kLegacyKeySpecSize;

// LegacyKeySpec, at kLegacyKeySpecs + index * kLegacyKeySpecSize.
constexpr int kLegacyKeyPosition = 0;       // u16
constexpr int kLegacyKeyLength = 2;         // u16
constexpr int kLegacyKeyFlags = 4;          // u16
constexpr int kLegacyKeyUniqueValues = 6;   // 32 bits, signed
constexpr int kLegacyKeyDataType = 10;      // u8
constexpr int kLegacyKeyNullValue = 11;     // u8
constexpr int kLegacyKeyKeyNumber = 14;     // u8
constexpr int kLegacyKeyCollatingSequence = 15;  // u8

// --- Extended Stat ("ExSt") requests and replies ----------------------------
// Each request is written into the buffer the reply comes back in. The
// subfunction 1 buffer is 4116 bytes: its 20-byte request and 4096 bytes more
// for the extent list an engine may return with the count; the tool reads
// only the count.
constexpr uint32_t kExtendedStatSignature = 0x74537845;  // "ExSt"
constexpr int kExtentInfoRequestSize = 4116;
constexpr int kSystemDataRequestSize = 8;
constexpr int kExtendedStatSignatureAt = 0;   // u32
constexpr int kExtendedStatSubfunction = 4;   // u32
constexpr int kExtentInfoFirstExtent = 8;     // u32, request
constexpr int kExtentInfoExtentLimit = 12;    // u32, request
constexpr int kExtentInfoReserved = 16;       // u32, request
constexpr uint32_t kExtentInfoMaxExtents = 100;
constexpr int kExtentInfoExtentCount = 0;     // s32, reply
constexpr int kSystemDataPresent = 0;         // u8, reply
constexpr int kSystemDataForm = 4;            // u16, reply
constexpr uint16_t kSystemDataSecondForm = 16;

// The Extended Stat replies' fields.
// REQUIRES: reply holds the bytes up to the field's end, returned by a call
// that answered status 0.
inline int32_t ExtentInfoExtentCount(const unsigned char* reply) {
  return AsSigned32(DecodeFixed32(reply + kExtentInfoExtentCount));
}
inline uint8_t SystemDataPresent(const unsigned char* reply) {
  return DecodeFixed8(reply + kSystemDataPresent);
}
inline uint16_t SystemDataForm(const unsigned char* reply) {
  return DecodeFixed16(reply + kSystemDataForm);
}

// Writes the subfunction 1 (extent information) request into its buffer.
// REQUIRES: request holds kExtentInfoRequestSize bytes.
void FillExtentInfoRequest(unsigned char* request);

// Writes the subfunction 2 (system data) request into its buffer.
// REQUIRES: request holds kSystemDataRequestSize bytes.
void FillSystemDataRequest(unsigned char* request);

// How many whole KeySpec entries a Stat reply of `returned` bytes holds:
// entries beyond it were never written by this answer.
int FileStatEntriesHeld(int returned);
int LegacyEntriesHeld(int returned);

// Rewrites a classic Stat reply into FileStat form and returns the number of
// entries converted: until the keys are complete, but never beyond the
// `legacyEntries` the reply holds. Bytes of fileStat it does not write keep
// their contents.
// REQUIRES: legacy holds kLegacyStatSize bytes, its header written by this
// run's answer; fileStat kFileStatSize; legacyEntries <= kLegacyMaxKeySpecs.
int ConvertLegacyStat(const unsigned char* legacy, int legacyEntries, unsigned char* fileStat);

// Walks the KeySpec entries of fileStat and returns the number of segments:
// the entries visited until the number of keys is complete, and never more
// than the `entriesHeld` this run's answer wrote. When entry lies among them,
// *numberInKey is set to its segment number within its key, counted from 1.
// REQUIRES: fileStat holds kFileStatSize bytes; entriesHeld <= kFileStatMaxKeySpecs.
int WalkSegments(const unsigned char* fileStat, int entriesHeld, int32_t entry, int* numberInKey);
