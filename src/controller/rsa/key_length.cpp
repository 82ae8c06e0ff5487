/*
 * Reports the size of the pad's encryption or signing RSA key in bytes (bits / 8). Each key is
 * asked for once and the answer is cached in rsa_.keyLength, along with no-key and not-supported
 * outcomes. Failed exchanges are not cached.
 */
#include <vector>

#include "commands/crypto/crypto_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/status.h"

namespace vx::controller {

namespace {

constexpr int kNoKey = -28;

// The reply carries a 32-bit little-endian bit count; a reply shorter than four bytes gives -20.
// Example: bytes 00 08 00 00 give 2048.
int ReadBits(int padIndex, int code, int* bits) {
  std::vector<uint8_t> out;
  commands::RsaCall call;
  call.out = &out;
  const int status = commands::APIRSAEncrypt(padIndex, code, &call);
  if (status != 0) return status;
  if (out.size() < 4) return -20;
  *bits = static_cast<int>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
  return 0;
}

}  // namespace

int CVXPad::GetKeyLength(int key, int* status) {
  LogScope scope(*this, "CVXPad::GetKeyLength()", "begins; nKey =", key);
  // Any key other than kEncryptionKey uses the signing slot.
  int& cached = rsa_.keyLength[key == kEncryptionKey ? kEncryptionKey : kSigningKey];
  if (cached == RsaState::kKeyLengthUnknown) {
    if (!HasCapability(kCapBiometrics)) {
      // Without biometrics both slots are set at once, so neither key is asked for again.
      rsa_.keyLength = {kCtlNotSupported, kCtlNotSupported};
    } else {
      int bits = 0;
      int read = 0;
      if (key == kEncryptionKey) {
        // The identification string tells whether a key was ever loaded.
        std::vector<uint8_t> id;
        commands::RsaCall call;
        call.out = &id;
        // The length is read only after the id read succeeds; a no-key reply from either read is
        // cached.
        read = commands::APIRSAEncrypt(openIndex_, commands::rsafn::kReadEncryptionId, &call);
        if (read == 0) read = ReadBits(openIndex_, commands::rsafn::kEncryptionKeyLength, &bits);
      } else {
        read = ReadBits(openIndex_, commands::rsafn::kSigningKeyLength, &bits);
      }
      if (read == 0) {
        // Example: 2048 bits are cached as 256.
        cached = bits / 8;
      } else if (read == kNoKey) {
        cached = ToControllerStatus(kNoKey);
      } else {
        // A failed exchange is not remembered: the next call asks again.
        *status = read;
        scope.Return(ToControllerStatus(read));
        return 0;
      }
    }
  }
  // A cached error goes to *status in public form, and the function returns 0.
  if (cached < 0) {
    *status = ToPublicStatus(cached);
    scope.Return(cached);
    return 0;
  }
  *status = kOk;
  scope.Return(cached);
  return cached;
}

}  // namespace vx::controller
