// A fixture: the text description of one Btrieve file, parsed at Open.
// The format is described in README.md beside this file.
#ifndef STANDIN_FIXTURE_H
#define STANDIN_FIXTURE_H

#include <stddef.h>
#include <stdint.h>

enum {
  kMaxSegments = 4096,
  kMaxOwnerLength = 255,
  kMaxEngineVersions = 3
};

// Header fields: every one optional, default 0, kept as written (64 bits)
// and cut to the width of each reply field when a reply is built.
enum HeaderField {
  kRecordLength,
  kPageSize,
  kFileFlags,
  kRecordCount,
  kFileVersion,
  kUnusedDuplicates,
  kReservedByte,
  kUnusedPages,
  kKeyCount,
  kExtents,
  kSystemData,
  kSystemDataForm,
  kHeaderFieldCount
};

// Calls whose answer a fixture may override, by name.
enum CallName {
  kCallOpen,
  kCallClose,
  kCallStat,
  kCallStatEx,
  kCallVersion,
  kCallReset,
  kCallExtStat1,
  kCallExtStat2,
  kCallNameCount
};

struct Override {
  uint8_t has_status;
  uint8_t has_length;
  int32_t status;   // answered instead of the call's own status
  uint32_t length;  // returned data length
};

// Segment values are kept at the widest width any reply gives them, so the
// cut to that width happens here, once, at parse time.
struct Segment {
  int64_t unique_values;
  uint16_t key_number;
  uint16_t position;
  uint16_t length;
  uint16_t key_flags;
  uint16_t extended_type;
  uint8_t null_value;
  uint8_t acs_number;
};

struct EngineVersion {
  uint16_t version;
  uint16_t revision;
  uint8_t platform;
};

struct Fixture {
  int64_t header[kHeaderFieldCount];
  uint8_t has_owner;
  uint32_t owner_length;
  uint8_t owner[kMaxOwnerLength];
  uint32_t version_count;
  EngineVersion versions[kMaxEngineVersions];
  Override overrides[kCallNameCount];
  uint32_t segment_count;
  Segment segments[kMaxSegments];  // last: only segment_count are set
};

enum FixtureLoad {
  kFixtureLoaded,
  kFixtureUnreadable,  // does not exist or cannot be read
  kFixtureMalformed    // a line does not parse; reason printed on stderr
};

// Reads and parses the fixture at path into *out. On kFixtureMalformed one
// line "standin: PATH:LINE: REASON" has been written to stderr.
FixtureLoad fixture_load(const char* path, Fixture* out);

// Parses fixture text held in memory, size bytes (no terminating zero or
// final newline needed), exactly as fixture_load parses a file's contents;
// name stands for the path in the message. Loaded or malformed, never
// unreadable. Lets tests and the fuzzer parse without writing files.
FixtureLoad fixture_parse(const char* name, const char* text, size_t size, Fixture* out);

#endif
