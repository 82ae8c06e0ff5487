#pragma once
#include <cstdint>
#include <vector>

namespace vx::commands {

// Hash algorithm numbers of the pad cryptography.
inline constexpr int kHashSha1 = 1;
inline constexpr int kHashSha256 = 2;
inline constexpr int kHashSha512 = 3;

// Digest of `length` bytes with algorithm 1 (SHA-1, 20 bytes), 2 (SHA-256,
// 32) or 3 (SHA-512, 64) into *out. -1 null data or output, -3 length 0 or
// another algorithm (nothing else is touched then), -19 when hashing fails.
int CalcHash(int algorithm, const uint8_t* data, uint32_t length, std::vector<uint8_t>* out);

}  // namespace vx::commands
