#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::platform {

// MD5 only where a peer fixes it (the pads' image-store hashes).
enum class HashAlgorithm { kSha1, kSha256, kSha512, kMd5 };

// A running message digest (the CryptoAPI hash object's role), on OpenSSL EVP.
class Hash {
 public:
  // Null when the algorithm is not available.
  static std::unique_ptr<Hash> Create(HashAlgorithm algorithm);
  ~Hash();
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;

  bool Update(const void* data, size_t size);
  // The digest so far; the running hash can still be updated afterwards.
  bool Value(std::vector<uint8_t>* digest) const;
  size_t Size() const;

 private:
  explicit Hash(void* ctx) : ctx_(ctx) {}
  void* ctx_;  // EVP_MD_CTX
};

// MD5 (RFC 1321) of one block in a single step; only used to compare texts
// with digests the library holds instead of the texts.
std::array<uint8_t, 16> Md5(const void* data, size_t size);

}  // namespace vx::platform
