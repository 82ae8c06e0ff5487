#pragma once
// An X.509 certificate (the CryptoAPI certificate context's role).
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/crypto/rsa_key.h"

namespace vx::platform::crypto {

// One attribute of a distinguished name: short name ("CN", "O", or the
// dotted OID when it has none) and value as UTF-8.
struct NameEntry {
  std::string type;
  std::string value;
};

// What a self-signed certificate is made of.
struct SelfSignedRequest {
  std::string commonName;
  bool digitalSignatureUsage = true;  // key usage extension, critical
  time_t notBefore = 0;
  time_t notAfter = 0;
  std::vector<uint8_t> serial;  // big-endian; empty: 16 random bytes
  DigestAlgorithm digest = DigestAlgorithm::kSha256;
};

class Certificate {
 public:
  Certificate();
  ~Certificate();
  Certificate(Certificate&&) noexcept;
  Certificate& operator=(Certificate&&) noexcept;
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;

  // DER, or PEM text.
  static std::optional<Certificate> Parse(std::span<const uint8_t> data);
  // A certificate signed by its own key (the key must hold the private part).
  static std::optional<Certificate> CreateSelfSigned(const RsaKey& key, const SelfSignedRequest& request);
  // A copy of `base` that carries the subject, issuer, serial number and
  // public key of `identity`, signed again with `signer`: the host stand-in
  // for a certificate whose private key stays in a pad.
  static std::optional<Certificate> CreateStandIn(const Certificate& base, const Certificate& identity,
                                                  const RsaKey& signer);
  std::optional<Certificate> Copy() const;

  bool Valid() const { return impl_ != nullptr; }
  std::vector<uint8_t> Der() const;
  std::vector<uint8_t> SubjectDer() const;
  std::vector<uint8_t> IssuerDer() const;
  // Name attributes in their encoded order (the most general one first).
  std::vector<NameEntry> Subject() const;
  std::vector<NameEntry> Issuer() const;
  // Big-endian, most significant byte first, without sign padding.
  std::vector<uint8_t> SerialNumber() const;
  time_t NotBefore() const;
  time_t NotAfter() const;
  // The public key; empty when it is not RSA.
  std::optional<RsaKey> PublicKey() const;
  int KeyBits() const;
  // Subject equals issuer and the signature checks with the own key.
  bool SelfSigned() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend struct NativeAccess;
};

}  // namespace vx::platform::crypto
