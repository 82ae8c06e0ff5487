/*
 * Clearing routines for the RSA state that overwrite the pending hash bytes and the decrypted
 * extra records before releasing them; destruction runs both.
 */
#include "controller/rsa/rsa_state.h"

#include "platform/secure_wipe.h"

namespace vx::controller {

void PendingHash::Clear() {
  platform::SecureWipe(bytes.data(), bytes.size());
  bytes.clear();
  mode = 0;
  used = false;
}

void ExtraDataDeposit::Clear() {
  platform::SecureWipe(encryptedRecords.data(), encryptedRecords.size());
  containerDigest.clear();
  clearRecords.clear();
  encryptedRecords.clear();
}

RsaState::~RsaState() {
  pendingHash.Clear();
  extraData.Clear();
}

// The sign password length setting and the extra-data deposit are left as they are.
void RsaState::ResetForPad() {
  contentSigningState = kContentSigningNone;
  pendingHash.Clear();
  keyLength = {kKeyLengthUnknown, kKeyLengthUnknown};
  keyHandedOut = false;
  displayTargetCopy.reset();
}

}  // namespace vx::controller
