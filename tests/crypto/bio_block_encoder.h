/*
 * Builds pad-encrypted biometric blocks and format-11 containers on the test side, so the
 * library's decoder can be checked against an independent layout. A BioBlockPlan describes one
 * block. BioBody lays out the clear body with its two hashes, points and encrypted records.
 * BioBlock encrypts that body with AES-CBC and puts the clear header, IV and clear records around
 * it. WrapAesKey RSA-wraps the key, and Format11Container places the wrapped key and the block
 * behind a fixed header. Integers are written little-endian through Le32, Le16 and SetLe32.
 */
#pragma once
// Builds pad-encrypted biometric blocks and format-11 containers the way
// docs/pad-protocol.md lays them out, independently of the library's
// reader (only AES, RSA and the hashes come from the platform wrapper).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/crypto/aes.h"
#include "platform/crypto/rsa_key.h"
#include "platform/hash.h"

namespace vxtest {

// Written to the body as four 32-bit fields, 16 bytes per point.
struct PadPoint {
  int32_t x, y, pressure;
  uint32_t time;
};

inline void Le32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void Le16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Overwrites four bytes in place, so at + 3 must lie inside v.
inline void SetLe32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A record is its type, its byte length, then the text without a terminator. ExtraRecord(7,
// "inside") is 4 + 4 + 6 = 14 bytes.
inline std::vector<uint8_t> ExtraRecord(uint32_t type, const std::string& text) {
  std::vector<uint8_t> r;
  Le32(r, type);
  Le32(r, static_cast<uint32_t>(text.size()));
  r.insert(r.end(), text.begin(), text.end());
  return r;
}

inline std::vector<uint8_t> Digest(uint32_t algorithm, const uint8_t* data, size_t size) {
  using vx::platform::HashAlgorithm;
  // 1 selects SHA-1, 2 selects SHA-256, and any other value selects SHA-512, so callers pass only
  // 1 to 3.
  auto h = vx::platform::Hash::Create(algorithm == 1 ? HashAlgorithm::kSha1
                                      : algorithm == 2 ? HashAlgorithm::kSha256
                                                       : HashAlgorithm::kSha512);
  std::vector<uint8_t> out;
  h->Update(data, size);
  h->Value(&out);
  return out;
}

// The defaults give a block the decoder accepts: a 32-byte hash 1 under algorithm 2, and hash 2
// also under algorithm 2. Tests change one field to break one rule.
struct BioBlockPlan {
  uint32_t tag = 132;
  uint32_t bodyVersion = 1;
  uint32_t hash1Algorithm = 2;
  std::vector<uint8_t> hash1 = std::vector<uint8_t>(32, 0xD1);
  uint32_t hash2Algorithm = 2;
  bool damageHash2 = false;
  std::vector<PadPoint> points;
  std::vector<uint8_t> encryptedExtra;  // records
  std::vector<uint8_t> clearExtra;      // records
  std::array<uint8_t, 16> iv{};
  size_t extraPadding = 0;  // whole AES blocks of zeros beyond the content
};

// The clear body (content and zero fill up to E).
inline std::vector<uint8_t> BioBody(const BioBlockPlan& s) {
  std::vector<uint8_t> body;
  // C, the content length, is counted from the start of the body.
  Le32(body, 0);  // C, set below
  Le32(body, s.bodyVersion);
  Le32(body, s.hash1Algorithm);
  Le32(body, static_cast<uint32_t>(s.hash1.size()));
  // Hash 1 sits in a fixed 64-byte area whatever its length, so hash1 must be at most 64 bytes.
  std::vector<uint8_t> area(64, 0);
  std::copy(s.hash1.begin(), s.hash1.end(), area.begin());
  body.insert(body.end(), area.begin(), area.end());
  // hash2At is 80: four 4-byte fields plus the 64-byte area.
  const size_t hash2At = body.size();
  Le32(body, s.hash2Algorithm);
  // Hash 2's length and its 64-byte value start as zeros and are filled once the body is complete.
  Le32(body, 0);
  body.insert(body.end(), 64, 0);
  // The point count lands at offset 80 + 8 + 64 = 152, where hash 2's coverage begins.
  Le32(body, static_cast<uint32_t>(s.points.size()));
  for (const PadPoint& p : s.points) {
    Le32(body, static_cast<uint32_t>(p.x));
    Le32(body, static_cast<uint32_t>(p.y));
    Le32(body, static_cast<uint32_t>(p.pressure));
    Le32(body, p.time);
  }
  body.insert(body.end(), s.encryptedExtra.begin(), s.encryptedExtra.end());
  // For the test plan, C is 152 + 4 + 4 × 16 + 14 = 234.
  SetLe32(body, 0, static_cast<uint32_t>(body.size()));
  // An algorithm outside 1 to 3 leaves hash 2 all zeros, so the decoder's refusal can be tested.
  if (s.hash2Algorithm >= 1 && s.hash2Algorithm <= 3) {
    // Hash 2 covers bytes 152 up to C. The zero fill added below is not hashed.
    auto d = Digest(s.hash2Algorithm, body.data() + 152, body.size() - 152);
    if (s.damageHash2) d[0] ^= 1;
    SetLe32(body, hash2At + 4, static_cast<uint32_t>(d.size()));
    std::copy(d.begin(), d.end(), body.begin() + hash2At + 8);
  }
  // Rounds up to a multiple of 16 and adds extraPadding zero blocks: 234 becomes 240, or 256 with
  // one extra block.
  body.resize((body.size() + 15) / 16 * 16 + 16 * s.extraPadding, 0);
  // Short bodies are filled out to 160 bytes.
  if (body.size() < 160) body.resize(160, 0);
  return body;
}

inline std::vector<uint8_t> BioBlock(const BioBlockPlan& s, const std::array<uint8_t, 32>& key) {
  const std::vector<uint8_t> body = BioBody(s);
  std::vector<uint8_t> encrypted;
  vx::platform::crypto::AesCbcEncrypt(key, s.iv, body, &encrypted);
  std::vector<uint8_t> block;
  // The clear header is tag, encrypted length and clear-extra length, followed by the 16-byte IV.
  // The encrypted body therefore starts at offset 28.
  Le32(block, s.tag);
  Le32(block, static_cast<uint32_t>(encrypted.size()));
  Le32(block, static_cast<uint32_t>(s.clearExtra.size()));
  block.insert(block.end(), s.iv.begin(), s.iv.end());
  block.insert(block.end(), encrypted.begin(), encrypted.end());
  block.insert(block.end(), s.clearExtra.begin(), s.clearExtra.end());
  return block;
}

// The AES key as function 13 hands it out: reversed, RSA PKCS#1 v1.5 with
// the recipient's public key, big-endian.
inline std::vector<uint8_t> WrapAesKey(const vx::platform::crypto::RsaKey& recipient,
                                       const std::array<uint8_t, 32>& key) {
  // The key bytes are reversed before wrapping.
  std::vector<uint8_t> reversed(key.rbegin(), key.rend());
  std::vector<uint8_t> wrapped;
  recipient.EncryptPkcs1(reversed, &wrapped);
  return wrapped;
}

// A format-11 container (uncompressed) with a version-1 or version-2 payload.
inline std::vector<uint8_t> Format11Container(const std::vector<uint8_t>& wrappedKey,
                                              const std::vector<uint8_t>& block, int version = 1) {
  std::vector<uint8_t> c;
  Le32(c, 11);
  Le32(c, 1);
  Le16(c, 121);     // model type
  Le16(c, 0x10);    // pad-encrypted biometric block
  Le16(c, 1000);
  Le16(c, 1000);
  Le16(c, 2150);
  Le16(c, 1700);
  Le16(c, 4);
  Le16(c, 0);
  Le16(c, 0);
  Le16(c, 1023);
  // Version 2 inserts a 2 and widens the block length to 32 bits. Version 1 keeps both lengths at
  // 16 bits, so a block over 65535 bytes fits only version 2.
  if (version == 2) {
    Le16(c, 2);
    Le16(c, static_cast<uint16_t>(wrappedKey.size()));
    Le32(c, static_cast<uint32_t>(block.size()));
  } else {
    Le16(c, static_cast<uint16_t>(wrappedKey.size()));
    Le16(c, static_cast<uint16_t>(block.size()));
  }
  c.insert(c.end(), wrappedKey.begin(), wrappedKey.end());
  c.insert(c.end(), block.begin(), block.end());
  return c;
}

}  // namespace vxtest
