/*
 * Generates the host PUK3 RSA key, either on the pad's key generation thread or directly on the
 * caller's thread, into a Puk3State shared by the pad's crypto record and that thread. The status
 * checks and writes, and the whole generation, run under the state's lock, so PUK3Status and
 * SetPUK3Status wait while a key is being made. CloseRSAGenPUK3Thread has to run before the record
 * is dropped, as ForgetPadCrypto does.
 */
#include "commands/crypto/puk3.h"

#include "commands/command_status.h"
#include "commands/crypto/crypto_log.h"
#include "commands/crypto/pad_crypto.h"
#include "link/pad_desk.h"
#include "platform/crypto/last_error.h"

namespace vx::commands {
namespace {

constexpr uint32_t kFlagLongKeys = 0x2000;

// The body proper, on the shared state (which outlives a closed pad).
void Generate(const std::shared_ptr<Puk3State>& state, int bits) {
  constexpr std::string_view kName = "RSAGenPUK3Thread";
  CryptoLogBegins(kName);
  std::lock_guard guard(state->lock);
  // A status of 2 set earlier through SetPUK3Status makes generation do nothing.
  if (state->status == kPuk3Skip) {
    CryptoLog("RSAGenPUK3Thread() returns because ppad->aesxchstat =", state->status);
    return;
  }
  state->status = kPuk3Generating;
  // Any earlier key is dropped first, so a failure never leaves an old key beside status -19.
  state->key.reset();
  state->bits = bits;
  std::optional<platform::crypto::RsaKey> key = platform::crypto::RsaKey::Generate(bits);
  if (!key) {
    state->status = kPuk3Failed;
    CryptoLog("RSAGenPUK3Thread() returns because of error", static_cast<long long>(platform::crypto::TakeLastError()));
    return;
  }
  state->key = std::move(key);
  state->status = kPuk3Ready;
  CryptoLogReturns(kName, kStatusOk);
}

// 1024 bits, or 2048 when the pad has capability bit 0x2000.
int BitsFor(const PadDesk* pad) { return (pad->info.capabilities & kFlagLongKeys) ? 2048 : 1024; }

}  // namespace

int CreateRSAGenPUK3Thread(PadDesk* pad) {
  constexpr std::string_view kName = "CreateRSAGenPUK3Thread";
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record) return CryptoLogReturns(kName, kStatusNullPointer);
  // The lambda keeps its own reference, so the state outlives the record if the pad is forgotten
  // during generation.
  std::shared_ptr<Puk3State> state = record->puk3;
  const int bits = BitsFor(pad);
  if (!pad->crypto.keygenthread.Start([state, bits] { Generate(state, bits); }, "RSAGenPUK3Thread"))
    return CryptoLogReturns(kName, kStatusSystemResource);
  return CryptoLogReturns(kName, kStatusOk);
}

// Runs generation on the caller's own thread, blocking until it ends.
void RSAGenPUK3Thread(PadDesk* pad) {
  PadCrypto* record = CryptoOf(pad);
  if (record) Generate(record->puk3, BitsFor(pad));
}

void CloseRSAGenPUK3Thread(PadDesk* pad) {
  if (!pad) return;
  CryptoLogBegins("CloseRSAGenPUK3Thread");
  // Key generation cannot be interrupted; the stop event only wakes waits.
  pad->crypto.keygenthread.Stop(&pad->crypto.keygenstop);
  // The stop event is cleared once the thread has ended, ready for a later start.
  pad->crypto.keygenstop.Reset();
  CryptoLogReturns("CloseRSAGenPUK3Thread", kStatusOk);
}

int PUK3Status(PadDesk* pad) {
  PadCrypto* record = CryptoOf(pad);
  if (!record) return kStatusNullPointer;
  std::lock_guard guard(record->puk3->lock);
  return record->puk3->status;
}

void SetPUK3Status(PadDesk* pad, int status) {
  PadCrypto* record = CryptoOf(pad);
  if (!record) return;
  std::lock_guard guard(record->puk3->lock);
  record->puk3->status = status;
}

}  // namespace vx::commands
