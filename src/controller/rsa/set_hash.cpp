/*
 * Stores the document hash that RSASign later signs. It checks the pad, leaves content signing and
 * refuses while a capture runs. It then either hashes the caller's data with SHA-1 or SHA-256, or
 * takes a ready hash of exactly 20 or 32 bytes, reversed into the pad's order unless the caller
 * set the pad-order option. The stored mode is 1 for SHA-1 and 2 for SHA-256.
 */
#include <algorithm>

#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/status.h"
#include "platform/hash.h"

namespace vx::controller {

namespace {
constexpr int kCtlCaptureRunning = -112;
constexpr int kOptionPadOrder = 0x1;  // the hash is given in its usual order, as the pad takes it
constexpr int kOptionHashData = 0x2;  // the data is hashed here
// Indexed by hashAlgo: 0 needs 20 bytes, 1 needs 32.
constexpr size_t kHashBytes[] = {20, 32};
}  // namespace

int CVXPad::RSASetHash(const uint8_t* hash, int length, int hashAlgo, int options) {
  LogScope scope(*this, "CVXPad::RSASetHash()", "begins; nHashAlgo =", hashAlgo);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapBiometrics)) return scope.Return(kCtlNotSupported);
  // A null hash only clears, so it needs no signing capability.
  if (hash && !HasCapability(kCapRsaSign2)) return scope.Return(kCtlNotSupported);
  if (const int status = ExitContentSigning(); status != kOk) return scope.Return(ToControllerStatus(status));
  if (rsa_.contentSigningState == kContentSigningLeft) rsa_.contentSigningState = kContentSigningNone;
  if (signState_ == SignState::kCapturing || signState_ == SignState::kRetrying)
    return scope.Return(kCtlCaptureRunning);
  // Cleared before the argument checks, so a refused call or a null hash leaves no pending hash at
  // all.
  rsa_.pendingHash.Clear();
  if (hashAlgo != 0 && hashAlgo != 1) return scope.Return(kCtlInvalidArgument);
  if (!hash) return scope.Return(kOk);
  if (length < 0) return scope.Return(kCtlInvalidArgument);
  std::vector<uint8_t> bytes;
  if (options & kOptionHashData) {
    auto h = platform::Hash::Create(hashAlgo == 0 ? platform::HashAlgorithm::kSha1 : platform::HashAlgorithm::kSha256);
    if (!h || !h->Update(hash, static_cast<size_t>(length)) || !h->Value(&bytes)) return scope.Return(kCtlResource);
  } else {
    if (static_cast<size_t>(length) != kHashBytes[hashAlgo]) return scope.Return(kCtlInvalidArgument);
    bytes.assign(hash, hash + length);
    // With options 0, a given 20-byte hash {a0..a19} is stored as {a19..a0}.
    if (!(options & kOptionPadOrder)) std::reverse(bytes.begin(), bytes.end());
  }
  rsa_.pendingHash.bytes = std::move(bytes);
  rsa_.pendingHash.mode = hashAlgo == 0 ? 1 : 2;
  rsa_.pendingHash.used = false;
  return scope.Return(kOk);
}

}  // namespace vx::controller
