/*
 * Runs the host side of the pad's AES exchange. A PadAesSession, stored as the pad's point cipher,
 * holds the session key and the AES state, and every access to it goes through capturelock.
 * AesExchangeBegin fetches the session key once per session: it waits for the PUK3 key, sends that
 * key's modulus and unwraps the pad's answer. It then loads the key with AESSetKey and resets the
 * vector with AESSetCBCVector. AesExchangeEnd clears the AES state but keeps the session key; in
 * between, AesDecryptChained and AesEncryptBlocks use the loaded key, and RSAWriteNumberEncrypted
 * sends objects through AesEncryptBlocks.
 */
#include "commands/crypto/aes_exchange.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/aes_state.h"
#include "commands/crypto/crypto_objects.h"
#include "commands/crypto/pad_crypto.h"
#include "commands/crypto/puk3.h"
#include "commands/msg_bytes.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "link/pad_model.h"
#include "link/point_cipher.h"
#include "platform/crypto/aes.h"
#include "platform/crypto/rsa_key.h"
#include "platform/secure_wipe.h"

namespace vx::commands {

namespace {

using vx::link::FwAtLeast;
// The PUK3 key is made while the pad opens; the first AES use waits for it.
constexpr int kPuk3WaitMs = 20000;
// The unwrapped session key must have exactly this length; any other length is refused as a
// protocol error.
constexpr size_t kSessionKeyBytes = 32;

// Everything AES of one open pad. It is the pad's point cipher, so the link
// drops (and wipes) it when the pad is closed; guarded by capturelock.
class PadAesSession final : public vx::link::PointCipher {
 public:
  // The session key and the AES key and vector are wiped when the link drops the cipher, so no key
  // bytes outlive the session object.
  ~PadAesSession() override {
    platform::SecureWipe(sessionKey.data(), sessionKey.size());
    aes.Clear();
  }
  // The link may pass the same buffer for in and out, and AESDecrypt works in place, so a separate
  // output first gets a copy of the input; each call moves the chain on by one block.
  bool DecryptBlock(const uint8_t in[16], uint8_t out[16]) override {
    if (in != out) std::copy(in, in + 16, out);
    return AESDecrypt(&aes, out) == kStatusOk;
  }
  // Zeroes only the chain vector; the key stays loaded, so a new chain can start without another
  // AESSetKey.
  void Reset() override { aes.vector.fill(0); }

  // Written only by FetchSessionKey; haveSessionKey lets later exchanges skip the fetch.
  std::array<uint8_t, kSessionKeyBytes> sessionKey{};
  bool haveSessionKey = false;
  AesState aes;
};

// The pad's session object, made on first use. Caller holds capturelock.
PadAesSession* SessionLocked(PadDesk* pad) {
  // An empty slot, or a point cipher of another type, is replaced by a fresh session with no key,
  // which destroys whatever was stored there.
  auto* session = dynamic_cast<PadAesSession*>(pad->crypto.pointcipher.get());
  if (!session) {
    pad->crypto.pointcipher = std::make_unique<PadAesSession>();
    session = static_cast<PadAesSession*>(pad->crypto.pointcipher.get());
  }
  return session;
}

// Waits for the PUK3 key of the key thread (started now when the open did
// not start it); 0 and the key's state, or -19.
int WaitForPuk3(PadDesk* pad, std::shared_ptr<Puk3State>* out) {
  PadCrypto* record = CryptoOf(pad);
  if (!record) return kStatusNullPointer;
  std::shared_ptr<Puk3State> state = record->puk3;
  // Status 0 means no key thread was started, so one is started now; a thread that is already
  // generating is simply waited for.
  if (PUK3Status(pad) == 0) {
    if (const int s = StartPuk3Thread(pad); s != kStatusOk) return s;
  }
  // Polls every 5 ms for at most 20 s, about 4000 rounds. The state lock is held only for each
  // check, so the key thread can publish its result in between.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPuk3WaitMs);
  for (;;) {
    {
      std::lock_guard guard(state->lock);
      // Ready without a key counts as not yet done, so the wait goes on until the time limit.
      if (state->status == kPuk3Ready && state->key) break;
      if (state->status == kPuk3Failed || state->status == kPuk3Skip) return kStatusSystemResource;
    }
    if (std::chrono::steady_clock::now() > limit) return kStatusSystemResource;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *out = std::move(state);
  return kStatusOk;
}

// Fetches the pad's session key: the PUK3 key's public part goes to object
// 33, the key comes back wrapped for it in object 34.
int FetchSessionKey(PadDesk* pad) {
  constexpr std::string_view kName = "RSAWritePUK3";
  {
    std::lock_guard guard(pad->link.capturelock);
    PadAesSession* s = SessionLocked(pad);
    // The lock is released before the pad exchange below, so it is not held while the pad commands
    // wait.
    if (s->haveSessionKey) return kStatusOk;
  }
  CryptoLogBegins(kName);
  std::shared_ptr<Puk3State> puk3;
  if (const int s = WaitForPuk3(pad, &puk3); s != kStatusOk) {
    CommandLog("TolvarinAPICrypto: RSAWritePUK3() returns because the PUK3 key is missing:", s);
    return s;
  }
  std::vector<uint8_t> modulus;
  int bits = 0;
  {
    std::lock_guard guard(puk3->lock);
    modulus = puk3->key->Modulus();
    bits = puk3->key->Bits();
  }
  // The modulus is reversed to least significant byte first and then zero-padded at the end, which
  // is its most significant side, up to the key size. For example, a 2048-bit key always gives 256
  // bytes, even when Modulus returns 255.
  std::reverse(modulus.begin(), modulus.end());
  modulus.resize(static_cast<size_t>(bits / 8), 0);
  if (const int s = RSAWriteNumber(pad, rsaobj::kExchangeKey, modulus.data(), static_cast<uint32_t>(modulus.size()));
      s != kStatusOk) {
    return CryptoLogReturns(kName, s);
  }
  // The wrapped key is read at the modulus length, because an RSA result is as long as the key.
  std::vector<uint8_t> wrapped(modulus.size());
  if (const int s = RSAReadNumber(pad, rsaobj::kWrappedSessionKey, wrapped.data(), static_cast<uint32_t>(wrapped.size()));
      s != kStatusOk) {
    return CryptoLogReturns(kName, s);
  }
  // The wrapped key is reversed back to most significant byte first for the PKCS#1 decryption, and
  // the key pointer is checked again under its lock.
  std::reverse(wrapped.begin(), wrapped.end());
  std::vector<uint8_t> clear;
  bool unwrapped = false;
  {
    std::lock_guard guard(puk3->lock);
    unwrapped = puk3->key && puk3->key->DecryptPkcs1(wrapped, &clear);
  }
  // A failed unwrap, or a clear value other than 32 bytes, is refused; whatever clear bytes exist
  // are wiped either way.
  if (!unwrapped || clear.size() != kSessionKeyBytes) {
    platform::SecureWipe(clear.data(), clear.size());
    CommandLog("TolvarinAPICrypto: RSAWritePUK3() returns -20 because the session key does not unwrap");
    return kStatusProtocol;
  }
  {
    std::lock_guard guard(pad->link.capturelock);
    PadAesSession* s = SessionLocked(pad);
    std::copy(clear.begin(), clear.end(), s->sessionKey.begin());
    s->haveSessionKey = true;
  }
  // Once this buffer is wiped, the copy in the session is the only one left.
  platform::SecureWipe(clear.data(), clear.size());
  return CryptoLogReturns(kName, kStatusOk);
}

uint32_t Wait(const PadDesk* pad) { return CryptoWait(pad); }

}  // namespace

int StartPuk3Thread(PadDesk* pad) {
  // Marked as under way before the thread runs, so that a first AES use
  // right after the open waits for this key instead of starting another.
  SetPUK3Status(pad, kPuk3Generating);
  const int status = CreateRSAGenPUK3Thread(pad);
  // If the thread cannot be created, the state becomes failed, so WaitForPuk3 returns at once
  // instead of waiting out the full 20 s.
  if (status != kStatusOk) SetPUK3Status(pad, kPuk3Failed);
  return status;
}

bool NeedsVectorExchange(const PadDesk* pad) {
  using namespace vx::link;
  // Example: a Varen for which FwAtLeast(pad, 2, 14) is false needs the start/stop exchange. A
  // Morva uses 2.18 as its bound, and a Trell or Faxon uses 1.33.
  return (IsVaren(pad) && !FwAtLeast(pad, 2, 14)) || (IsMorva(pad) && !FwAtLeast(pad, 2, 18)) ||
         (IsTrell(pad) && !FwAtLeast(pad, 1, 33)) || (IsFaxon(pad) && !FwAtLeast(pad, 1, 33));
}

int AESSetKey(PadDesk* pad, const uint8_t* key, size_t size) {
  constexpr std::string_view kName = "AESSetKey";
  CryptoLogBegins(kName);
  if (!pad || !key) return CryptoLogReturns(kName, kStatusNullPointer);
  if (size != 16 && size != 32) return CryptoLogReturns(kName, kStatusInvalidArgument);
  {
    std::lock_guard guard(pad->link.capturelock);
    AesState& aes = SessionLocked(pad)->aes;
    // The host key is loaded before the pad is asked and stays loaded if the pad refuses;
    // AesExchangeBegin then clears it through AesExchangeEnd.
    std::copy(key, key + size, aes.key.begin());
    aes.keyBytes = size;
  }
  // A 5-byte 0xA8 request carrying only the key-set selector; the key bytes themselves are not
  // placed in this message.
  DAZIZEMSG m = NewMsg(0xA8, 5);
  PutU32(m, 1, rsaobj::kAesKeySet);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, Wait(pad)) != 0) return CryptoLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPICrypto: AESSetKey() returns -20 because msg is not 0x90 but", MsgType(reply));
    return kStatusProtocol;
  }
  return CryptoLogReturns(kName, kStatusOk);
}

int AESSetCBCVector(PadDesk* pad) {
  constexpr std::string_view kName = "AESSetCBCVector";
  CryptoLogBegins(kName);
  if (!pad) return CryptoLogReturns(kName, kStatusNullPointer);
  bool active = false;
  {
    std::lock_guard guard(pad->link.capturelock);
    AesState& aes = SessionLocked(pad)->aes;
    // The host vector is zeroed in every case, whether or not the pad needs the exchange.
    aes.vector.fill(0);
    active = aes.Active();
  }
  // Without a loaded key, or on firmware that resets its own vector, no message is sent.
  if (!active || !NeedsVectorExchange(pad)) return CryptoLogReturns(kName, kStatusOk);
  // Such firmware zeroes its vector when a capture starts: an empty one.
  bool started = false;
  // The start is tried at most twice, and a reply other than 0x92 repeats it. Once the start
  // succeeds, the stop decides the result, with 0x93 as the only success.
  for (int round = 0; round < 2; ++round) {
    DAZIZEMSG reply{};
    if (!started) {
      const DAZIZEMSG start = NewMsg(0x82, 5);
      if (PadCommPutBefehl(pad, &start, &reply, Wait(pad)) != 0) return CryptoLogReturns(kName, kStatusProtocol);
      if (MsgType(reply) != 0x92) continue;
      started = true;
    }
    const DAZIZEMSG stop = NewMsg(0x83, 1);
    if (PadCommPutBefehl(pad, &stop, &reply, Wait(pad)) != 0) return CryptoLogReturns(kName, kStatusProtocol);
    if (MsgType(reply) == 0x93) return CryptoLogReturns(kName, kStatusOk);
    CommandLogHex("TolvarinAPICrypto: AESSetCBCVector() returns -20 because msg is not 0x93 but", MsgType(reply));
    return kStatusProtocol;
  }
  CommandLog("TolvarinAPICrypto: AESSetCBCVector() returns -20 because msg is not 0x93 but 0x92 never came");
  return kStatusProtocol;
}

int AesExchangeBegin(PadDesk* pad) {
  // aesmode 1 opens the pad without the key exchange, so no session key can be fetched.
  if (pad->open.aesmode == 1) {
    CommandLog("TolvarinAPICrypto: AesExchange() returns -25 because aesmode =", 1);
    return kStatusNotSupported;
  }
  if (const int s = FetchSessionKey(pad); s != kStatusOk) return s;
  std::array<uint8_t, kSessionKeyBytes> key{};
  {
    std::lock_guard guard(pad->link.capturelock);
    // The key is copied out so that AESSetKey, which takes capturelock itself, is called without
    // it held; the copy is wiped right after.
    key = SessionLocked(pad)->sessionKey;
  }
  int status = AESSetKey(pad, key.data(), key.size());
  platform::SecureWipe(key.data(), key.size());
  if (status == kStatusOk) status = AESSetCBCVector(pad);
  // Any failure clears the AES state but leaves the session key in place for a later attempt.
  if (status != kStatusOk) AesExchangeEnd(pad);
  return status;
}

void AesExchangeEnd(PadDesk* pad) {
  std::lock_guard guard(pad->link.capturelock);
  // Only the AES key and vector are cleared; the session object and its session key remain, so the
  // next AesExchangeBegin skips the fetch.
  if (auto* s = dynamic_cast<PadAesSession*>(pad->crypto.pointcipher.get())) s->aes.Clear();
}

int AesDecryptChained(PadDesk* pad, uint8_t* data, size_t size) {
  std::lock_guard guard(pad->link.capturelock);
  auto* s = dynamic_cast<PadAesSession*>(pad->crypto.pointcipher.get());
  if (!s) return kStatusInvalidArgument;
  // Blocks go through the running chain in order, and a tail shorter than 16 bytes is left as it
  // is. The first failure stops the loop, with the earlier blocks already decrypted.
  for (size_t b = 0; b + 16 <= size; b += 16)
    if (const int status = AESDecrypt(&s->aes, data + b); status != kStatusOk) return status;
  return kStatusOk;
}

int AesEncryptBlocks(PadDesk* pad, uint8_t* data, size_t size) {
  // The size is checked before capturelock is taken.
  if (size % 16 != 0) return kStatusInvalidArgument;
  std::lock_guard guard(pad->link.capturelock);
  auto* s = dynamic_cast<PadAesSession*>(pad->crypto.pointcipher.get());
  if (!s || !s->aes.Active()) return kStatusInvalidArgument;
  const std::span<const uint8_t> key(s->aes.key.data(), s->aes.keyBytes);
  // Each block is encrypted on its own with the working key, without the CBC vector, and the
  // vector is not moved.
  for (size_t b = 0; b < size; b += 16)
    if (!platform::crypto::AesEncryptBlock(key, data + b, data + b)) return kStatusSystemResource;
  return kStatusOk;
}

int RSAWriteNumberEncrypted(PadDesk* pad, uint32_t object, const uint8_t* data, uint32_t size) {
  constexpr std::string_view kName = "RSAWriteNumberEncrypted";
  CryptoLogBegins(kName);
  if (!data) return CryptoLogReturns(kName, kStatusNullPointer);
  if (size % 16 != 0) return CryptoLogReturns(kName, kStatusInvalidArgument);
  // Object 19 is written only after request 35, so the pad expects the encrypted hash.
  if (object == rsaobj::kSignHash) {
    if (const int s = RsaPadCommand(pad, kName, rsaobj::kSignHashFollows, nullptr, 0, Wait(pad)); s != kStatusOk)
      return CryptoLogReturns(kName, s);
  }
  // The caller's data is copied so that it stays unencrypted. The copy is wiped whether or not the
  // write succeeds, and it is written in 16-byte units so AES blocks stay whole.
  std::vector<uint8_t> blocks(data, data + size);
  int status = AesEncryptBlocks(pad, blocks.data(), blocks.size());
  if (status == kStatusOk) status = RSAWriteNumber(pad, object, blocks.data(), size, 16);
  platform::SecureWipe(blocks.data(), blocks.size());
  return CryptoLogReturns(kName, status);
}

}  // namespace vx::commands
