#pragma once
// Numbers of the ISO/IEC 19794-7 time-series record. Each holds its bytes
// already in big-endian order and knows its size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx::sigdata {

class CIsoNumber {
 public:
  virtual ~CIsoNumber() = default;
  virtual size_t Size() const noexcept = 0;
  const uint8_t* Bytes() const noexcept { return bytes_.data(); }
  // Copies Size() bytes to out; returns Size().
  size_t Write(uint8_t* out) const noexcept;
  // The value as a signed integer (CIsoFloat16 gives its raw 16-bit word).
  virtual int64_t IntValue() const noexcept = 0;

 protected:
  std::array<uint8_t, 4> bytes_{};
};

class CIsoUInt16 : public CIsoNumber {
 public:
  static constexpr size_t kSize = 2;
  // Values above 0xFFFF are an invalid argument ("wValue").
  explicit CIsoUInt16(int64_t value);
  static CIsoUInt16 Read(const uint8_t* in) noexcept;
  size_t Size() const noexcept override { return kSize; }
  int64_t IntValue() const noexcept override { return Value(); }
  uint16_t Value() const noexcept;
};

// Signed value v stored as the unsigned value v + 32768.
class CIsoInt16 : public CIsoNumber {
 public:
  static constexpr size_t kSize = 2;
  // Values outside -32768..32767 are an invalid argument ("nValue").
  explicit CIsoInt16(int64_t value);
  static CIsoInt16 Read(const uint8_t* in) noexcept;
  size_t Size() const noexcept override { return kSize; }
  int64_t IntValue() const noexcept override { return Value(); }
  int16_t Value() const noexcept;
};

class CIsoUInt24 : public CIsoNumber {
 public:
  static constexpr size_t kSize = 3;
  // Values above 0xFFFFFF are an invalid argument ("dwValue").
  explicit CIsoUInt24(int64_t value);
  static CIsoUInt24 Read(const uint8_t* in) noexcept;
  size_t Size() const noexcept override { return kSize; }
  int64_t IntValue() const noexcept override { return Value(); }
  uint32_t Value() const noexcept;
};

class CIsoUInt32 : public CIsoNumber {
 public:
  static constexpr size_t kSize = 4;
  explicit CIsoUInt32(uint32_t value) noexcept;
  static CIsoUInt32 Read(const uint8_t* in) noexcept;
  size_t Size() const noexcept override { return kSize; }
  int64_t IntValue() const noexcept override { return Value(); }
  uint32_t Value() const noexcept;
};

// 5-bit exponent E above an 11-bit mantissa M: 2^(E - 16) * (1 + M / 2048).
class CIsoFloat16 : public CIsoNumber {
 public:
  static constexpr size_t kSize = 2;
  static constexpr double kMin = 1.0 / 65536.0;
  static constexpr double kMax = 65520.0;
  // f must be a number in [2^-16, 65520], else an invalid argument ("fValue").
  explicit CIsoFloat16(double f);
  static CIsoFloat16 Read(const uint8_t* in) noexcept;
  size_t Size() const noexcept override { return kSize; }
  int64_t IntValue() const noexcept override { return Word(); }
  uint16_t Word() const noexcept;
  int Exponent() const noexcept { return Word() >> 11; }
  int Mantissa() const noexcept { return Word() & 0x7FF; }
  double Value() const noexcept;

 private:
  CIsoFloat16() = default;
};

}  // namespace vx::sigdata
