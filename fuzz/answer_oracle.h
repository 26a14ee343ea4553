// What the fuzz targets expect of the tool, read afresh from the bytes an
// engine's answer returned, written apart from the tool's own readers so
// that a wrong offset, width or bound on either side shows.
#pragma once

#include <cstdint>
#include <cstring>

#include "stat/coding.h"

// A Stat answer's header: 32 bytes through BTRVEX, 16 by the classic Stat.
inline int64_t StatHeaderSize(bool extended) { return extended ? 32 : 16; }

// Whole key entries within a Stat answer of `returned` bytes: after the
// header, 24 bytes an entry through BTRVEX, 16 by the classic Stat.
inline int64_t WholeEntriesIn(int64_t returned, bool extended) {
  const int64_t header = StatHeaderSize(extended);
  const int64_t entry = extended ? 24 : 16;
  return returned < header ? 0 : (returned - header) / entry;
}

// The value an Extended Stat item (/EX, /SY or /S2) must report from the
// reply its call returned: the extent count in bytes 0..3; system data in
// byte 0, its second form (16) in bytes 4..5, which need not come when
// byte 0 says there is no system data. -1 when the call did not answer
// status 0 or the bytes returned do not hold what the item reads.
inline int64_t ExtendedStatValue(const char* option, const uint8_t* reply, int64_t returned,
                                 bool answered) {
  if (!answered) return -1;
  if (std::strncmp(option, "/EX", 3) == 0)
    return returned < 4 ? -1 : AsSigned32(DecodeFixed32(reply));
  if (returned < 1) return -1;
  if (std::strncmp(option, "/SY", 3) == 0) return reply[0] != 0;
  if (reply[0] == 0) return 0;
  return returned < 6 ? -1 : DecodeFixed16(reply + 4) == 16;
}
