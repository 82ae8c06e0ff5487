#pragma once
// AES (FIPS-197) for the pads' encrypted data: single blocks for the
// command layer's own CBC chaining, and whole CBC buffers. Keys of 16 or 32
// bytes select AES-128 or AES-256.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx::platform::crypto {

inline constexpr size_t kAesBlockBytes = 16;

// One 16-byte block, in and out may be the same buffer. False for a key
// that is not 16 or 32 bytes or when the cipher fails.
bool AesDecryptBlock(std::span<const uint8_t> key, const uint8_t* in, uint8_t* out);
bool AesEncryptBlock(std::span<const uint8_t> key, const uint8_t* in, uint8_t* out);

// CBC without padding: the data must be a whole number of blocks; iv is 16
// bytes. out is resized to the data's length. False on any failure (out is
// then left empty).
bool AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data,
                   std::vector<uint8_t>* out);
bool AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data,
                   std::vector<uint8_t>* out);

}  // namespace vx::platform::crypto
