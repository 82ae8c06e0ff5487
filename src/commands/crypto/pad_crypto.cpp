/*
 * Makes each pad's crypto record on first use and drops it, stopping the PUK3 thread first.
 */
#include "commands/crypto/pad_crypto.h"

#include "commands/crypto/puk3.h"
#include "link/pad_desk.h"

namespace vx::commands {

PadCrypto::~PadCrypto() { aes.Clear(); }

PadCrypto* CryptoOf(PadDesk* pad) {
  if (!pad) return nullptr;
  if (!pad->crypto.record) pad->crypto.record = std::make_unique<PadCrypto>();
  return static_cast<PadCrypto*>(pad->crypto.record.get());
}

void ForgetPadCrypto(PadDesk* pad) {
  if (!pad) return;
  // Stopped before the reset; the thread itself holds only the shared PUK3 state.
  CloseRSAGenPUK3Thread(pad);
  pad->crypto.record.reset();
}

}  // namespace vx::commands
