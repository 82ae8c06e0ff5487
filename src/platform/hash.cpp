/*
 * Wraps OpenSSL's EVP digests. Create picks the algorithm and starts a context, and Update feeds
 * bytes into it. Value finishes a copy of the context, so the running hash stays open for further
 * updates. Md5 hashes a whole block in one call.
 */
#include "platform/hash.h"

#include <openssl/evp.h>

namespace vx::platform {
namespace {

EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }

}  // namespace

std::unique_ptr<Hash> Hash::Create(HashAlgorithm algorithm) {
  // Any algorithm other than the three named falls through to SHA-512.
  const EVP_MD* md = algorithm == HashAlgorithm::kSha1     ? EVP_sha1()
                     : algorithm == HashAlgorithm::kSha256 ? EVP_sha256()
                     : algorithm == HashAlgorithm::kMd5    ? EVP_md5()
                                                           : EVP_sha512();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return nullptr;
  if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return nullptr;
  }
  return std::unique_ptr<Hash>(new Hash(ctx));
}

Hash::~Hash() { EVP_MD_CTX_free(Ctx(ctx_)); }

bool Hash::Update(const void* data, size_t size) { return EVP_DigestUpdate(Ctx(ctx_), data, size) == 1; }

bool Hash::Value(std::vector<uint8_t>* digest) const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  if (!copy) return false;
  unsigned int len = 0;
  digest->resize(EVP_MAX_MD_SIZE);
  // Finishing a copy leaves ctx_ unfinalized, so later Update calls keep extending the same
  // message. The buffer is sized for the largest digest and then shrunk to len, for example 32
  // bytes for SHA-256.
  const bool ok = EVP_MD_CTX_copy_ex(copy, Ctx(ctx_)) == 1 && EVP_DigestFinal_ex(copy, digest->data(), &len) == 1;
  EVP_MD_CTX_free(copy);
  // On failure the digest is left empty.
  digest->resize(ok ? len : 0);
  return ok;
}

std::array<uint8_t, 16> Md5(const void* data, size_t size) {
  std::array<uint8_t, 16> digest{};
  unsigned int len = 0;
  // A failed call or a length other than 16 yields sixteen zero bytes.
  if (EVP_Digest(data, size, digest.data(), &len, EVP_md5(), nullptr) != 1 || len != digest.size()) digest.fill(0);
  return digest;
}

size_t Hash::Size() const { return static_cast<size_t>(EVP_MD_CTX_get_size(Ctx(ctx_))); }

}  // namespace vx::platform
