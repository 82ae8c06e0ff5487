#pragma once
// The pad's AES session on the host: the key loaded with AESSetKey and the
// CBC vector that AESSetCBCVector starts and each decrypted block moves on.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vx::commands {

struct AesState {
  std::array<uint8_t, 32> key{};
  size_t keyBytes = 0;  // 16 or 32 once a key is loaded; 0: none
  std::array<uint8_t, 16> vector{};

  bool Active() const { return keyBytes != 0; }
  // Wipes key and vector.
  void Clear();
};

// Decrypts one 16-byte block in place in CBC mode: AES block decryption,
// XOR with the stored vector; the ciphertext block becomes the new vector.
// -1 for null arguments, -3 without a key, -19 when the cipher fails (the
// block and the vector are then unchanged).
int AESDecrypt(AesState* state, uint8_t* block);

// The inverse for the sending side (encrypted number writes): XOR with the
// vector, AES block encryption; the ciphertext becomes the new vector.
int AESEncrypt(AesState* state, uint8_t* block);

}  // namespace vx::commands
