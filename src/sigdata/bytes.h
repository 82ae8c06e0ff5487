#pragma once
// Fixed-width integer access to byte buffers in both byte orders.
#include <cmath>
#include <cstdint>

namespace vx::sigdata {

inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, uint16_t(v));
  PutLe16(p + 2, uint16_t(v >> 16));
}
inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t GetLe32(const uint8_t* p) { return uint32_t(GetLe16(p)) | uint32_t(GetLe16(p + 2)) << 16; }

inline void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, uint16_t(v >> 16));
  PutBe16(p + 2, uint16_t(v));
}
inline uint16_t GetBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetBe32(const uint8_t* p) { return uint32_t(GetBe16(p)) << 16 | GetBe16(p + 2); }

// Truncates a non-negative value to its low 16 bits (negative and NaN give 0)
// without the undefined behaviour of an out-of-range cast.
inline uint16_t TruncateToU16(double value) {
  if (!(value >= 0.0)) return 0;
  if (value >= 18446744073709551615.0) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);
}

// floor(value + 0.5), then truncated to 16 bits.
inline uint16_t RoundToU16(double value) { return TruncateToU16(std::floor(value + 0.5)); }

}  // namespace vx::sigdata
