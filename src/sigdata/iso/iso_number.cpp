/*
 * Encodes the record's fixed-size numbers. Each constructor range-checks its value and stores it
 * big-endian in bytes_. Read rebuilds a number from raw bytes, Value decodes it, and Write copies
 * Size() bytes out.
 */
#include "sigdata/iso/iso_number.h"

#include <cmath>
#include <cstring>

#include "sigdata/bytes.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {

size_t CIsoNumber::Write(uint8_t* out) const noexcept {
  std::memcpy(out, bytes_.data(), Size());
  return Size();
}

CIsoUInt16::CIsoUInt16(int64_t value) {
  if (value < 0 || value > 0xFFFF) throw CVXError(kVXErrInvalidArgument, "wValue");
  PutBe16(bytes_.data(), static_cast<uint16_t>(value));
}
// Any 16-bit word is in range, so the throwing constructor cannot fail here.
CIsoUInt16 CIsoUInt16::Read(const uint8_t* in) noexcept { return CIsoUInt16(GetBe16(in)); }
uint16_t CIsoUInt16::Value() const noexcept { return GetBe16(bytes_.data()); }

CIsoInt16::CIsoInt16(int64_t value) {
  if (value < -32768 || value > 32767) throw CVXError(kVXErrInvalidArgument, "nValue");
  // Stored offset by 32768: -1 becomes 0x7FFF, and -32768 becomes 0.
  PutBe16(bytes_.data(), static_cast<uint16_t>(value + 32768));
}
CIsoInt16 CIsoInt16::Read(const uint8_t* in) noexcept { return CIsoInt16(int64_t(GetBe16(in)) - 32768); }
int16_t CIsoInt16::Value() const noexcept { return static_cast<int16_t>(int32_t(GetBe16(bytes_.data())) - 32768); }

CIsoUInt24::CIsoUInt24(int64_t value) {
  if (value < 0 || value > 0xFFFFFF) throw CVXError(kVXErrInvalidArgument, "dwValue");
  bytes_[0] = uint8_t(value >> 16);
  bytes_[1] = uint8_t(value >> 8);
  bytes_[2] = uint8_t(value);
}
CIsoUInt24 CIsoUInt24::Read(const uint8_t* in) noexcept {
  return CIsoUInt24(int64_t(in[0]) << 16 | int64_t(in[1]) << 8 | in[2]);
}
uint32_t CIsoUInt24::Value() const noexcept {
  return uint32_t(bytes_[0]) << 16 | uint32_t(bytes_[1]) << 8 | bytes_[2];
}

CIsoUInt32::CIsoUInt32(uint32_t value) noexcept { PutBe32(bytes_.data(), value); }
CIsoUInt32 CIsoUInt32::Read(const uint8_t* in) noexcept { return CIsoUInt32(GetBe32(in)); }
uint32_t CIsoUInt32::Value() const noexcept { return GetBe32(bytes_.data()); }

CIsoFloat16::CIsoFloat16(double f) {
  if (!std::isfinite(f) || f == 0.0 || f < kMin || f > kMax) throw CVXError(kVXErrInvalidArgument, "fValue");
  int e = 15;
  while (e > -16 && std::ldexp(1.0, e) > f) --e;
  const double x = f / std::ldexp(1.0, e);
  if (!(x >= 1.0 && x < 2.0)) throw CVXError(kVXErrInvalidArgument, "fMantissa invalid");
  int exponent = e + 16;
  int mantissa = static_cast<int>(std::floor((x - 1.0) * 2048.0 + 0.5));
  // A mantissa that rounds up to 2048 is the next power of two.
  if (mantissa == 2048) {
    // For instance, 1.9999 rounds to mantissa 2048 and is stored as exactly 2.0.
    mantissa = 0;
    ++exponent;
  }
  if (exponent >= 32) throw CVXError(kVXErrInvalidArgument, "nExponent invalid");
  PutBe16(bytes_.data(), static_cast<uint16_t>(exponent << 11 | mantissa));
}

CIsoFloat16 CIsoFloat16::Read(const uint8_t* in) noexcept {
  // Copies the word without validation, so any exponent and mantissa read back still decode
  // through Value.
  CIsoFloat16 f;
  f.bytes_[0] = in[0];
  f.bytes_[1] = in[1];
  return f;
}

uint16_t CIsoFloat16::Word() const noexcept { return GetBe16(bytes_.data()); }

double CIsoFloat16::Value() const noexcept {
  // Inverse of the constructor: exponent 25 and mantissa 1952 give 2^9 * 1.953125 = 1000.
  return std::ldexp(1.0 + Mantissa() / 2048.0, Exponent() - 16);
}

}  // namespace vx::sigdata
