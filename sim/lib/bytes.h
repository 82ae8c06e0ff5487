// Little helpers for the pad's little-endian message fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

using Bytes = std::vector<uint8_t>;

inline uint16_t GetU16(const Bytes& b, size_t at) {
  // A field that runs past the end reads as 0, which looks the same as a stored zero.
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline uint32_t GetU32(const Bytes& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline void PutU16(Bytes& b, size_t at, uint16_t v) {
  // Writing past the end grows the buffer and zero-fills any gap first.
  if (b.size() < at + 2) b.resize(at + 2, 0);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  // The least significant byte goes first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline Bytes U32Bytes(uint32_t v) {
  Bytes b;
  PutU32(b, 0, v);
  return b;
}

}  // namespace vxsim
