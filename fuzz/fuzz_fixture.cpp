// Fuzz target: the stand-in engine's fixture parser, over arbitrary text,
// and the replies it builds from whatever parses. Built from the stand-in's
// own sources; shares nothing with the tool.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fixture.h"
#include "reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the stand-in keeps them: one large Fixture, one reply buffer.
  static Fixture fixture;
  static unsigned char reply[kMaxReplySize];

  // A private copy of exactly the input's size: a read past the text's end
  // is reported (the parser is given no terminating zero).
  char* text = static_cast<char*>(malloc(size == 0 ? 1 : size));
  if (size > 0) memcpy(text, data, size);
  const FixtureLoad result = fixture_parse("fuzz.dat", text, size, &fixture);
  free(text);
  if (result == kFixtureUnreadable) __builtin_trap();  // memory is always readable
  if (result != kFixtureLoaded) return 0;

  if (fixture.segment_count > kMaxSegments || fixture.version_count > kMaxEngineVersions ||
      fixture.owner_length > kMaxOwnerLength)
    __builtin_trap();
  const uint32_t classic = reply_classic_stat(&fixture, reply);
  const uint32_t extended = reply_extended_stat(&fixture, reply);
  const uint32_t version = reply_version(&fixture, reply);
  const uint32_t extents = reply_extents(&fixture, reply);
  const uint32_t systemData = reply_system_data(&fixture, reply);
  if (classic != kClassicHeaderSize + kClassicSegmentSize * fixture.segment_count ||
      extended != kExtendedHeaderSize + kExtendedSegmentSize * fixture.segment_count ||
      extended > kMaxReplySize || version != kVersionRecordSize * fixture.version_count ||
      extents != kExtentsReplySize || systemData != kSystemDataReplySize)
    __builtin_trap();
  return 0;
}
