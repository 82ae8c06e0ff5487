/*
 * Wraps OpenSSL RSA keys behind RsaKey. The factory functions build or decode an EVP_PKEY and hand
 * it to Wrap, which takes ownership and rejects anything that is not RSA. Accessors read numbers
 * and encodings through OpenSSL parameter and DER calls, and give empty results for an empty key.
 * Encryption, decryption and signing share PkeyOp, which runs one PKCS#1 v1.5 operation using
 * OpenSSL's two-call size protocol.
 */
#include "platform/crypto/rsa_key.h"

#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "platform/crypto/native.h"
#include "platform/secure_wipe.h"

namespace vx::platform::crypto {
namespace {

// Deleters for the OpenSSL handles used below, so each is released on every early return of the
// functions that build keys.
struct BnFree {
  void operator()(BIGNUM* p) const { BN_free(p); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

// Accepts null, because a failed decode or generate leaves a null key, and reports it as not RSA.
bool IsRsa(EVP_PKEY* pkey) { return pkey && EVP_PKEY_is_a(pkey, "RSA"); }

// Returns the minimal-length big-endian bytes of one key number, with no leading zeros; for the
// exponent 65537 that is the three bytes 01 00 01. Empty when the key is null or lacks the number.
std::vector<uint8_t> BnBytes(EVP_PKEY* pkey, const char* name) {
  BIGNUM* raw = nullptr;
  if (!pkey || EVP_PKEY_get_bn_param(pkey, name, &raw) != 1) return {};
  BnPtr bn(raw);
  std::vector<uint8_t> out(static_cast<size_t>(BN_num_bytes(bn.get())));
  BN_bn2bin(bn.get(), out.data());
  return out;
}

// Takes ownership of pkey in every case, so a null or non-RSA key is freed here and callers never
// free it after this call.
std::optional<RsaKey> Wrap(EVP_PKEY* pkey) {
  PkeyPtr owned(pkey);
  if (!IsRsa(owned.get())) return std::nullopt;
  return NativeAccess::WrapKey(std::move(owned));
}

// One RSA operation through an EVP_PKEY_CTX with PKCS#1 v1.5 padding.
template <typename Init, typename Op>
bool PkeyOp(EVP_PKEY* pkey, Init init, Op op, const EVP_MD* md, std::span<const uint8_t> in,
            std::vector<uint8_t>* out) {
  out->clear();
  if (!pkey) return false;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
  if (!ctx || init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) return false;
  if (md && EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1) return false;
  size_t size = 0;
  // The first call, with a null buffer, only reports an upper bound on the output size; the second
  // call writes into a buffer of that size.
  if (op(ctx.get(), nullptr, &size, in.data(), in.size()) != 1) return false;
  std::vector<uint8_t> result(size);
  if (op(ctx.get(), result.data(), &size, in.data(), in.size()) != 1) {
    // The buffer may hold secret output, so it is wiped before being dropped.
    SecureWipe(result.data(), result.size());
    return false;
  }
  // The real length can be smaller than the bound, as when decryption strips the padding.
  result.resize(size);
  *out = std::move(result);
  return true;
}

}  // namespace

const EVP_MD* DigestOf(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::kSha1: return EVP_sha1();
    case DigestAlgorithm::kSha256: return EVP_sha256();
    case DigestAlgorithm::kSha512: return EVP_sha512();
  }
  return nullptr;
}

// Defaulted here, where Impl is complete, because destroying a unique_ptr<Impl> needs the full
// type.
RsaKey::RsaKey() = default;
RsaKey::~RsaKey() = default;
RsaKey::RsaKey(RsaKey&&) noexcept = default;
RsaKey& RsaKey::operator=(RsaKey&&) noexcept = default;

std::optional<RsaKey> RsaKey::Generate(int bits) {
  // Sizes outside 512 to 16384 bits are refused before OpenSSL is asked.
  if (bits < 512 || bits > 16384) return std::nullopt;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1)
    return std::nullopt;
  EVP_PKEY* pkey = nullptr;
  if (EVP_PKEY_generate(ctx.get(), &pkey) != 1) return std::nullopt;
  return Wrap(pkey);
}

std::optional<RsaKey> RsaKey::FromPrivateKey(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  // DER is tried before PEM. Each attempt gets a fresh decoder, and a failed attempt frees
  // whatever key it left behind.
  for (const char* format : {"DER", "PEM"}) {
    EVP_PKEY* pkey = nullptr;
    OSSL_DECODER_CTX* dctx = OSSL_DECODER_CTX_new_for_pkey(&pkey, format, nullptr, "RSA", EVP_PKEY_KEYPAIR,
                                                           nullptr, nullptr);
    if (!dctx) continue;
    const unsigned char* p = data.data();
    size_t len = data.size();
    const bool ok = OSSL_DECODER_from_data(dctx, &p, &len) == 1;
    OSSL_DECODER_CTX_free(dctx);
    if (ok) return Wrap(pkey);
    EVP_PKEY_free(pkey);
  }
  return std::nullopt;
}

std::optional<RsaKey> RsaKey::FromPublicKeyDer(std::span<const uint8_t> der) {
  const unsigned char* p = der.data();
  // d2i_PUBKEY gives null for malformed input; Wrap turns that, and any public key that is not
  // RSA, into no result.
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  return Wrap(pkey);
}

std::optional<RsaKey> RsaKey::FromPublicNumbers(std::span<const uint8_t> modulus, std::span<const uint8_t> exponent) {
  if (modulus.empty() || exponent.empty()) return std::nullopt;
  // Both numbers are read as big-endian unsigned bytes, so leading zero bytes make no difference.
  BnPtr n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
  BnPtr e(BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr));
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
  if (!n || !e || !bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
    return std::nullopt;
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* pkey = nullptr;
  // Imported as a public key only, so HasPrivateKey reports false for the result.
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return std::nullopt;
  return Wrap(pkey);
}

bool RsaKey::HasPrivateKey() const {
  BIGNUM* d = nullptr;
  // The presence of the private exponent d decides the answer; the copy fetched to test it is
  // secret, so it is cleared as it is freed.
  if (!impl_ || EVP_PKEY_get_bn_param(impl_->pkey.get(), OSSL_PKEY_PARAM_RSA_D, &d) != 1) return false;
  BN_clear_free(d);
  return true;
}

int RsaKey::Bits() const { return impl_ ? EVP_PKEY_get_bits(impl_->pkey.get()) : 0; }

std::vector<uint8_t> RsaKey::Modulus() const { return BnBytes(NativeKey(*this), OSSL_PKEY_PARAM_RSA_N); }

std::vector<uint8_t> RsaKey::PublicExponent() const { return BnBytes(NativeKey(*this), OSSL_PKEY_PARAM_RSA_E); }

bool RsaKey::SamePublicKey(const RsaKey& other) const {
  // Two empty keys never compare equal.
  return Valid() && other.Valid() && EVP_PKEY_eq(NativeKey(*this), NativeKey(other)) == 1;
}

std::vector<uint8_t> RsaKey::PublicKeyDer() const {
  unsigned char* der = nullptr;
  // Given a null output pointer, i2d_PUBKEY allocates the DER itself, so it is copied out before
  // OPENSSL_free.
  const int len = impl_ ? i2d_PUBKEY(impl_->pkey.get(), &der) : -1;
  if (len <= 0) return {};
  std::vector<uint8_t> out(der, der + len);
  OPENSSL_free(der);
  return out;
}

std::vector<uint8_t> RsaKey::PrivateKeyDer() const {
  if (!HasPrivateKey()) return {};
  // A secure-memory BIO holds the encoding while it is built. No cipher or passphrase is passed,
  // so the PKCS#8 is unencrypted.
  BioPtr bio(BIO_new(BIO_s_secmem()));
  if (!bio || i2d_PKCS8PrivateKey_bio(bio.get(), impl_->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return {};
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  if (len <= 0) return {};
  std::vector<uint8_t> out(data, data + len);
  return out;
}

bool RsaKey::EncryptPkcs1(std::span<const uint8_t> data, std::vector<uint8_t>* out) const {
  return PkeyOp(NativeKey(*this), EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, nullptr, data, out);
}

bool RsaKey::DecryptPkcs1(std::span<const uint8_t> data, std::vector<uint8_t>* out) const {
  if (!HasPrivateKey()) return false;
  return PkeyOp(NativeKey(*this), EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, nullptr, data, out);
}

bool RsaKey::SignDigest(DigestAlgorithm algorithm, std::span<const uint8_t> digest, std::vector<uint8_t>* out) const {
  if (!HasPrivateKey()) return false;
  return PkeyOp(NativeKey(*this), EVP_PKEY_sign_init, EVP_PKEY_sign, DigestOf(algorithm), digest, out);
}

bool RsaKey::VerifyDigest(DigestAlgorithm algorithm, std::span<const uint8_t> digest,
                          std::span<const uint8_t> signature) const {
  EVP_PKEY* pkey = NativeKey(*this);
  // Verification writes no output, so it builds its own context instead of going through PkeyOp.
  // Its padding and digest setup must match what SignDigest uses.
  if (!pkey) return false;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
  return ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
         EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
         EVP_PKEY_CTX_set_signature_md(ctx.get(), DigestOf(algorithm)) == 1 &&
         EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

}  // namespace vx::platform::crypto
