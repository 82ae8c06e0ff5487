#pragma once
// The controller's RSA and content-signing state: where content signing
// stands, the document hash waiting to be signed, the pad's key lengths as
// read once, whether a content signature already handed out the AES key,
// the sign password length setting, the display target to restore when
// content signing ends, and what the last decryption of a pad-encrypted
// container left for the extra-data export. CVXPad holds one.
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "controller/display/display_targets.h"

namespace vx::controller {

// Content-signing states (ContentSigningState).
inline constexpr int kContentSigningNone = 0;
inline constexpr int kContentSigningPrepared = 1;   // display hash made (hash mode 1)
inline constexpr int kContentSigningPrepared2 = 2;  // display hash made (other hash modes)
inline constexpr int kContentSigningCapturing = 3;  // capture started from state 1
inline constexpr int kContentSigningCapturing2 = 4; // capture started from state 2
inline constexpr int kContentSigningStopped = 5;
inline constexpr int kContentSigningLeft = 6;

// Controller codes of the RSA functions (public code - 100).
inline constexpr int kCtlNoBioData = -185;          // the container holds no biometric data
inline constexpr int kCtlAesKeyNotDecryptable = -186;  // the AES key cannot be unwrapped with that key

// Keys of the pad whose lengths are cached.
inline constexpr int kSigningKey = 0;
inline constexpr int kEncryptionKey = 1;

// The document hash of VXRSASetHash (or of a display hash's data).
struct PendingHash {
  std::vector<uint8_t> bytes;
  int mode = 0;  // 1 SHA-1, 2 SHA-256, 3 SHA-512; 0 none
  bool used = false;
  bool Empty() const { return bytes.empty(); }
  void Clear();
};

// What VXRSADecryptSignData found besides the points, for
// VXRSAExtractExtraData: the extra data records of the block's clear part
// and of its encrypted body (each as stored: type, length, bytes), and a
// digest of the container they came from.
struct ExtraDataDeposit {
  std::vector<uint8_t> containerDigest;
  std::vector<uint8_t> clearRecords;
  std::vector<uint8_t> encryptedRecords;
  void Clear();
};

class RsaState {
 public:
  static constexpr int kKeyLengthUnknown = INT_MIN;

  RsaState() = default;
  ~RsaState();
  RsaState(const RsaState&) = delete;
  RsaState& operator=(const RsaState&) = delete;

  // ContentSigningState, 0..6 (kContentSigning*).
  int contentSigningState = kContentSigningNone;
  PendingHash pendingHash;
  // Per key (kSigningKey, kEncryptionKey): length in bytes, kKeyLengthUnknown
  // until read, a negative status when reading failed (remembered).
  std::array<int, 2> keyLength{kKeyLengthUnknown, kKeyLengthUnknown};
  // A content signature handed out the AES key: format 11 containers then
  // carry no key.
  bool keyHandedOut = false;
  // RSASignPasswordLength: 0 or an odd value up to 31 (checked when a key is
  // generated, stored as given).
  uint32_t signPasswordLength = 0;
  // The display target when content signing began.
  std::optional<DisplayTargetTable> displayTargetCopy;
  ExtraDataDeposit extraData;

  // Forgets everything that belongs to the open pad (at open and close);
  // the sign password length setting stays.
  void ResetForPad();
};

}  // namespace vx::controller
