/*
 * Builds PKCS#7 signed data with one signer and lets a signature made elsewhere be swapped in
 * later. CreatePkcs7Signed signs the content with the given key. Pkcs7SignedAttributes returns the
 * bytes a replacement signature has to cover, and Pkcs7ReplaceSignature writes new signature bytes
 * into the first signer's encrypted digest. Those last two decode the message afresh on each call
 * and accept only the signed type.
 */
#include "platform/crypto/pkcs7.h"

#include <openssl/pkcs7.h>

#include "platform/crypto/native.h"

namespace vx::platform::crypto {
namespace {

struct Pkcs7Free {
  void operator()(PKCS7* p) const { PKCS7_free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Pkcs7Free>;
// BIO_free_all, because PKCS7_dataInit returns a chain of BIOs.
struct BioAllFree {
  void operator()(BIO* p) const { BIO_free_all(p); }
};

std::vector<uint8_t> Encode(PKCS7* p7) {
  unsigned char* der = nullptr;
  const int len = i2d_PKCS7(p7, &der);
  if (len <= 0) return {};
  std::vector<uint8_t> out(der, der + len);
  OPENSSL_free(der);
  return out;
}

// Anything other than signed data yields null, so callers need not check the type again.
Pkcs7Ptr Decode(std::span<const uint8_t> message) {
  const unsigned char* p = message.data();
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(message.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get())) return nullptr;
  return p7;
}

// Only the first signer is ever used; null when there is none.
PKCS7_SIGNER_INFO* FirstSigner(PKCS7* p7) {
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7);
  return signers && sk_PKCS7_SIGNER_INFO_num(signers) > 0 ? sk_PKCS7_SIGNER_INFO_value(signers, 0) : nullptr;
}

}  // namespace

std::vector<uint8_t> CreatePkcs7Signed(const Pkcs7Request& request) {
  X509* signer = request.signer ? NativeCert(*request.signer) : nullptr;
  EVP_PKEY* pkey = request.key ? NativeKey(*request.key) : nullptr;
  if (!signer || !pkey) return {};
  Pkcs7Ptr p7(PKCS7_new());
  if (!p7 || PKCS7_set_type(p7.get(), NID_pkcs7_signed) != 1 || PKCS7_content_new(p7.get(), NID_pkcs7_data) != 1)
    return {};
  // The signer is named by the certificate's issuer and serial; its key
  // need not match (the pad's signature replaces this one).
  PKCS7_SIGNER_INFO* si = PKCS7_add_signature(p7.get(), signer, pkey, DigestOf(request.digest));
  if (!si) return {};
  // Content type and signing time (null means now) are added here, and the message digest
  // attribute is added when PKCS7_dataFinal hashes the content.
  if (request.signedAttributes &&
      (PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)) != 1 ||
       PKCS7_add0_attrib_signing_time(si, nullptr) != 1))
    return {};
  for (const Certificate* c : request.certificates) {
    X509* x = c ? NativeCert(*c) : nullptr;
    if (!x || PKCS7_add_certificate(p7.get(), x) != 1) return {};
  }
  // Set before dataInit so the content is hashed but not embedded.
  if (request.detached) PKCS7_set_detached(p7.get(), 1);
  std::unique_ptr<BIO, BioAllFree> bio(PKCS7_dataInit(p7.get(), nullptr));
  if (!bio) return {};
  // The content passes through the digest BIO chain, and a short write fails the whole message.
  if (!request.content.empty() &&
      BIO_write(bio.get(), request.content.data(), static_cast<int>(request.content.size())) !=
          static_cast<int>(request.content.size()))
    return {};
  // Flushing pushes all buffered content through first; PKCS7_dataFinal then computes the digest
  // and makes the signature with pkey.
  if (BIO_flush(bio.get()) != 1 || PKCS7_dataFinal(p7.get(), bio.get()) != 1) return {};
  return Encode(p7.get());
}

std::vector<uint8_t> Pkcs7SignedAttributes(std::span<const uint8_t> message) {
  Pkcs7Ptr p7 = Decode(message);
  PKCS7_SIGNER_INFO* si = p7 ? FirstSigner(p7.get()) : nullptr;
  // Without authenticated attributes there is nothing to return, so the result is empty.
  if (!si || sk_X509_ATTRIBUTE_num(si->auth_attr) <= 0) return {};
  unsigned char* der = nullptr;
  // Encoded with the SET OF template that the signature is computed over, not with the implicit
  // tag the attributes carry inside SignerInfo.
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &der, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN));
  if (len <= 0) return {};
  std::vector<uint8_t> out(der, der + len);
  OPENSSL_free(der);
  return out;
}

std::vector<uint8_t> Pkcs7ReplaceSignature(std::span<const uint8_t> message, std::span<const uint8_t> signature) {
  Pkcs7Ptr p7 = Decode(message);
  PKCS7_SIGNER_INFO* si = p7 ? FirstSigner(p7.get()) : nullptr;
  // The bytes are stored in enc_digest exactly as given; an empty signature is refused.
  if (!si || signature.empty() ||
      ASN1_STRING_set(si->enc_digest, signature.data(), static_cast<int>(signature.size())) != 1)
    return {};
  return Encode(p7.get());
}

}  // namespace vx::platform::crypto
