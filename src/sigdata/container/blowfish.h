#pragma once
// Blowfish block cipher (64-bit blocks, 32..448-bit keys), ECB use only.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vx::sigdata {

class Blowfish {
 public:
  static constexpr int kRounds = 16;
  static constexpr size_t kMaxKeyBytes = 56;

  // key: 1..56 bytes; longer or empty keys are refused (std::invalid_argument).
  explicit Blowfish(std::span<const uint8_t> key);
  // The expanded subkeys are as secret as the key: wiped on destruction.
  ~Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  void EncryptBlock(uint32_t& left, uint32_t& right) const noexcept;
  void DecryptBlock(uint32_t& left, uint32_t& right) const noexcept;

  // ECB over whole 8-byte blocks; each block is two little-endian 32-bit
  // halves, the first four bytes being the left half. data.size() must be a
  // multiple of 8 (std::invalid_argument otherwise).
  void EncryptEcbLittleEndian(std::span<uint8_t> data) const;
  void DecryptEcbLittleEndian(std::span<uint8_t> data) const;

  static const uint32_t kInitP[kRounds + 2];
  static const uint32_t kInitS[4][256];

 private:
  uint32_t F(uint32_t x) const noexcept;

  uint32_t p_[kRounds + 2];
  uint32_t s_[4][256];
};

}  // namespace vx::sigdata
