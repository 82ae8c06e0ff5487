/*
 * Imports and exports PKCS#12 through OpenSSL. Import decodes DER and unpacks the key, certificate
 * and extra certificates into owning wrappers, retrying with no password when an empty one fails.
 * Export gathers the chain into a stack that holds its own references, then encodes the result.
 */
#include "platform/crypto/pkcs12.h"

#include "platform/crypto/native.h"

namespace vx::platform::crypto {
namespace {

// PKCS12_parse hands over one reference to each output, so each one goes straight into an owning
// pointer. A non-RSA key is dropped when ownedKey goes out of scope.
std::optional<Pkcs12Contents> Parse(PKCS12* p12, const char* password) {
  EVP_PKEY* pkey = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  if (PKCS12_parse(p12, password, &pkey, &cert, &ca) != 1) return std::nullopt;
  PkeyPtr ownedKey(pkey);
  X509Ptr ownedCert(cert);
  X509StackPtr ownedChain(ca);
  Pkcs12Contents contents;
  if (ownedKey && EVP_PKEY_is_a(ownedKey.get(), "RSA")) contents.key = NativeAccess::WrapKey(std::move(ownedKey));
  if (ownedCert) contents.certificate = NativeAccess::WrapCert(std::move(ownedCert));
  // Shifting from the front keeps the file's order. Each reference moves into its wrapper, leaving
  // the emptied stack with nothing else to free.
  while (ownedChain && sk_X509_num(ownedChain.get()) > 0) {
    contents.chain.push_back(NativeAccess::WrapCert(X509Ptr(sk_X509_shift(ownedChain.get()))));
  }
  return contents;
}

}  // namespace

std::optional<Pkcs12Contents> ImportPkcs12(std::span<const uint8_t> data, const std::string& password) {
  if (data.empty()) return std::nullopt;
  const unsigned char* p = data.data();
  Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(data.size())));
  if (!p12) return std::nullopt;
  if (auto contents = Parse(p12.get(), password.c_str())) return contents;
  // A file protected with no password at all (not even an empty one).
  if (password.empty()) return Parse(p12.get(), nullptr);
  return std::nullopt;
}

std::vector<uint8_t> ExportPkcs12(const RsaKey& key, const Certificate& certificate,
                                  const std::vector<const Certificate*>& chain, const std::string& password) {
  X509StackPtr ca(sk_X509_new_null());
  if (!ca) return {};
  for (const Certificate* c : chain) {
    X509* x = c ? NativeCert(*c) : nullptr;
    // The stack frees its members, so each needs its own reference. A null pointer or an empty
    // Certificate fails the whole export.
    if (!x || X509_up_ref(x) != 1) return {};
    if (sk_X509_push(ca.get(), x) <= 0) {
      // A failed push leaves the reference with this function, so it is dropped here.
      X509_free(x);
      return {};
    }
  }
  // The zeros select OpenSSL's default algorithms, iteration counts and key type; no friendly name
  // is set.
  Pkcs12Ptr p12(PKCS12_create(password.c_str(), nullptr, NativeKey(key), NativeCert(certificate), ca.get(), 0, 0, 0,
                              0, 0));
  if (!p12) return {};
  unsigned char* der = nullptr;
  const int len = i2d_PKCS12(p12.get(), &der);
  if (len <= 0) return {};
  std::vector<uint8_t> out(der, der + len);
  OPENSSL_free(der);
  return out;
}

}  // namespace vx::platform::crypto
