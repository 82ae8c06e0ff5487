#pragma once
// Passwords as the pad takes them: hexadecimal texts of up to 32 digits
// turned into a 16-byte block.
#include <openssl/crypto.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace vx::controller {

// A password block: up to 16 bytes from hexadecimal digits, the rest 0xFF.
// Wiped when it goes.
class PasswordBlock {
 public:
  PasswordBlock() { bytes_.fill(0xFF); }
  ~PasswordBlock() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  PasswordBlock(const PasswordBlock&) = delete;
  PasswordBlock& operator=(const PasswordBlock&) = delete;

  // False for more than 32 digits, an odd number of them or a character
  // that is not a hexadecimal digit.
  bool Parse(std::u16string_view hex) {
    if (hex.size() > 2 * bytes_.size() || hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int high = Digit(hex[i]);
      const int low = Digit(hex[i + 1]);
      if (high < 0 || low < 0) return false;
      bytes_[i / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
  }
  const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

 private:
  static int Digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }
  std::array<uint8_t, 16> bytes_;
};

}  // namespace vx::controller
