// Fixed-width little-endian integers at explicit byte offsets of a buffer.
// Every engine reply is read through these: no buffer is cast to a struct.
//
// No bounds checking is done here: each reader and writer REQUIRES its
// pointer to have as many bytes behind it as the value's width.
#pragma once

#include <cstdint>
#include <cstring>

inline uint8_t DecodeFixed8(const unsigned char* p) { return p[0]; }

inline uint16_t DecodeFixed16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t DecodeFixed32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t DecodeFixed64(const unsigned char* p) {
  return static_cast<uint64_t>(DecodeFixed32(p)) |
         (static_cast<uint64_t>(DecodeFixed32(p + 4)) << 32);
}

inline void EncodeFixed8(unsigned char* p, uint8_t value) { p[0] = value; }

inline void EncodeFixed16(unsigned char* p, uint16_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

inline void EncodeFixed32(unsigned char* p, uint32_t value) {
  EncodeFixed16(p, static_cast<uint16_t>(value));
  EncodeFixed16(p + 2, static_cast<uint16_t>(value >> 16));
}

inline void EncodeFixed64(unsigned char* p, uint64_t value) {
  EncodeFixed32(p, static_cast<uint32_t>(value));
  EncodeFixed32(p + 4, static_cast<uint32_t>(value >> 32));
}

// Two's-complement reinterpretations, for the engine's signed fields.
inline int32_t AsSigned32(uint32_t value) { return static_cast<int32_t>(value); }
inline int64_t AsSigned64(uint64_t value) { return static_cast<int64_t>(value); }
