/*
 * Gives a pad a host signing context: an RSA key as long as the pad certificate's key and a fresh
 * self-signed certificate for it. The key is kept in the user's key store under a name per length,
 * and is loaded or else generated and saved. CreateSigningContext takes the length from the
 * chain's front element and caches the context in the pad record. It rebuilds the context only
 * when that length changes.
 */
#include "commands/crypto/signing_context.h"

#include <ctime>
#include <string>

#include "commands/command_status.h"
#include "commands/crypto/crypto_log.h"
#include "platform/crypto/key_store.h"
#include "platform/crypto/last_error.h"

namespace vx::commands {
namespace {

namespace crypto = platform::crypto;

constexpr std::string_view kName = "CreateSigningContext";
constexpr const char* kSubject = "Tolvarin";
// One year of 365 days, 31,536,000 seconds, counted from the moment the certificate is made.
constexpr time_t kValiditySeconds = 365 * 24 * 3600;

// For example 2048 gives "signing-2048", so each key length has its own stored key.
std::string KeyName(int bits) { return "signing-" + std::to_string(bits); }

}  // namespace

std::optional<SigningContext> MakeSigningContext(int bits) {
  const crypto::KeyStore store = crypto::KeyStore::ForUser();
  std::optional<crypto::RsaKey> key = store.Load(KeyName(bits));
  // A stored key whose length differs from the name's is replaced by a new key saved under the
  // same name.
  if (!key || key->Bits() != bits) {
    key = crypto::RsaKey::Generate(bits);
    if (!key) {
      CryptoLog("CreateSigningContext(): CryptGenKey() failed with", static_cast<long long>(crypto::TakeLastError()));
      return std::nullopt;
    }
    // A generated key that cannot be saved fails the whole call instead of being used unsaved.
    if (!store.Save(KeyName(bits), *key)) {
      CryptoLog("CreateSigningContext(): CryptAcquireContext() failed with",
                static_cast<long long>(crypto::TakeLastError()));
      return std::nullopt;
    }
  }
  crypto::SelfSignedRequest request;
  request.commonName = kSubject;
  request.digitalSignatureUsage = true;
  // The certificate is created anew on every call, so its validity always starts now.
  request.notBefore = time(nullptr);
  request.notAfter = request.notBefore + kValiditySeconds;
  std::optional<crypto::Certificate> cert = crypto::Certificate::CreateSelfSigned(*key, request);
  if (!cert) {
    CryptoLog("CreateSigningContext(): CertCreateSelfSignCertificate() failed with",
              static_cast<long long>(crypto::TakeLastError()));
    return std::nullopt;
  }
  return SigningContext{std::move(*key), std::move(*cert), bits};
}

int CreateSigningContext(PadDesk* pad) {
  CryptoLogBegins(kName);
  PadCrypto* record = CryptoOf(pad);
  if (!record) return CryptoLogReturns(kName, kStatusNullPointer);
  if (!record->chain || record->chain->elements.empty()) {
    CryptoLog("CreateSigningContext() returns -3 because pcert1chain = NULL");
    return kStatusInvalidArgument;
  }
  const int bits = record->chain->elements.front().KeyBits();
  // An existing context with a matching key length is kept; no key store access happens.
  if (record->signing && record->signing->bits == bits) return CryptoLogReturns(kName, kStatusOk);
  std::optional<SigningContext> context = MakeSigningContext(bits);
  if (!context) return CryptoLogReturns(kName, kStatusSystemResource);
  record->signing = std::move(context);
  return CryptoLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
