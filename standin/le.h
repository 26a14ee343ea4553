// Little-endian writers and readers over byte buffers. Each writer keeps the
// low bits of the value that fit the field and drops the rest.
#ifndef STANDIN_LE_H
#define STANDIN_LE_H

#include <stddef.h>
#include <stdint.h>

inline void put_u8(unsigned char* b, size_t at, uint64_t v) {
  b[at] = static_cast<unsigned char>(v & 0xFF);
}

inline void put_u16(unsigned char* b, size_t at, uint64_t v) {
  put_u8(b, at, v);
  put_u8(b, at + 1, v >> 8);
}

inline void put_u32(unsigned char* b, size_t at, uint64_t v) {
  put_u16(b, at, v);
  put_u16(b, at + 2, v >> 16);
}

inline void put_u64(unsigned char* b, size_t at, uint64_t v) {
  put_u32(b, at, v);
  put_u32(b, at + 4, v >> 32);
}

// Signed values go out as their two's complement bits.
inline uint64_t bits_of(int64_t v) { return static_cast<uint64_t>(v); }

inline uint32_t get_u32(const unsigned char* b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

#endif
