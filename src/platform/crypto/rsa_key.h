#pragma once
// An RSA key pair or public key (the CryptoAPI key handle's role). Numbers
// are big-endian byte strings, most significant byte first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vx::platform::crypto {

// Digests that the signing and certificate functions take.
enum class DigestAlgorithm { kSha1, kSha256, kSha512 };

class RsaKey {
 public:
  RsaKey();
  ~RsaKey();
  RsaKey(RsaKey&&) noexcept;
  RsaKey& operator=(RsaKey&&) noexcept;
  RsaKey(const RsaKey&) = delete;
  RsaKey& operator=(const RsaKey&) = delete;

  // A new key pair of `bits` (public exponent 65537); empty on failure.
  static std::optional<RsaKey> Generate(int bits);
  // A private key from PKCS#8 or traditional DER, or from PEM.
  static std::optional<RsaKey> FromPrivateKey(std::span<const uint8_t> data);
  // A public key from SubjectPublicKeyInfo DER.
  static std::optional<RsaKey> FromPublicKeyDer(std::span<const uint8_t> der);
  // A public key from its modulus and exponent.
  static std::optional<RsaKey> FromPublicNumbers(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent);

  bool Valid() const { return impl_ != nullptr; }
  bool HasPrivateKey() const;
  int Bits() const;
  int Bytes() const { return (Bits() + 7) / 8; }
  std::vector<uint8_t> Modulus() const;
  std::vector<uint8_t> PublicExponent() const;
  // Same modulus and exponent.
  bool SamePublicKey(const RsaKey& other) const;

  // SubjectPublicKeyInfo DER.
  std::vector<uint8_t> PublicKeyDer() const;
  // PKCS#8 DER of the private key (a secret: the caller wipes it).
  std::vector<uint8_t> PrivateKeyDer() const;

  // RSA with PKCS#1 v1.5 padding. False on failure (out left empty).
  bool EncryptPkcs1(std::span<const uint8_t> data, std::vector<uint8_t>* out) const;
  bool DecryptPkcs1(std::span<const uint8_t> data, std::vector<uint8_t>* out) const;
  // PKCS#1 v1.5 signature of a digest computed with `algorithm`, and its check.
  bool SignDigest(DigestAlgorithm algorithm, std::span<const uint8_t> digest, std::vector<uint8_t>* out) const;
  bool VerifyDigest(DigestAlgorithm algorithm, std::span<const uint8_t> digest,
                    std::span<const uint8_t> signature) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend struct NativeAccess;
};

}  // namespace vx::platform::crypto
