#pragma once
// The pad cryptography commands' per-pad record: the AES session, the pad
// certificate's chain, the host signing context, the last PKCS#7 message and
// the PUK3 (host exchange key) state.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "commands/crypto/aes_state.h"
#include "link/crypto_record.h"
#include "platform/crypto/certificate.h"
#include "platform/crypto/rsa_key.h"

struct PadDesk;

namespace vx::commands {

// The pad certificate's chain as CreateCertChain built it.
struct CertChain {
  std::vector<platform::crypto::Certificate> elements;  // pad certificate first
  uint32_t errorStatus = 0;  // platform::crypto::ChainErrorBits
};

// The host key and self-signed "CN=Tolvarin" certificate that stand in for
// the pad while a PKCS#7 message is built.
struct SigningContext {
  platform::crypto::RsaKey key;
  platform::crypto::Certificate certificate;
  int bits = 0;
};

// PUK3 status values.
inline constexpr int kPuk3Skip = 2;
inline constexpr int kPuk3Generating = 3;
inline constexpr int kPuk3Ready = 4;
inline constexpr int kPuk3Failed = -19;

// Shared with the generating thread, which may outlive a close.
struct Puk3State {
  std::mutex lock;  // the pad's PUK3 lock
  int status = 0;
  std::optional<platform::crypto::RsaKey> key;
  int bits = 0;
};

struct PadCrypto : link::CryptoRecord {
  AesState aes;
  std::optional<CertChain> chain;
  std::optional<SigningContext> signing;
  std::vector<uint8_t> pkcs7;  // the last PKCS#7 message
  std::shared_ptr<Puk3State> puk3 = std::make_shared<Puk3State>();
  ~PadCrypto() override;
};

// The pad's record, made on first use; null for a null pad.
PadCrypto* CryptoOf(PadDesk* pad);

// Drops the pad's keys, certificates and message (the AES key is wiped);
// the PUK3 thread is closed first.
void ForgetPadCrypto(PadDesk* pad);

}  // namespace vx::commands
