// Reads a fixture: line-based text, '#' comments, blank-separated words.
#include "fixture.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

namespace {

// Order must match HeaderField: parse_line uses the index find_name returns both as the slot in
// Fixture::header and as the bit in Parser::header_given.
const char* const kHeaderNames[kHeaderFieldCount] = {
    "record-length",     // kRecordLength
    "page-size",         // kPageSize
    "flags",             // kFileFlags
    "records",           // kRecordCount
    "file-version",      // kFileVersion
    "unused-duplicates", // kUnusedDuplicates
    "reserved-byte",     // kReservedByte
    "unused-pages",      // kUnusedPages
    "keys",              // kKeyCount
    "extents",           // kExtents
    "system-data",       // kSystemData
    "system-data-form",  // kSystemDataForm
};

// Order must match CallName: the index found here picks the entry in Fixture::overrides and in the
// parser's status_given and length_given.
const char* const kCallNames[kCallNameCount] = {
    "open",      // kCallOpen
    "close",     // kCallClose
    "stat",      // kCallStat
    "stat-ex",   // kCallStatEx
    "version",   // kCallVersion
    "reset",     // kCallReset
    "extstat-1", // kCallExtStat1
    "extstat-2", // kCallExtStat2
};

// Each value indexes parse_segment's values array and picks a bit in its given mask, so the order
// must match kSegmentNames.
enum SegmentField {
  kSegKey,
  kSegPosition,
  kSegLength,
  kSegFlags,
  kSegUnique,
  kSegType,
  kSegNull,
  kSegAcs,
  kSegmentFieldCount
};

const char* const kSegmentNames[kSegmentFieldCount] = {
    "key", "position", "length", "flags", "unique", "type", "null", "acs",
};

// When no keys line is given, each segment without this flag ends a key. Segments with flags 0x10,
// 0 and 0 therefore count as 2 keys.
const uint16_t kSegmentContinues = 0x0010;  // key flag: another segment follows

enum { kMaxLine = 1024, kMaxWords = 16 };

// The three given fields exist only to refuse a header field or override given twice. line counts
// lines read, for the messages.
struct Parser {
  const char* path;
  unsigned line;
  Fixture* fixture;
  uint32_t header_given;  // one bit per HeaderField
  uint8_t status_given[kCallNameCount];
  uint8_t length_given[kCallNameCount];
};

void fail(const Parser* p, const char* reason) {
  fprintf(stderr, "standin: %s:%u: %s\n", p->path, p->line, reason);
}

// Prints: REASON "WORD"AFTER
void fail_word(const Parser* p, const char* reason, const char* word,
               const char* after) {
  fprintf(stderr, "standin: %s:%u: %s \"%s\"%s\n", p->path, p->line, reason,
          word, after);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal or 0x hexadecimal, optionally preceded by '-'. Decimal must fit
// in a signed 64-bit value; hexadecimal gives up to 64 bits as they are.
bool parse_number(const char* s, int64_t* out) {
  bool negative = false;
  if (*s == '-') {
    negative = true;
    ++s;
  }
  uint64_t value = 0;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
    // A bare "0x" has no digits and is refused.
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s) {
      int d = hex_digit(*s);
      // A value with any of its top four bits set would lose them on the next shift. So at most 16
      // significant digits pass, with leading zeros free.
      if (d < 0 || (value >> 60) != 0) return false;
      value = (value << 4) | static_cast<uint64_t>(d);
    }
  } else {
    // An empty word or a lone '-' is refused.
    if (*s == '\0') return false;
    // The negative limit is one larger, so "-9223372036854775808" parses.
    const uint64_t limit = negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
    for (; *s != '\0'; ++s) {
      if (*s < '0' || *s > '9') return false;
      uint64_t d = static_cast<uint64_t>(*s - '0');
      // value * 10 + d stays within limit exactly when value <= (limit - d) / 10. With limit
      // 9223372036854775807, value 922337203685477580 passes for d = 7 and fails for d = 8.
      if (value > (limit - d) / 10) return false;
      value = value * 10 + d;
    }
  }
  if (negative) value = 0 - value;
  *out = static_cast<int64_t>(value);
  return true;
}

// Unsigned decimal digits only, at most 65535 (engine-version parts).
bool parse_u16_decimal(const char* begin, const char* end, uint16_t* out) {
  // Reads [begin, end). Checking after each digit keeps value at most 655359, so the multiply
  // never overflows.
  if (begin == end) return false;
  uint32_t value = 0;
  for (const char* s = begin; s != end; ++s) {
    if (*s < '0' || *s > '9') return false;
    value = value * 10 + static_cast<uint32_t>(*s - '0');
    if (value > 0xFFFF) return false;
  }
  *out = static_cast<uint16_t>(value);
  return true;
}

int find_name(const char* const* names, int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (strcmp(names[i], name) == 0) return i;
  return -1;
}

// Cuts a comment off and splits the rest at blanks. Returns the number of
// words, or -1 when there are more than max.
int split_words(char* line, char** words, int max) {
  // A '#' cuts the rest of the line even inside a word. That also holds for an owner value.
  char* hash = strchr(line, '#');
  if (hash != nullptr) *hash = '\0';
  int count = 0;
  char* s = line;
  for (;;) {
    while (is_blank(*s)) ++s;
    if (*s == '\0') return count;
    // Reached only when another word starts, so exactly max words still succeed.
    if (count == max) return -1;
    words[count++] = s;
    while (*s != '\0' && !is_blank(*s)) ++s;
    if (*s == '\0') return count;
    *s++ = '\0';
  }
}

bool parse_header(Parser* p, int field, char** words, int count) {
  // The field name and exactly one value are required.
  if (count != 2) {
    fail_word(p, "field", words[0], " takes one value");
    return false;
  }
  const uint32_t bit = uint32_t{1} << field;
  if ((p->header_given & bit) != 0) {
    fail_word(p, "field", words[0], " given twice");
    return false;
  }
  if (!parse_number(words[1], &p->fixture->header[field])) {
    fail_word(p, "bad number", words[1], "");
    return false;
  }
  p->header_given |= bit;
  return true;
}

bool check_owner_once(Parser* p, char** words, int count) {
  // has_owner is shared, so one line of either owner or owner-hex is allowed, not both.
  if (p->fixture->has_owner) {
    fail(p, "owner given twice (at most one of owner and owner-hex)");
    return false;
  }
  if (count != 2) {
    fail_word(p, "field", words[0], " takes one value");
    return false;
  }
  return true;
}

bool parse_owner(Parser* p, char** words, int count) {
  if (!check_owner_once(p, words, count)) return false;
  Fixture* f = p->fixture;
  size_t length = strlen(words[1]);
  // A plain owner is one word. Bytes that are blanks or '#' can only be given through owner-hex.
  if (length > kMaxOwnerLength) {
    fail(p, "owner longer than 255 bytes");
    return false;
  }
  memcpy(f->owner, words[1], length);
  f->owner_length = static_cast<uint32_t>(length);
  f->has_owner = 1;
  return true;
}

bool parse_owner_hex(Parser* p, char** words, int count) {
  if (!check_owner_once(p, words, count)) return false;
  Fixture* f = p->fixture;
  const char* hex = words[1];
  size_t digits = strlen(hex);
  if (digits % 2 != 0) {
    fail_word(p, "odd number of hex digits in owner-hex", hex, "");
    return false;
  }
  if (digits / 2 > kMaxOwnerLength) {
    fail(p, "owner longer than 255 bytes");
    return false;
  }
  // Two digits make one byte, high digit first: "4142" gives bytes 0x41 and 0x42. An empty owner
  // is impossible here because split_words yields no empty words.
  for (size_t i = 0; i < digits; i += 2) {
    int high = hex_digit(hex[i]);
    int low = hex_digit(hex[i + 1]);
    if (high < 0 || low < 0) {
      fail_word(p, "bad hex digit in owner-hex", hex, "");
      return false;
    }
    f->owner[i / 2] = static_cast<uint8_t>(high * 16 + low);
  }
  f->owner_length = static_cast<uint32_t>(digits / 2);
  f->has_owner = 1;
  return true;
}

// engine-version VERSION.REVISION LETTER
bool parse_engine_version(Parser* p, char** words, int count) {
  Fixture* f = p->fixture;
  if (count != 3) {
    fail(p, "engine-version takes VERSION.REVISION and a platform letter");
    return false;
  }
  if (f->version_count == kMaxEngineVersions) {
    fail(p, "more than 3 engine-version lines");
    return false;
  }
  EngineVersion* v = &f->versions[f->version_count];
  const char* text = words[1];
  // Splits at the first dot, so "13.3.0" fails because ".3.0" holds a non-digit. "13.30" gives
  // version 13 and revision 30.
  const char* dot = strchr(text, '.');
  if (dot == nullptr || !parse_u16_decimal(text, dot, &v->version) ||
      !parse_u16_decimal(dot + 1, dot + strlen(dot), &v->revision)) {
    fail_word(p, "bad engine version", text, " (expected VERSION.REVISION, e.g. 13.30)");
    return false;
  }
  if (strlen(words[2]) != 1) {
    fail_word(p, "bad platform letter", words[2], " (expected one character)");
    return false;
  }
  v->platform = static_cast<uint8_t>(words[2][0]);
  // The entry only counts once both parts are valid.
  ++f->version_count;
  return true;
}

// segment NAME=VALUE ...
bool parse_segment(Parser* p, char** words, int count) {
  Fixture* f = p->fixture;
  // The limit is checked before any field, so a full table refuses the line whatever it holds.
  if (f->segment_count == kMaxSegments) {
    fail(p, "more than 4096 segments");
    return false;
  }
  // Fields not given stay 0.
  int64_t values[kSegmentFieldCount] = {};
  uint32_t given = 0;
  for (int i = 1; i < count; ++i) {
    char* word = words[i];
    char* equals = strchr(word, '=');
    if (equals == nullptr) {
      fail_word(p, "segment field without '='", word, "");
      return false;
    }
    *equals = '\0';
    int field = find_name(kSegmentNames, kSegmentFieldCount, word);
    if (field < 0) {
      fail_word(p, "unknown segment field", word, "");
      return false;
    }
    const uint32_t bit = uint32_t{1} << field;
    if ((given & bit) != 0) {
      fail_word(p, "segment field", word, " given twice");
      return false;
    }
    if (!parse_number(equals + 1, &values[field])) {
      fail_word(p, "bad number", equals + 1, "");
      return false;
    }
    given |= bit;
  }
  // The segment is stored only after every field parsed. A narrowing cast keeps the low bits, so
  // position=70000 becomes 4464.
  Segment* s = &f->segments[f->segment_count++];
  s->key_number = static_cast<uint16_t>(values[kSegKey]);
  s->position = static_cast<uint16_t>(values[kSegPosition]);
  s->length = static_cast<uint16_t>(values[kSegLength]);
  s->key_flags = static_cast<uint16_t>(values[kSegFlags]);
  s->unique_values = values[kSegUnique];
  s->extended_type = static_cast<uint16_t>(values[kSegType]);
  s->null_value = static_cast<uint8_t>(values[kSegNull]);
  s->acs_number = static_cast<uint8_t>(values[kSegAcs]);
  return true;
}

// status NAME N  |  length NAME N
bool parse_override(Parser* p, bool is_status, char** words, int count) {
  if (count != 3) {
    fail_word(p, "field", words[0], " takes a call name and a number");
    return false;
  }
  int call = find_name(kCallNames, kCallNameCount, words[1]);
  if (call < 0) {
    fail_word(p, "unknown call name", words[1], "");
    return false;
  }
  // Status and length overrides for the same call are tracked apart, so a call may have one of
  // each.
  uint8_t* given = is_status ? p->status_given : p->length_given;
  if (given[call]) {
    fail_word(p, words[0], words[1], " given twice");
    return false;
  }
  int64_t value = 0;
  if (!parse_number(words[2], &value)) {
    fail_word(p, "bad number", words[2], "");
    return false;
  }
  given[call] = 1;
  Override* o = &p->fixture->overrides[call];
  if (is_status) {
    o->has_status = 1;
    // Only the low 32 bits of the number are kept.
    o->status = static_cast<int32_t>(static_cast<uint32_t>(value));
  } else {
    o->has_length = 1;
    o->length = static_cast<uint32_t>(value);
  }
  return true;
}

// Header names are looked up before the keywords, so no keyword can be shadowed unless it also
// appears in kHeaderNames.
bool parse_line(Parser* p, char* line) {
  char* words[kMaxWords];
  int count = split_words(line, words, kMaxWords);
  if (count < 0) {
    fail(p, "too many words on the line");
    return false;
  }
  // A blank or comment-only line is accepted and only counted.
  if (count == 0) return true;
  const char* name = words[0];
  int header = find_name(kHeaderNames, kHeaderFieldCount, name);
  if (header >= 0) return parse_header(p, header, words, count);
  if (strcmp(name, "segment") == 0) return parse_segment(p, words, count);
  if (strcmp(name, "engine-version") == 0)
    return parse_engine_version(p, words, count);
  if (strcmp(name, "owner") == 0) return parse_owner(p, words, count);
  if (strcmp(name, "owner-hex") == 0) return parse_owner_hex(p, words, count);
  if (strcmp(name, "status") == 0) return parse_override(p, true, words, count);
  if (strcmp(name, "length") == 0) return parse_override(p, false, words, count);
  fail_word(p, "unknown field", name, "");
  return false;
}

// Where the lines come from: an open file, or text in memory.
struct LineSource {
  // When file is null, lines come from the memory range next up to end.
  FILE* file;  // null: read from next up to end
  const char* next;
  const char* end;
};

// As fgets: at most size - 1 bytes, up to and including a '\n', then a zero.
bool read_line(LineSource* source, char* line, size_t size) {
  // Returns false only when no byte is left. A last line without '\n' is still read, and one of
  // any length comes back in buffer-sized pieces.
  if (source->file != nullptr)
    return fgets(line, static_cast<int>(size), source->file) != nullptr;
  if (source->next == source->end) return false;
  size_t length = 0;
  while (length + 1 < size && source->next != source->end) {
    const char c = *source->next++;
    line[length++] = c;
    if (c == '\n') break;
  }
  line[length] = '\0';
  return true;
}

// After a line that filled the buffer without its '\n': whether the line goes
// on. A '\n' or the end of the text right there means it was exactly as long
// as allowed; the '\n' is consumed, so the next line keeps its number.
bool line_goes_on(LineSource* source) {
  if (source->file != nullptr) {
    // For a file this consumes one character. That only matters when the line turns out too long,
    // and then parsing stops.
    const int c = getc(source->file);
    return c != EOF && c != '\n';
  }
  if (source->next == source->end) return false;
  if (*source->next != '\n') return true;
  ++source->next;
  return false;
}

FixtureLoad parse_lines(LineSource* source, const char* name, Fixture* out) {
  // Everything before the segment table; segments are set as they are read.
  memset(out, 0, offsetof(Fixture, segments));
  Parser parser;
  memset(&parser, 0, sizeof parser);
  parser.path = name;
  parser.fixture = out;

  char line[kMaxLine];
  while (read_line(source, line, sizeof line)) {
    ++parser.line;
    size_t length = strlen(line);
    // Only a 1023-byte chunk lacking its '\n' can be too long. When the '\n' or the end comes
    // right after it, the line is exactly the maximum and passes. length is at least 1023 here, so
    // line[length - 1] is in range.
    if (length == sizeof line - 1 && line[length - 1] != '\n' && line_goes_on(source)) {
      fail(&parser, "line longer than 1023 characters");
      return kFixtureMalformed;
    }
    // The first bad line stops parsing, with one message printed. The fixture is then left partly
    // filled.
    if (!parse_line(&parser, line)) return kFixtureMalformed;
  }

  // A keys line always wins over the count from segments, even when it disagrees.
  if ((parser.header_given & (uint32_t{1} << kKeyCount)) == 0) {
    int64_t keys = 0;
    for (uint32_t i = 0; i < out->segment_count; ++i)
      if ((out->segments[i].key_flags & kSegmentContinues) == 0) ++keys;
    out->header[kKeyCount] = keys;
  }
  return kFixtureLoaded;
}

}  // namespace

FixtureLoad fixture_load(const char* path, Fixture* out) {
  FILE* file = fopen(path, "rb");
  // A missing or unopenable file prints nothing, unlike a malformed one.
  if (file == nullptr) return kFixtureUnreadable;
  LineSource source = {file, nullptr, nullptr};
  FixtureLoad result = parse_lines(&source, path, out);
  // A read error only overrides success. A malformed result keeps its status because its message
  // has already been printed.
  if (result == kFixtureLoaded && ferror(file)) result = kFixtureUnreadable;
  fclose(file);
  return result;
}

FixtureLoad fixture_parse(const char* name, const char* text, size_t size, Fixture* out) {
  // The explicit end means the text needs no terminating zero. The text may hold zero bytes, but
  // strlen in parse_lines stops each line at the first one.
  LineSource source = {nullptr, text, text + size};
  return parse_lines(&source, name, out);
}
