/*
 * Keeps the host's AES key and CBC vector and runs single-block CBC decryption and encryption with
 * them. Each call uses the stored vector, transforms one 16-byte block in place and stores that
 * block's ciphertext as the next vector, so blocks must come in stream order.
 */
#include "commands/crypto/aes_state.h"

#include <algorithm>
#include <span>

#include "commands/command_status.h"
#include "platform/crypto/aes.h"
#include "platform/secure_wipe.h"

namespace vx::commands {

void AesState::Clear() {
  platform::SecureWipe(key.data(), key.size());
  platform::SecureWipe(vector.data(), vector.size());
  // keyBytes 0 makes Active false, so AESDecrypt and AESEncrypt refuse to run until a key is
  // loaded again.
  keyBytes = 0;
}

int AESDecrypt(AesState* state, uint8_t* block) {
  if (!state || !block) return kStatusNullPointer;
  if (!state->Active()) return kStatusInvalidArgument;
  // The ciphertext is kept aside because the block is overwritten in place, yet it is needed as
  // the next vector.
  std::array<uint8_t, 16> cipher;
  std::copy(block, block + cipher.size(), cipher.begin());
  std::array<uint8_t, 16> clear;
  if (!platform::crypto::AesDecryptBlock(std::span(state->key.data(), state->keyBytes), cipher.data(), clear.data()))
    return kStatusSystemResource;
  for (size_t i = 0; i < clear.size(); ++i) block[i] = clear[i] ^ state->vector[i];
  state->vector = cipher;
  platform::SecureWipe(clear.data(), clear.size());
  return kStatusOk;
}

int AESEncrypt(AesState* state, uint8_t* block) {
  if (!state || !block) return kStatusNullPointer;
  if (!state->Active()) return kStatusInvalidArgument;
  std::array<uint8_t, 16> mixed;
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = block[i] ^ state->vector[i];
  if (!platform::crypto::AesEncryptBlock(std::span(state->key.data(), state->keyBytes), mixed.data(), block))
    return kStatusSystemResource;
  std::copy(block, block + 16, state->vector.begin());
  platform::SecureWipe(mixed.data(), mixed.size());
  return kStatusOk;
}

}  // namespace vx::commands
