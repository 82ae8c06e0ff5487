/*
 * Wraps OpenSSL's EVP AES: a 16- or 32-byte key picks AES-128 or AES-256, single blocks run in ECB
 * mode without an IV, and the CBC calls take a 16-byte IV. Padding is off throughout, so every
 * input is a whole number of 16-byte blocks. Each public call ends in Run.
 */
#include "platform/crypto/aes.h"

#include <openssl/evp.h>

#include "platform/crypto/native.h"

namespace vx::platform::crypto {
namespace {

const EVP_CIPHER* Cipher(size_t keyBytes, bool cbc) {
  if (keyBytes == 16) return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
  if (keyBytes == 32) return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
  return nullptr;
}

// Runs the cipher over whole blocks without padding.
bool Run(std::span<const uint8_t> key, const uint8_t* iv, bool cbc, bool encrypt, const uint8_t* in, size_t size,
         uint8_t* out) {
  const EVP_CIPHER* cipher = Cipher(key.size(), cbc);
  // Any other key length, or data that is not a multiple of 16 bytes, fails before a context is
  // made.
  if (!cipher || size % kAesBlockBytes != 0) return false;
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1) return false;
  // Without padding, EVP_CipherFinal_ex emits nothing and fails on a partial block; the last check
  // confirms exactly size bytes came out.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int n = 0, tail = 0;
  // Empty data skips the update, so CBC over zero bytes succeeds with empty output.
  if (size > 0 && EVP_CipherUpdate(ctx.get(), out, &n, in, static_cast<int>(size)) != 1) return false;
  if (EVP_CipherFinal_ex(ctx.get(), out + n, &tail) != 1) return false;
  return static_cast<size_t>(n + tail) == size;
}

bool RunCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data, bool encrypt,
            std::vector<uint8_t>* out) {
  out->clear();
  if (iv.size() != kAesBlockBytes) return false;
  // The result goes to a local buffer and moves into *out only on success, so out stays empty
  // after any failure.
  std::vector<uint8_t> result(data.size());
  if (!Run(key, iv.data(), true, encrypt, data.data(), data.size(), result.data())) return false;
  *out = std::move(result);
  return true;
}

}  // namespace

bool AesDecryptBlock(std::span<const uint8_t> key, const uint8_t* in, uint8_t* out) {
  uint8_t block[kAesBlockBytes];
  // Working in a local block and copying afterwards lets in and out be the same buffer.
  if (!Run(key, nullptr, false, false, in, kAesBlockBytes, block)) return false;
  std::copy(block, block + kAesBlockBytes, out);
  return true;
}

bool AesEncryptBlock(std::span<const uint8_t> key, const uint8_t* in, uint8_t* out) {
  uint8_t block[kAesBlockBytes];
  if (!Run(key, nullptr, false, true, in, kAesBlockBytes, block)) return false;
  std::copy(block, block + kAesBlockBytes, out);
  return true;
}

bool AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data,
                   std::vector<uint8_t>* out) {
  return RunCbc(key, iv, data, false, out);
}

bool AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data,
                   std::vector<uint8_t>* out) {
  return RunCbc(key, iv, data, true, out);
}

}  // namespace vx::platform::crypto
