// Little-endian values placed and read by hand in the tests' buffers, apart
// from the tool's own encoders, so that a wrong offset or width on either
// side shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void Put(std::vector<unsigned char>& buffer, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    buffer.at(at + static_cast<size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
}

inline uint64_t Get(const std::vector<unsigned char>& buffer, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | buffer.at(at + static_cast<size_t>(i));
  return value;
}
