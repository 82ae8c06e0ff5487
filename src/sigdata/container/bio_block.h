#pragma once
// The pad's AES-encrypted biometric block of a format-11 container (its
// layout is in docs/pad-protocol.md): a clear header, the AES-256-CBC body
// with the hashes, the point records and encrypted extra data, and clear
// extra data records after it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sigdata/container/raw_data.h"
#include "sigdata/container/sign_data.h"

namespace vx::sigdata {

inline constexpr uint32_t kBioBlockTag = 132;
inline constexpr size_t kBioBlockHeaderSize = 28;
inline constexpr size_t kBioBodyMinSize = 160;   // smallest encrypted body (whole AES blocks)
inline constexpr size_t kBioBodyHeaderSize = 156;  // up to the first point record
inline constexpr size_t kBioHashArea = 64;
inline constexpr size_t kBioHashedFrom = 152;      // hash 2 covers the body from here to its content length
inline constexpr size_t kBioAesKeySize = 32;

// Hash algorithm numbers inside the block.
inline constexpr uint32_t kBioHashNone = 0;
inline constexpr uint32_t kBioHashSha1 = 1;
inline constexpr uint32_t kBioHashSha256 = 2;
inline constexpr uint32_t kBioHashSha512 = 3;

// The clear parts of a block.
struct BioBlockView {
  std::array<uint8_t, 16> iv{};
  std::span<const uint8_t> encrypted;  // the body, still encrypted
  std::span<const uint8_t> clearExtra;  // extra data records in the clear
};

// The decrypted body.
struct BioBody {
  uint32_t hash1Algorithm = kBioHashNone;  // kBioHashNone also when the number was unknown
  std::vector<uint8_t> hash1;
  uint32_t hash2Algorithm = kBioHashNone;
  std::vector<uint8_t> hash2;
  std::vector<RawPointRecord> points;
  std::vector<uint8_t> extraRecords;  // the encrypted extra data records as stored
};

// Splits a block into its parts: 0, or -3 when its header does not fit it.
int ReadBioBlock(std::span<const uint8_t> block, BioBlockView* view);

// Checks a run of extra data records (u32 type, u32 length, bytes): 0, or
// -3 when a record does not fit. With `records`, each is appended as
// (type, bytes).
struct ExtraDataRecord {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};
int ReadExtraRecords(std::span<const uint8_t> data, std::vector<ExtraDataRecord>* records = nullptr);

// Reads a decrypted body (E bytes) and checks its hash 2. 0, or -3 for a
// body that does not keep the rules or whose hash 2 does not match. `log`
// receives the lines about unknown hash algorithm numbers.
int ReadBioBody(std::span<const uint8_t> body, BioBody* out, const SignDataLog& log = {});

// Decrypts the body of `block` with `key` (the 32-byte AES key in its
// natural order) and reads it. -3 malformed, -19 when the cipher fails.
// The clear body is wiped before returning.
int DecryptBioBlock(std::span<const uint8_t> block, std::span<const uint8_t> key, BioBody* out,
                    const SignDataLog& log = {});

}  // namespace vx::sigdata
