/*
 * Provides the simulator's cryptography on OpenSSL: RSA keys are generated, imported from DER or a
 * little-endian modulus, and exported as fixed-width little-endian numbers; there are self-signed
 * certificates, PKCS#1 v1.5 encryption and signing of precomputed digests, and a CBC chain built
 * one AES-256 block at a time. Hash codes 1–3 pick SHA-512, SHA-256 and SHA-1 through DigestOf, so
 * DigestLength, Digest and RsaSignDigest always agree on sizes. Keys travel as Pkey smart pointers
 * freed by PkeyFree. Failures come back as empty Bytes, a null Pkey or false rather than
 * exceptions. AesChain keeps its IV between calls, so successive Encrypt or Decrypt calls continue
 * one chain.
 */
#include "crypto_engine.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>

namespace vxsim {

void PkeyFree::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }

namespace {

struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// The number is padded with zeros to exactly size bytes, least significant first; for example,
// exponent 65537 at size 4 gives 01 00 01 00. A value that does not fit makes BN_bn2lebinpad
// return -1, and the result is empty.
Bytes BnParamLe(const EVP_PKEY* key, const char* name, size_t size) {
  BIGNUM* bn = nullptr;
  if (!EVP_PKEY_get_bn_param(key, name, &bn)) return {};
  Bytes out(size, 0);
  const bool ok = BN_bn2lebinpad(bn, out.data(), static_cast<int>(size)) == static_cast<int>(size);
  BN_free(bn);
  return ok ? out : Bytes{};
}

const EVP_MD* DigestOf(int hashCode) {
  switch (hashCode) {
    case 1: return EVP_sha512();
    case 2: return EVP_sha256();
    case 3: return EVP_sha1();
    default: return nullptr;
  }
}

// A fresh ECB context is made for each 16-byte block with padding off, and the block is
// transformed in place; the CBC chaining is done by the callers.
bool AesBlock(const std::array<uint8_t, 32>& key, uint8_t* p, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  int len = 0;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_CipherUpdate(ctx, p, &len, p, 16) == 1 && len == 16;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

}  // namespace

// EVP_RSA_gen uses OpenSSL's default public exponent and returns null on failure, which gives a
// null Pkey.
Pkey GenerateRsaKey(int bits) { return Pkey(EVP_RSA_gen(static_cast<unsigned>(bits))); }

int KeyBits(const EVP_PKEY* key) { return key ? EVP_PKEY_get_bits(key) : 0; }

Bytes ModulusLe(const EVP_PKEY* key, size_t size) { return BnParamLe(key, OSSL_PKEY_PARAM_RSA_N, size); }
Bytes ExponentLe(const EVP_PKEY* key, size_t size) { return BnParamLe(key, OSSL_PKEY_PARAM_RSA_E, size); }

Pkey PublicKeyFromModulusLe(const Bytes& modulus) {
  BIGNUM* n = BN_lebin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr);
  BIGNUM* e = BN_new();
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY* key = nullptr;
  // The exponent is fixed at 65537, and a zero modulus is refused; any failed step leaves key
  // null, and everything built is freed below either way.
  if (n && e && bld && BN_set_word(e, 65537) && !BN_is_zero(n) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) &&
      (params = OSSL_PARAM_BLD_to_param(bld)) != nullptr) {
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1) EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params);
  }
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(n);
  BN_free(e);
  return Pkey(key);
}

Pkey PublicKeyFromDer(const Bytes& der) {
  const unsigned char* p = der.data();
  return Pkey(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

Pkey PrivateKeyFromDer(const Bytes& der) {
  const unsigned char* p = der.data();
  // d2i_AutoPrivateKey works out the key type from the DER itself.
  return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

Bytes SelfSignedCertificate(EVP_PKEY* key, const std::string& cn, const std::string& notBefore,
                            const std::string& notAfter) {
  X509* x = X509_new();
  if (!x) return {};
  Bytes out;
  uint8_t serial[8];
  RandomFill(serial, sizeof serial);
  // Clearing the top bit keeps the 8-byte serial a positive ASN.1 INTEGER.
  serial[0] &= 0x7F;
  BIGNUM* sn = BN_bin2bn(serial, sizeof serial, nullptr);
  X509_NAME* name = X509_get_subject_name(x);
  // "Z" is appended to mark the caller's times as UTC, as ASN1_TIME_set_string expects.
  const std::string nb = notBefore + "Z", na = notAfter + "Z";
  // Version value 2 is X.509 v3, and the issuer is set to the subject name because the certificate
  // signs itself.
  if (sn && X509_set_version(x, 2) && BN_to_ASN1_INTEGER(sn, X509_get_serialNumber(x)) &&
      ASN1_TIME_set_string(X509_getm_notBefore(x), nb.c_str()) &&
      ASN1_TIME_set_string(X509_getm_notAfter(x), na.c_str()) &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                 -1, 0) &&
      X509_set_issuer_name(x, name) && X509_set_pubkey(x, key) && X509_sign(x, key, EVP_sha256()) > 0) {
    // The first i2d_X509 call only measures the encoding; the second writes it into the sized
    // buffer.
    int len = i2d_X509(x, nullptr);
    if (len > 0) {
      out.resize(static_cast<size_t>(len));
      unsigned char* p = out.data();
      i2d_X509(x, &p);
    }
  }
  BN_free(sn);
  X509_free(x);
  return out;
}

Bytes RsaEncrypt(EVP_PKEY* key, const Bytes& data) {
  Ctx ctx(EVP_PKEY_CTX_new(key, nullptr));
  size_t len = 0;
  // The first EVP_PKEY_encrypt gives an upper bound on the output size, and the real length is
  // trimmed after the second call.
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &len, data.data(), data.size()) != 1)
    return {};
  Bytes out(len);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &len, data.data(), data.size()) != 1) return {};
  out.resize(len);
  return out;
}

size_t DigestLength(int hashCode) {
  const EVP_MD* md = DigestOf(hashCode);
  return md ? static_cast<size_t>(EVP_MD_get_size(md)) : 0;
}

Bytes Digest(int hashCode, const Bytes& data) {
  const EVP_MD* md = DigestOf(hashCode);
  if (!md) return {};
  Bytes out(static_cast<size_t>(EVP_MD_get_size(md)));
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1) return {};
  return out;
}

Bytes RsaSignDigest(EVP_PKEY* key, int hashCode, const Bytes& digest) {
  const EVP_MD* md = DigestOf(hashCode);
  // The digest must already be the hash's length, for example 32 bytes for code 2; with the
  // signature digest set, OpenSSL wraps it in PKCS#1 v1.5 DigestInfo before signing.
  if (!md || digest.size() != DigestLength(hashCode)) return {};
  Ctx ctx(EVP_PKEY_CTX_new(key, nullptr));
  size_t len = 0;
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) != 1)
    return {};
  Bytes out(len);
  if (EVP_PKEY_sign(ctx.get(), out.data(), &len, digest.data(), digest.size()) != 1) return {};
  out.resize(len);
  return out;
}

bool RandomFill(uint8_t* p, size_t n) { return RAND_bytes(p, static_cast<int>(n)) == 1; }

bool AesChain::Encrypt(uint8_t* p, size_t n) {
  if (!haveKey_) return false;
  // Each plaintext block is XORed with the previous ciphertext, or with the IV for the first
  // block, then encrypted; the last ciphertext becomes iv_. A trailing part shorter than 16 bytes
  // is left untouched.
  for (size_t b = 0; b + 16 <= n; b += 16) {
    for (int i = 0; i < 16; ++i) p[b + i] ^= iv_[i];
    if (!AesBlock(key_, p + b, true)) return false;
    std::copy_n(p + b, 16, iv_.begin());
  }
  return true;
}

bool AesChain::Decrypt(uint8_t* p, size_t n) {
  if (!haveKey_) return false;
  for (size_t b = 0; b + 16 <= n; b += 16) {
    // The ciphertext is saved before decryption overwrites it, because it becomes the IV for the
    // next block.
    std::array<uint8_t, 16> next;
    std::copy_n(p + b, 16, next.begin());
    if (!AesBlock(key_, p + b, false)) return false;
    for (int i = 0; i < 16; ++i) p[b + i] ^= iv_[i];
    iv_ = next;
  }
  return true;
}

bool AesChain::DecryptUnchained(uint8_t* p, size_t n) const {
  if (!haveKey_) return false;
  // Each block is decrypted with no IV XOR, and iv_ is not touched.
  for (size_t b = 0; b + 16 <= n; b += 16)
    if (!AesBlock(key_, p + b, false)) return false;
  return true;
}

void AesChain::Forget() {
  // OPENSSL_cleanse wipes the key in a way the compiler cannot drop; after Forget every AesChain
  // operation returns false until haveKey_ is set again.
  OPENSSL_cleanse(key_.data(), key_.size());
  iv_.fill(0);
  haveKey_ = false;
}

}  // namespace vxsim
