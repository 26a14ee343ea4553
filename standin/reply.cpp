#include "reply.h"

#include <string.h>

#include "le.h"

namespace {

// Classic Stat reply (standard entry): 16-byte header, 16 bytes per segment.
namespace classic {
enum HeaderOffset {
  kRecordLength = 0,       // u16
  kPageSize = 2,           // u16
  kKeyCount = 4,           // u8
  kFileVersion = 5,        // u8
  kRecordCount = 6,        // u32, low bits of the signed count
  kFileFlags = 10,         // u16, low bits
  kUnusedDuplicates = 12,  // u8
  kReservedByte = 13,      // u8
  kUnusedPages = 14        // u16
};
enum SegmentOffset {
  kPosition = 0,      // u16
  kLength = 2,        // u16
  kKeyFlags = 4,      // u16
  kUniqueValues = 6,  // u32, low bits
  kExtendedType = 10, // u8
  kNullValue = 11,    // u8
  // 12..13 zero
  kKeyNumber = 14,    // u8
  kAcsNumber = 15     // u8
};
}  // namespace classic

// Extended Stat reply (extended entry): 32-byte header, 24 bytes per segment.
namespace extended {
enum HeaderOffset {
  kRecordLength = 0,       // u16
  kPageSize = 2,           // u16
  kFileFlags = 4,          // u32
  kRecordCount = 8,        // s64
  kKeyCount = 16,          // u16
  kFileVersion = 18,       // u16
  kUnusedDuplicates = 20,  // u8
  kReservedByte = 21,      // u8
  kUnusedPages = 22        // u16
  // 24..31 zero
};
enum SegmentOffset {
  kPosition = 0,       // u16
  kLength = 2,         // u16
  kKeyFlags = 4,       // u16
  // 6..7 zero
  kUniqueValues = 8,   // s64
  kExtendedType = 16,  // u16
  kNullValue = 18,     // u8
  // 19 zero
  kKeyNumber = 20,     // u16
  kAcsNumber = 22      // u8
  // 23 zero
};
}  // namespace extended

uint64_t field(const Fixture* f, HeaderField which) {
  return bits_of(f->header[which]);
}

}  // namespace

uint32_t reply_classic_stat(const Fixture* f, unsigned char* out) {
  const uint32_t size = kClassicHeaderSize + kClassicSegmentSize * f->segment_count;
  memset(out, 0, size);
  put_u16(out, classic::kRecordLength, field(f, kRecordLength));
  put_u16(out, classic::kPageSize, field(f, kPageSize));
  put_u8(out, classic::kKeyCount, field(f, kKeyCount));
  put_u8(out, classic::kFileVersion, field(f, kFileVersion));
  put_u32(out, classic::kRecordCount, field(f, kRecordCount));
  put_u16(out, classic::kFileFlags, field(f, kFileFlags));
  put_u8(out, classic::kUnusedDuplicates, field(f, kUnusedDuplicates));
  put_u8(out, classic::kReservedByte, field(f, kReservedByte));
  put_u16(out, classic::kUnusedPages, field(f, kUnusedPages));
  for (uint32_t i = 0; i < f->segment_count; ++i) {
    const Segment* s = &f->segments[i];
    unsigned char* e = out + kClassicHeaderSize + kClassicSegmentSize * i;
    put_u16(e, classic::kPosition, s->position);
    put_u16(e, classic::kLength, s->length);
    put_u16(e, classic::kKeyFlags, s->key_flags);
    put_u32(e, classic::kUniqueValues, bits_of(s->unique_values));
    put_u8(e, classic::kExtendedType, s->extended_type);
    put_u8(e, classic::kNullValue, s->null_value);
    put_u8(e, classic::kKeyNumber, s->key_number);
    put_u8(e, classic::kAcsNumber, s->acs_number);
  }
  return size;
}

uint32_t reply_extended_stat(const Fixture* f, unsigned char* out) {
  const uint32_t size = kExtendedHeaderSize + kExtendedSegmentSize * f->segment_count;
  memset(out, 0, size);
  put_u16(out, extended::kRecordLength, field(f, kRecordLength));
  put_u16(out, extended::kPageSize, field(f, kPageSize));
  put_u32(out, extended::kFileFlags, field(f, kFileFlags));
  put_u64(out, extended::kRecordCount, field(f, kRecordCount));
  put_u16(out, extended::kKeyCount, field(f, kKeyCount));
  put_u16(out, extended::kFileVersion, field(f, kFileVersion));
  put_u8(out, extended::kUnusedDuplicates, field(f, kUnusedDuplicates));
  put_u8(out, extended::kReservedByte, field(f, kReservedByte));
  put_u16(out, extended::kUnusedPages, field(f, kUnusedPages));
  for (uint32_t i = 0; i < f->segment_count; ++i) {
    const Segment* s = &f->segments[i];
    unsigned char* e = out + kExtendedHeaderSize + kExtendedSegmentSize * i;
    put_u16(e, extended::kPosition, s->position);
    put_u16(e, extended::kLength, s->length);
    put_u16(e, extended::kKeyFlags, s->key_flags);
    put_u64(e, extended::kUniqueValues, bits_of(s->unique_values));
    put_u16(e, extended::kExtendedType, s->extended_type);
    put_u8(e, extended::kNullValue, s->null_value);
    put_u16(e, extended::kKeyNumber, s->key_number);
    put_u8(e, extended::kAcsNumber, s->acs_number);
  }
  return size;
}

// One record per engine-version line: u16 version, u16 revision, u8 letter.
uint32_t reply_version(const Fixture* f, unsigned char* out) {
  enum { kVersion = 0, kRevision = 2, kPlatform = 4 };
  if (f == nullptr) return 0;
  for (uint32_t i = 0; i < f->version_count; ++i) {
    unsigned char* r = out + kVersionRecordSize * i;
    put_u16(r, kVersion, f->versions[i].version);
    put_u16(r, kRevision, f->versions[i].revision);
    put_u8(r, kPlatform, f->versions[i].platform);
  }
  return kVersionRecordSize * f->version_count;
}

// Extended Stat subfunction 1: the number of extents, signed 32.
uint32_t reply_extents(const Fixture* f, unsigned char* out) {
  put_u32(out, 0, field(f, kExtents));
  return kExtentsReplySize;
}

// Extended Stat subfunction 2: flag byte, three zeros, u16 form, two zeros.
uint32_t reply_system_data(const Fixture* f, unsigned char* out) {
  enum { kFlag = 0, kForm = 4 };
  memset(out, 0, kSystemDataReplySize);
  put_u8(out, kFlag, field(f, kSystemData));
  put_u16(out, kForm, field(f, kSystemDataForm));
  return kSystemDataReplySize;
}
