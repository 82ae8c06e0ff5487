// AESDecrypt: one block in place, CBC chaining through the stored vector.
#include <gtest/gtest.h>

#include "commands/crypto/aes_state.h"
#include "platform/crypto/aes.h"

using vx::commands::AesState;

// Encrypts four blocks with the platform's CBC and then decrypts them one at a time in place.
// After each block, state.vector must hold that block's ciphertext, which is what chains the next
// block.
TEST(AesDecrypt, ChainsBlocksThroughTheVectorLikeCbc) {
  AesState state;
  for (size_t i = 0; i < 32; ++i) state.key[i] = static_cast<uint8_t>(0x40 + i);
  state.keyBytes = 32;
  std::vector<uint8_t> iv(16, 0x5A), plain(64);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> cipher;
  ASSERT_TRUE(vx::platform::crypto::AesCbcEncrypt(std::span(state.key.data(), 32), iv, plain, &cipher));
  std::copy(iv.begin(), iv.end(), state.vector.begin());
  std::vector<uint8_t> work = cipher;
  for (size_t off = 0; off < work.size(); off += 16) {
    ASSERT_EQ(vx::commands::AESDecrypt(&state, work.data() + off), 0);
    EXPECT_TRUE(std::equal(state.vector.begin(), state.vector.end(), cipher.begin() + off)) << off;
  }
  EXPECT_EQ(work, plain);
  // And back: AESEncrypt from the same vector gives the CBC ciphertext.
  std::copy(iv.begin(), iv.end(), state.vector.begin());
  // Encrypting in place from the same IV must give back the platform's ciphertext, so AESEncrypt
  // also chains through state.vector.
  for (size_t off = 0; off < work.size(); off += 16) ASSERT_EQ(vx::commands::AESEncrypt(&state, work.data() + off), 0);
  EXPECT_EQ(work, cipher);
}

TEST(AesDecrypt, RefusesWithoutKeyOrBlock) {
  AesState state;
  uint8_t block[16] = {};
  // A default state has no key and gives -3. A null state or a null block gives -1, even once
  // keyBytes is set.
  EXPECT_EQ(vx::commands::AESDecrypt(&state, block), -3);
  EXPECT_EQ(vx::commands::AESDecrypt(nullptr, block), -1);
  state.keyBytes = 16;
  EXPECT_EQ(vx::commands::AESDecrypt(&state, nullptr), -1);
  state.Clear();
  EXPECT_FALSE(state.Active());
}
