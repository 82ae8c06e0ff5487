#include <algorithm>

#include "commands/crypto/crypto_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/status.h"

namespace vx::controller {

namespace {
constexpr int kCtlCaptureRunning = -112;
constexpr int kCtlDataLost = -132;
constexpr int kCtlContentSigningBusy = -133;
constexpr int kCtlNoHash1 = -190;
constexpr uint32_t kDescriptorHashSigning = 0x100;
// The pad's hash codes for nHashAlgo 0 (SHA-1), 1 (SHA-256), 2 (SHA-512).
constexpr int kPadHashCode[] = {3, 2, 1};
constexpr int kModeDocumentHash = 0;
constexpr int kOptionPkcs7 = 0x2;       // the signature as a PKCS#7 signed message
constexpr int kOptionPkcs7Built = 0x4;  // ... built by the encoder (function 30)
}  // namespace

int CVXPad::RSASign(std::vector<uint8_t>* out, int hashAlgo, int signMode, int options, const char16_t* password) {
  LogScope scope(*this, "CVXPad::RSASign()", "begins; nSignMode =", signMode);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (const int status = DisplayCheck()) return scope.Return(status);
  if (!HasCapability(kCapBiometrics)) return scope.Return(kCtlNotSupported);
  if (!out) return scope.Return(kCtlNullPointer);
  if (signState_ == SignState::kCapturing || signState_ == SignState::kRetrying)
    return scope.Return(kCtlCaptureRunning);
  if ((signMode == 0 || signMode == 2) && !dataComplete_) return scope.Return(kCtlDataLost);
  if (hashAlgo < 0 || hashAlgo > 2) return scope.Return(kCtlInvalidArgument);
  const int state = rsa_.contentSigningState;
  if (state != kContentSigningNone && state != kContentSigningStopped) return scope.Return(kCtlContentSigningBusy);
  // Signing in content signing, under a pad password, the other modes and
  // PKCS#7 output are not offered by this build: refused, and said so.
  const bool pkcs7 = (options & kOptionPkcs7) != 0;
  if (state != kContentSigningNone || signMode != kModeDocumentHash || password != nullptr ||
      (options & ~(kOptionPkcs7 | kOptionPkcs7Built)) != 0) {
    LogReturn(signMode, scope.Name(), "this build signs only the document hash (sign mode 0) without a password:", 0);
    return scope.Return(kCtlNotSupported);
  }
  if ((openRecord_->capabilities & kDescriptorHashSigning) == 0) return scope.Return(kCtlNotSupported);
  if (rsa_.pendingHash.Empty()) return scope.Return(kCtlNoHash1);
  if (pkcs7) {
    // A PKCS#7 signed message of the document hash (detached), signed by
    // the pad.
    std::vector<uint8_t> content = rsa_.pendingHash.bytes;
    commands::RsaCall call;
    call.value[0] = hashAlgo + 1;
    call.in = content.data();
    call.inSize = content.size();
    call.out = out;
    const int code = (options & kOptionPkcs7Built) ? commands::rsafn::kSignPkcs7Built : commands::rsafn::kSignPkcs7;
    if (const int status = commands::APIRSAEncrypt(openIndex_, code, &call))
      return scope.Return(ToControllerStatus(status));
    rsa_.pendingHash.used = true;
    return scope.Return(kOk);
  }
  commands::RsaCall call;
  call.value[0] = kPadHashCode[hashAlgo];
  std::vector<uint8_t> signature;
  call.out = &signature;
  if (const int status = commands::APIRSAEncrypt(openIndex_, commands::rsafn::kSignHash1, &call))
    return scope.Return(ToControllerStatus(status));
  // The pad's number order (least significant byte first) turned into the
  // usual one; the zero-filled top is the key's unused length.
  std::reverse(signature.begin(), signature.end());
  int keyStatus = kOk;
  const int keyBytes = GetKeyLength(kSigningKey, &keyStatus);
  if (keyBytes > 0 && static_cast<size_t>(keyBytes) < signature.size())
    signature.erase(signature.begin(), signature.end() - keyBytes);
  rsa_.pendingHash.used = true;
  *out = std::move(signature);
  return scope.Return(kOk);
}

}  // namespace vx::controller
