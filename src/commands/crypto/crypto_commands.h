#pragma once
// APIRSAEncrypt: the pad cryptography behind one dispatcher of 32 function
// codes. Each code reads the fields of RsaCall it needs (listed below) and
// returns 0 or a negative status; what the pad hands back goes to `out`.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::commands {

struct RsaCall {
  int32_t value[4] = {};             // numbers of the code (key length, hash code, sub-function ...)
  const uint8_t* in = nullptr;       // data for the pad
  size_t inSize = 0;
  const uint8_t* password = nullptr;     // 16-byte password block, or null
  const uint8_t* newPassword = nullptr;  // second block (password changes)
  std::vector<uint8_t>* out = nullptr;   // what the pad returns
};

// Function codes used by the other layers.
namespace rsafn {
inline constexpr int kGenerateKey = 1;      // value[0] bits (0 keeps), value[1] password length / 2,
                                            // in: not-before, not-after (12 digits each); out: key bits
inline constexpr int kReadSigningKey = 4;   // out: modulus, then exponent (least significant byte first)
inline constexpr int kReadSigningCert = 5;  // out: DER
inline constexpr int kReadEncryptionId = 7; // out: identification string
inline constexpr int kSignHash1 = 8;        // value[0] pad hash code (1 SHA-512, 2 SHA-256, 3 SHA-1); out: signature
inline constexpr int kSignBioHash = 9;
inline constexpr int kSignBoth = 10;
inline constexpr int kSignGivenHash = 12;   // in: the hash; out: signature
inline constexpr int kWrappedAesKey = 13;   // out: the biometric AES key wrapped for the encryption key
inline constexpr int kSigningKeyLength = 16;    // out: 4 bytes, bits
inline constexpr int kEncryptionKeyLength = 17; // out: 4 bytes, bits
inline constexpr int kReadCert1 = 18;
inline constexpr int kContentSigning = 19;  // value[0] sub-function, value[1..] its arguments
inline constexpr int kReadKeyOrigin = 20;   // out: 4 bytes (long value 41)
inline constexpr int kDevicePassword = 23;
inline constexpr int kSignPkcs7 = 24;       // value[0] hash algorithm (1 SHA-1, 2 SHA-256, 3 SHA-512),
                                            // in: the content; out: the PKCS#7 signed message (detached)
inline constexpr int kSignPkcs7Built = 30;  // as 24  // value[0] 0 device, 1 secure mode; password, newPassword
inline constexpr int kRawMessage = 25;      // in: the message; out: the answer
inline constexpr int kWriteLongValue = 26;  // value[0]
inline constexpr int kSignPassword = 28;    // value[0] below 11; password, newPassword
}  // namespace rsafn

// Content-signing sub-functions of code 19.
namespace csfn {
inline constexpr int kLeave = 0;
inline constexpr int kDisplayHash = 1;   // value[1] hash mode, value[2] memory; out: 4-byte value
inline constexpr int kStart = 2;         // value[1] hash algorithm, value[2] options
inline constexpr int kStop = 3;
inline constexpr int kSign = 4;          // value[1] hash mode; out: signature
inline constexpr int kRetry = 5;
inline constexpr int kCancel = 6;
}  // namespace csfn

// Unknown pad -8, closed -5, while reading every code but 19 -12, a code
// outside 1..32 -3.
int APIRSAEncrypt(int padIndex, int code, RsaCall* call);

}  // namespace vx::commands
