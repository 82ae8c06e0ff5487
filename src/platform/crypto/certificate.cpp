/*
 * Wraps OpenSSL X509 objects behind Certificate. Each static constructor hands an owned X509 to
 * NativeAccess::WrapCert: one parses DER or PEM, one builds a self-signed certificate, and one
 * re-signs a copy carrying another certificate's identity fields. The const accessors read through
 * the borrowed pointer that NativeCert returns. Every accessor checks that pointer first, so a
 * Certificate without an Impl yields empty vectors, zero times, zero bits or nullopt instead of
 * failing. The anonymous-namespace helpers turn OpenSSL names, times and serials into plain C++
 * values and free each buffer OpenSSL allocates for them.
 */
#include "platform/crypto/certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "platform/crypto/native.h"
#include "platform/crypto/random.h"

namespace vx::platform::crypto {
namespace {

// Serializes with an i2d function, which allocates its own buffer when given a null output
// pointer. A null object or a non-positive length gives an empty vector, and the buffer is
// released with OPENSSL_free after the copy.
template <typename T, typename F>
std::vector<uint8_t> ToDer(const T* object, F i2d) {
  unsigned char* der = nullptr;
  const int len = object ? i2d(object, &der) : -1;
  if (len <= 0) return {};
  std::vector<uint8_t> out(der, der + len);
  OPENSSL_free(der);
  return out;
}

// Walks the name's entries in encoded order, producing one NameEntry per entry, so the result's
// size equals X509_NAME_entry_count.
std::vector<NameEntry> Entries(const X509_NAME* name) {
  std::vector<NameEntry> out;
  if (!name) return out;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    const ASN1_OBJECT* obj = X509_NAME_ENTRY_get_object(entry);
    NameEntry e;
    const int nid = OBJ_obj2nid(obj);
    // Uses the library's short name when the NID has one, otherwise the dotted OID text (the final
    // 1 asks for numeric form), cut to fit 128 bytes.
    const char* sn = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
    if (sn) {
      e.type = sn;
    } else {
      char oid[128];
      OBJ_obj2txt(oid, sizeof oid, obj, 1);
      e.type = oid;
    }
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    // A value that cannot be converted to UTF-8 still yields an entry, with an empty value, so no
    // attribute is skipped.
    if (len >= 0) {
      e.value.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(len));
      OPENSSL_free(utf8);
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Converts to seconds since the epoch as UTC through timegm. A null time or a failed conversion
// gives 0, which callers cannot tell apart from the epoch itself.
time_t TimeOf(const ASN1_TIME* t) {
  struct tm tm {};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return timegm(&tm);
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject both point at cert, so extensions that refer to the issuer resolve against
  // the certificate itself, and no config database is consulted.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // value is the textual config form, for example "critical,digitalSignature". The local extension
  // is freed after it has been added, whether or not adding succeeded.
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Takes the serial by value, so an empty one can be filled in place with 16 random bytes.
bool SetSerial(X509* cert, std::vector<uint8_t> serial) {
  if (serial.empty()) {
    serial.resize(16);
    if (!RandomBytes(serial.data(), serial.size())) return false;
    // With the top bit cleared, the DER INTEGER needs no leading zero byte, so the encoded serial
    // stays within 16 bytes.
    serial[0] &= 0x7F;  // a positive number
  }
  // The bytes are read as an unsigned big-endian number; for example {0x01, 0x00} becomes 256.
  BIGNUM* bn = BN_bin2bn(serial.data(), static_cast<int>(serial.size()), nullptr);
  if (!bn) return false;
  ASN1_INTEGER* integer = BN_to_ASN1_INTEGER(bn, nullptr);
  BN_free(bn);
  if (!integer) return false;
  const bool ok = X509_set_serialNumber(cert, integer) == 1;
  ASN1_INTEGER_free(integer);
  return ok;
}

}  // namespace

Certificate::Certificate() = default;
Certificate::~Certificate() = default;
Certificate::Certificate(Certificate&&) noexcept = default;
Certificate& Certificate::operator=(Certificate&&) noexcept = default;

// Tries DER first. d2i only advances p, so on failure the same bytes are retried as PEM text
// through a read-only memory BIO, and only the first PEM certificate is read.
std::optional<Certificate> Certificate::Parse(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const unsigned char* p = data.data();
  X509Ptr x509(d2i_X509(nullptr, &p, static_cast<long>(data.size())));
  if (!x509) {
    BioPtr bio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (bio) x509.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  }
  if (!x509) return std::nullopt;
  return NativeAccess::WrapCert(std::move(x509));
}

std::optional<Certificate> Certificate::CreateSelfSigned(const RsaKey& key, const SelfSignedRequest& request) {
  EVP_PKEY* pkey = NativeKey(key);
  if (!pkey || !key.HasPrivateKey()) return std::nullopt;
  // Serial, subject, issuer, validity and public key are all set before X509_sign, because the
  // signature covers the fields present at that moment.
  X509Ptr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1 || !SetSerial(cert.get(), request.serial))
    return std::nullopt;
  X509_NAME* name = X509_get_subject_name(cert.get());
  // A length of -1 makes OpenSSL measure the C string. Setting the issuer to the same name object
  // is what makes the certificate self-issued.
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0) != 1 ||
      X509_set_issuer_name(cert.get(), name) != 1)
    return std::nullopt;
  if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), request.notBefore) ||
      !ASN1_TIME_set(X509_getm_notAfter(cert.get()), request.notAfter) || X509_set_pubkey(cert.get(), pkey) != 1)
    return std::nullopt;
  if (request.digitalSignatureUsage && !AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature"))
    return std::nullopt;
  // X509_sign returns the signature size, so only a result of zero or below is a failure.
  if (X509_sign(cert.get(), pkey, DigestOf(request.digest)) <= 0) return std::nullopt;
  return NativeAccess::WrapCert(std::move(cert));
}

// Starts from a full copy of base, so its extensions, validity and other fields stay. Only
// subject, issuer, serial and public key come from identity, and the result is re-signed with
// signer's key using SHA-256, whatever digest base used.
std::optional<Certificate> Certificate::CreateStandIn(const Certificate& base, const Certificate& identity,
                                                      const RsaKey& signer) {
  X509* source = NativeCert(base);
  X509* id = NativeCert(identity);
  // A borrowed public key. X509_set_pubkey writes it into the copy and leaves identity unchanged.
  EVP_PKEY* idKey = id ? X509_get0_pubkey(id) : nullptr;
  if (!source || !idKey || !signer.HasPrivateKey()) return std::nullopt;
  X509Ptr cert(X509_dup(source));
  if (!cert || X509_set_subject_name(cert.get(), X509_get_subject_name(id)) != 1 ||
      X509_set_issuer_name(cert.get(), X509_get_issuer_name(id)) != 1 ||
      X509_set_serialNumber(cert.get(), X509_get_serialNumber(id)) != 1 || X509_set_pubkey(cert.get(), idKey) != 1)
    return std::nullopt;
  if (X509_sign(cert.get(), NativeKey(signer), EVP_sha256()) <= 0) return std::nullopt;
  return NativeAccess::WrapCert(std::move(cert));
}

// Deep copy through X509_dup, since Certificate itself is move-only; nullopt for an empty
// Certificate.
std::optional<Certificate> Certificate::Copy() const {
  if (!impl_) return std::nullopt;
  X509Ptr cert(X509_dup(impl_->x509.get()));
  if (!cert) return std::nullopt;
  return NativeAccess::WrapCert(std::move(cert));
}

std::vector<uint8_t> Certificate::Der() const { return ToDer(NativeCert(*this), i2d_X509); }

std::vector<uint8_t> Certificate::SubjectDer() const {
  X509* cert = NativeCert(*this);
  return cert ? ToDer(X509_get_subject_name(cert), i2d_X509_NAME) : std::vector<uint8_t>{};
}

std::vector<uint8_t> Certificate::IssuerDer() const {
  X509* cert = NativeCert(*this);
  return cert ? ToDer(X509_get_issuer_name(cert), i2d_X509_NAME) : std::vector<uint8_t>{};
}

std::vector<NameEntry> Certificate::Subject() const {
  X509* cert = NativeCert(*this);
  return cert ? Entries(X509_get_subject_name(cert)) : std::vector<NameEntry>{};
}

std::vector<NameEntry> Certificate::Issuer() const {
  X509* cert = NativeCert(*this);
  return cert ? Entries(X509_get_issuer_name(cert)) : std::vector<NameEntry>{};
}

// Goes through a BIGNUM, so sign padding is dropped: a DER serial 00 80 comes back as {0x80}. A
// zero serial has no bytes in BIGNUM form and is returned as a single 0x00.
std::vector<uint8_t> Certificate::SerialNumber() const {
  X509* cert = NativeCert(*this);
  if (!cert) return {};
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  if (!bn) return {};
  std::vector<uint8_t> out(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  BN_free(bn);
  if (out.empty()) out.push_back(0);
  return out;
}

time_t Certificate::NotBefore() const {
  X509* cert = NativeCert(*this);
  return cert ? TimeOf(X509_get0_notBefore(cert)) : 0;
}

time_t Certificate::NotAfter() const {
  X509* cert = NativeCert(*this);
  return cert ? TimeOf(X509_get0_notAfter(cert)) : 0;
}

std::optional<RsaKey> Certificate::PublicKey() const {
  X509* cert = NativeCert(*this);
  // X509_get_pubkey adds a reference, which PkeyPtr owns and passes on to the RsaKey. A non-RSA
  // key is released when owned goes out of scope.
  EVP_PKEY* pkey = cert ? X509_get_pubkey(cert) : nullptr;  // a new reference
  PkeyPtr owned(pkey);
  if (!owned || !EVP_PKEY_is_a(owned.get(), "RSA")) return std::nullopt;
  return NativeAccess::WrapKey(std::move(owned));
}

int Certificate::KeyBits() const {
  X509* cert = NativeCert(*this);
  // The get0 form borrows, so nothing is freed here; the result is 0 when there is no certificate
  // or no key.
  EVP_PKEY* pkey = cert ? X509_get0_pubkey(cert) : nullptr;
  return pkey ? EVP_PKEY_get_bits(pkey) : 0;
}

bool Certificate::SelfSigned() const {
  X509* cert = NativeCert(*this);
  // The names are compared first, so the signature is checked only for self-issued certificates. A
  // matching name whose signature was made by another key still gives false.
  if (!cert || X509_NAME_cmp(X509_get_subject_name(cert), X509_get_issuer_name(cert)) != 0) return false;
  EVP_PKEY* pkey = X509_get0_pubkey(cert);
  return pkey && X509_verify(cert, pkey) == 1;
}

}  // namespace vx::platform::crypto
