#pragma once
// Inside platform/crypto only: the OpenSSL objects behind the wrapper
// classes, each owned by a unique_ptr with its free function.
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/crypto/certificate.h"
#include "platform/crypto/rsa_key.h"

namespace vx::platform::crypto {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
struct Pkcs12Free {
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct X509StackFree {
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Free>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct RsaKey::Impl {
  PkeyPtr pkey;
};
struct Certificate::Impl {
  X509Ptr x509;
};

struct NativeAccess {
  // Borrowed views for the other wrapper files.
  static EVP_PKEY* Key(const RsaKey& key) { return key.impl_ ? key.impl_->pkey.get() : nullptr; }
  static X509* Cert(const Certificate& cert) { return cert.impl_ ? cert.impl_->x509.get() : nullptr; }
  // Take ownership of an OpenSSL object (one reference); empty for null.
  static RsaKey WrapKey(PkeyPtr pkey) {
    RsaKey key;
    if (pkey) key.impl_ = std::make_unique<RsaKey::Impl>(RsaKey::Impl{std::move(pkey)});
    return key;
  }
  static Certificate WrapCert(X509Ptr x509) {
    Certificate cert;
    if (x509) cert.impl_ = std::make_unique<Certificate::Impl>(Certificate::Impl{std::move(x509)});
    return cert;
  }
};
inline EVP_PKEY* NativeKey(const RsaKey& key) { return NativeAccess::Key(key); }
inline X509* NativeCert(const Certificate& cert) { return NativeAccess::Cert(cert); }

// The digest of a hash algorithm number of ours.
const EVP_MD* DigestOf(DigestAlgorithm algorithm);

}  // namespace vx::platform::crypto
