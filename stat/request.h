// The request: what one run asks for, read once from the command line and
// handed to the query and the report.
#pragma once

#include <cstdint>

// An owner option keeps at most 66 characters: "0x" and 64 hexadecimal
// digits, the 32 bytes of the longest owner name in its hexadecimal form.
constexpr int kOwnerTextLimit = 66;
constexpr int kOwnerBufferSize = kOwnerTextLimit + 1;

struct Request {
  const char* fileName;
  // Owner bytes, text or decoded hexadecimal, then a zero byte. Decoded bytes
  // may themselves be zero: ownerLength, not the terminator, says how many.
  unsigned char owner[kOwnerBufferSize];
  int ownerLength;       // 0: no owner name
  int reportItem;        // 0: no item option given; else see stat/items.h
  int32_t segmentNumber; // for per-segment items, counted from 0 over all keys
  bool trace;            // /DE: trace every engine call
};
