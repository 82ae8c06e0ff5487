/*
 * Implements Blowfish. The constructor expands the key into the P-array and S-boxes, starting from
 * the standard initial tables. EncryptBlock and DecryptBlock run the 16 Feistel rounds on two
 * 32-bit halves. The ECB helpers map each 8 bytes to two little-endian halves, one block at a
 * time. The expanded tables are cleansed in the destructor.
 */
#include "sigdata/container/blowfish.h"

#include <openssl/crypto.h>

#include <cstring>
#include <stdexcept>

namespace vx::sigdata {
namespace {

uint32_t LoadLe(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLe(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

Blowfish::Blowfish(std::span<const uint8_t> key) {
  if (key.empty() || key.size() > kMaxKeyBytes) throw std::invalid_argument("Blowfish key length");
  std::memcpy(p_, kInitP, sizeof p_);
  std::memcpy(s_, kInitS, sizeof s_);

  // XOR the key, cycled as big-endian words, into the P-array.
  size_t k = 0;
  // The key is read cyclically as big-endian words. For example, a 3-byte key k0 k1 k2 gives the
  // words k0k1k2k0, k1k2k0k1, and so on.
  for (auto& p : p_) {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      word = (word << 8) | key[k];
      k = (k + 1) % key.size();
    }
    p ^= word;
  }
  // Replace all subkeys with successive encryptions of the zero block.
  uint32_t l = 0, r = 0;
  // Each encryption starts from the previous output and already uses the subkeys replaced before
  // it. Nine pairs fill P, then 512 pairs fill the S-boxes, so this order must be kept.
  for (int i = 0; i < kRounds + 2; i += 2) {
    EncryptBlock(l, r);
    p_[i] = l;
    p_[i + 1] = r;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

Blowfish::~Blowfish() {
  OPENSSL_cleanse(p_, sizeof p_);
  OPENSSL_cleanse(s_, sizeof s_);
}

uint32_t Blowfish::F(uint32_t x) const noexcept {
  // The four S-box lookups take x's bytes from the most significant byte down and combine them
  // with add, xor, add modulo 2^32.
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const noexcept {
  uint32_t l = left, r = right;
  // Each iteration does two rounds, one changing r and one changing l, so no swap is needed. The
  // final assignments undo the swap and apply P[16] and P[17].
  for (int i = 0; i < kRounds; i += 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i + 1];
    l ^= F(r);
  }
  left = r ^ p_[kRounds + 1];
  right = l ^ p_[kRounds];
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const noexcept {
  uint32_t l = left, r = right;
  // These are the same rounds with the subkeys in reverse order, ending with P[1] and P[0].
  for (int i = kRounds + 1; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i - 1];
    l ^= F(r);
  }
  left = r ^ p_[0];
  right = l ^ p_[1];
}

void Blowfish::EncryptEcbLittleEndian(std::span<uint8_t> data) const {
  if (data.size() % 8 != 0) throw std::invalid_argument("Blowfish data length");
  for (size_t i = 0; i < data.size(); i += 8) {
    // The bytes are loaded little-endian, unlike the big-endian word order of the key schedule.
    uint32_t l = LoadLe(&data[i]), r = LoadLe(&data[i + 4]);
    EncryptBlock(l, r);
    StoreLe(&data[i], l);
    StoreLe(&data[i + 4], r);
  }
}

void Blowfish::DecryptEcbLittleEndian(std::span<uint8_t> data) const {
  if (data.size() % 8 != 0) throw std::invalid_argument("Blowfish data length");
  for (size_t i = 0; i < data.size(); i += 8) {
    uint32_t l = LoadLe(&data[i]), r = LoadLe(&data[i + 4]);
    DecryptBlock(l, r);
    StoreLe(&data[i], l);
    StoreLe(&data[i + 4], r);
  }
}

}  // namespace vx::sigdata
