// The replies the stand-in builds from a fixture, byte by byte.
#ifndef STANDIN_REPLY_H
#define STANDIN_REPLY_H

#include <stdint.h>

#include "fixture.h"

enum {
  kClassicHeaderSize = 16,
  kClassicSegmentSize = 16,
  kExtendedHeaderSize = 32,
  kExtendedSegmentSize = 24,
  kVersionRecordSize = 5,
  kExtentsReplySize = 4,
  kSystemDataReplySize = 8,
  kMaxReplySize = kExtendedHeaderSize + kExtendedSegmentSize * kMaxSegments
};

// Each writes the whole reply into out (at least kMaxReplySize bytes) and
// returns its size.
uint32_t reply_classic_stat(const Fixture* f, unsigned char* out);
uint32_t reply_extended_stat(const Fixture* f, unsigned char* out);
uint32_t reply_version(const Fixture* f, unsigned char* out);  // f may be null
uint32_t reply_extents(const Fixture* f, unsigned char* out);
uint32_t reply_system_data(const Fixture* f, unsigned char* out);

#endif
