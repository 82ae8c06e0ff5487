// The simulated pad's RSA and AES engine on OpenSSL: its own keys and
// certificates, signing, key wrapping and the AES blocks of its session key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bytes.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace vxsim {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const;
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// A new RSA key pair (public exponent 65537); null on failure.
Pkey GenerateRsaKey(int bits);
int KeyBits(const EVP_PKEY* key);
// Modulus / public exponent, least significant byte first, zero-padded to `size`.
Bytes ModulusLe(const EVP_PKEY* key, size_t size);
Bytes ExponentLe(const EVP_PKEY* key, size_t size);
// A public key from its modulus (least significant byte first) and 65537.
Pkey PublicKeyFromModulusLe(const Bytes& modulus);
Pkey PublicKeyFromDer(const Bytes& der);   // SubjectPublicKeyInfo
Pkey PrivateKeyFromDer(const Bytes& der);  // PKCS#8 or traditional
// A self-signed certificate (DER) for `key`, "CN=<cn>", validity as
// "YYMMDDhhmmss" texts.
Bytes SelfSignedCertificate(EVP_PKEY* key, const std::string& cn, const std::string& notBefore,
                            const std::string& notAfter);

// RSA PKCS#1 v1.5 encryption of `data` with the public half of `key`;
// result most significant byte first. Empty on failure.
Bytes RsaEncrypt(EVP_PKEY* key, const Bytes& data);
// PKCS#1 v1.5 signature of a digest; hashCode 1 SHA-512, 2 SHA-256, 3 SHA-1.
// Result most significant byte first; empty on failure.
Bytes RsaSignDigest(EVP_PKEY* key, int hashCode, const Bytes& digest);
// Digest length for a hash code, 0 for an unknown one.
size_t DigestLength(int hashCode);
Bytes Digest(int hashCode, const Bytes& data);

bool RandomFill(uint8_t* p, size_t n);

// AES-256 with a running CBC vector.
class AesChain {
 public:
  void SetKey(const std::array<uint8_t, 32>& key) { key_ = key; haveKey_ = true; }
  bool HasKey() const { return haveKey_; }
  void ResetVector() { iv_.fill(0); }
  // Encrypts / decrypts whole 16-byte blocks in place. False without a key.
  bool Encrypt(uint8_t* p, size_t n);
  bool Decrypt(uint8_t* p, size_t n);
  // Blocks on their own, without the chain (what the host sends).
  bool DecryptUnchained(uint8_t* p, size_t n) const;
  void Forget();

 private:
  std::array<uint8_t, 32> key_{};
  std::array<uint8_t, 16> iv_{};
  bool haveKey_ = false;
};

}  // namespace vxsim
