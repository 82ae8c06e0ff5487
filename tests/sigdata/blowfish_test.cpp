/*
 * Checks a Blowfish cipher against known key, plain and cipher triples, one 8-byte block at a time
 * as two big-endian 32-bit halves. It then checks the ECB helpers, which read each half
 * little-endian from a byte buffer and encrypt every 8-byte block on its own. It also checks that
 * buffers that are not a whole number of blocks, and keys of 0 or 57 bytes, throw.
 */
#include "sigdata/container/blowfish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::sigdata {
namespace {

// Converts a hex string two digits at a time, so "F0" gives {0xF0}. The whole vector keys depend
// on this, since their lengths vary from 1 to 24 bytes.
std::vector<uint8_t> Hex(const std::string& s) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < s.size(); i += 2) out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
  return out;
}

// Reads the four bytes at offset o as one big-endian word, so {0x01, 0x23, 0x45, 0x67} gives
// 0x01234567. There is no bounds check, so o + 3 must lie inside the vector.
uint32_t Be(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3];
}

struct Vector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Published Blowfish ECB test vectors (blocks read big-endian).
const Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    // Variable key lengths.
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

TEST(Blowfish, PublishedVectorsEncryptAndDecrypt) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.key);
    const auto plain = Hex(v.plain), cipher = Hex(v.cipher);
    Blowfish bf(Hex(v.key));
    // The left half is bytes 0 to 3 and the right half is bytes 4 to 7, matching how the table's
    // hex is written.
    uint32_t l = Be(plain, 0), r = Be(plain, 4);
    bf.EncryptBlock(l, r);
    EXPECT_EQ(l, Be(cipher, 0));
    EXPECT_EQ(r, Be(cipher, 4));
    // Decrypting the cipher in place with the same key schedule must return the plain text, so
    // each vector tests both directions.
    bf.DecryptBlock(l, r);
    EXPECT_EQ(l, Be(plain, 0));
    EXPECT_EQ(r, Be(plain, 4));
  }
}

TEST(Blowfish, EcbTakesLittleEndianHalvesFirstFourBytesLeft) {
  Blowfish bf(Hex("FEDCBA9876543210"));
  // Plain 0x01234567 / 0x89ABCDEF stored little-endian.
  std::vector<uint8_t> data = {0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89,
                               0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};
  bf.EncryptEcbLittleEndian(data);
  // These bytes are the table's cipher for this key and plain, with each 32-bit half stored
  // little-endian: the half 0x0ACEAB0F becomes 0F AB CE 0A.
  const std::vector<uint8_t> block = {0x0F, 0xAB, 0xCE, 0x0A, 0x8D, 0xA2, 0xA0, 0xC6};
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 8), block);
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 8, data.end()), block);  // ECB: no chaining
  bf.DecryptEcbLittleEndian(data);
  EXPECT_EQ(data[0], 0x67);
  EXPECT_EQ(data[15], 0x89);

  // Twelve bytes is one block plus a four-byte tail, and the tail is refused, not left
  // unencrypted.
  std::vector<uint8_t> partial(12);
  EXPECT_THROW(bf.EncryptEcbLittleEndian(partial), std::invalid_argument);
  // Fifty-seven bytes is one more than the 56-byte key limit of Blowfish.
  EXPECT_THROW(Blowfish(std::vector<uint8_t>(57)), std::invalid_argument);
  EXPECT_THROW(Blowfish(std::vector<uint8_t>()), std::invalid_argument);
}

}  // namespace
}  // namespace vx::sigdata
