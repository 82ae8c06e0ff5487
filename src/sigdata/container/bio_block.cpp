/*
 * Parses the format-11 biometric block in stages. ReadBioBlock checks the clear 28-byte header and
 * splits off the IV, the encrypted body and the clear extra records. DecryptBioBlock
 * AES-CBC-decrypts the body with the given key and passes it to ReadBioBody. ReadBioBody checks
 * the body's own lengths and hash fields, recomputes hash 2, and reads the point records only when
 * the hash matches. The decrypted body is wiped after it has been read.
 */
#include "sigdata/container/bio_block.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/crypto/aes.h"
#include "platform/hash.h"
#include "platform/secure_wipe.h"
#include "sigdata/bytes.h"

namespace vx::sigdata {
namespace {

// These are the public status codes returned to callers: -3 for bad layout or a hash mismatch, -19
// when hashing or decryption fails.
constexpr int kMalformed = -3;
constexpr int kCipherFailed = -19;

// Digest length of a hash algorithm number; 0 for unknown ones.
size_t DigestSize(uint32_t algorithm) {
  switch (algorithm) {
    case kBioHashSha1: return 20;
    case kBioHashSha256: return 32;
    case kBioHashSha512: return 64;
    default: return 0;
  }
}

// Any number other than 1 or 2 maps to SHA-512. The only caller passes a hash 2 that is known and
// not none.
platform::HashAlgorithm HashOf(uint32_t algorithm) {
  return algorithm == kBioHashSha1     ? platform::HashAlgorithm::kSha1
         : algorithm == kBioHashSha256 ? platform::HashAlgorithm::kSha256
                                       : platform::HashAlgorithm::kSha512;
}

// Reads one hash field (algorithm, length, 64-byte area) at `at`. False
// when the length does not belong to the algorithm.
bool ReadHash(const uint8_t* at, int which, const SignDataLog& log, uint32_t* algorithm, std::vector<uint8_t>* hash,
              bool* known) {
  *algorithm = GetLe32(at);
  // Each field is a u32 algorithm, a u32 length and a 64-byte area, 72 bytes in all, so hash 1
  // sits at 8 and hash 2 at 80.
  const uint32_t length = GetLe32(at + 4);
  *known = *algorithm == kBioHashNone || DigestSize(*algorithm) != 0;
  // An unknown number is kept as "none" rather than failing, provided its length still fits the
  // 64-byte area.
  if (!*known) {
    if (log) log("Hash " + std::to_string(which) + ": unknown hashalgo enum " + std::to_string(*algorithm));
    *algorithm = kBioHashNone;
    return length <= kBioHashArea;
  }
  // For kBioHashNone, DigestSize gives 0, so the length must be 0.
  if (length != DigestSize(*algorithm)) return false;
  hash->assign(at + 8, at + 8 + length);
  return true;
}

}  // namespace

int ReadBioBlock(std::span<const uint8_t> block, BioBlockView* view) {
  if (block.size() < kBioBlockHeaderSize || GetLe32(block.data()) != kBioBlockTag) return kMalformed;
  const uint64_t encrypted = GetLe32(block.data() + 4);
  const uint64_t clear = GetLe32(block.data() + 8);
  // The lengths are widened to 64 bits so the sum cannot wrap. For example, encrypted 160 and
  // clear 0 need a block of exactly 188 bytes.
  if (encrypted % platform::crypto::kAesBlockBytes != 0 || encrypted < kBioBodyMinSize ||
      kBioBlockHeaderSize + encrypted + clear != block.size())
    return kMalformed;
  // The IV takes bytes 12 to 27, straight after the tag and the two lengths.
  std::copy(block.begin() + 12, block.begin() + 28, view->iv.begin());
  view->encrypted = block.subspan(kBioBlockHeaderSize, encrypted);
  view->clearExtra = block.subspan(kBioBlockHeaderSize + encrypted);
  return 0;
}

int ReadExtraRecords(std::span<const uint8_t> data, std::vector<ExtraDataRecord>* records) {
  size_t at = 0;
  while (at < data.size()) {
    // Both the 8-byte record header and the record's length are checked against what remains
    // before any bytes are read.
    if (data.size() - at < 8) return kMalformed;
    const uint32_t type = GetLe32(data.data() + at);
    const uint64_t length = GetLe32(data.data() + at + 4);
    at += 8;
    if (length > data.size() - at) return kMalformed;
    if (records) records->push_back({type, std::vector<uint8_t>(data.begin() + at, data.begin() + at + length)});
    at += length;
  }
  return 0;
}

int ReadBioBody(std::span<const uint8_t> body, BioBody* out, const SignDataLog& log) {
  if (body.size() < kBioBodyHeaderSize) return kMalformed;
  const uint64_t content = GetLe32(body.data());
  // The content length at offset 0 may be shorter than the decrypted body, which ends in padding.
  // The word at offset 4 must be version 1.
  if (content < kBioBodyHeaderSize || content > body.size() || GetLe32(body.data() + 4) != 1) return kMalformed;
  BioBody b;
  bool known1 = false, known2 = false;
  if (!ReadHash(body.data() + 8, 1, log, &b.hash1Algorithm, &b.hash1, &known1) ||
      !ReadHash(body.data() + 80, 2, log, &b.hash2Algorithm, &b.hash2, &known2))
    return kMalformed;
  // Without a known hash 2 the data cannot be checked.
  if (!known2 || b.hash2Algorithm == kBioHashNone) return kMalformed;
  const uint64_t count = GetLe32(body.data() + 152);
  // Bounding count by division keeps count * kSize from overflowing in the next line.
  if (count > (content - kBioBodyHeaderSize) / RawPointRecord::kSize) return kMalformed;
  const size_t pointsEnd = kBioBodyHeaderSize + count * RawPointRecord::kSize;
  // The encrypted extra records run from the end of the points to the content length. They are
  // only validated here and are stored raw below.
  const auto extra = body.subspan(pointsEnd, content - pointsEnd);
  if (ReadExtraRecords(extra) != 0) return kMalformed;

  std::unique_ptr<platform::Hash> hash = platform::Hash::Create(HashOf(b.hash2Algorithm));
  std::vector<uint8_t> digest;
  // The digest covers offset 152, which is the point count, through the content end, so it
  // protects the count, the points and the extra records.
  if (!hash || !hash->Update(body.data() + kBioHashedFrom, content - kBioHashedFrom) || !hash->Value(&digest))
    return kCipherFailed;
  if (digest != b.hash2) return kMalformed;

  // Points are decoded only after the digest has matched.
  b.points.resize(count);
  const uint8_t* p = body.data() + kBioBodyHeaderSize;
  for (RawPointRecord& r : b.points) {
    r.x = static_cast<int32_t>(GetLe32(p));
    r.y = static_cast<int32_t>(GetLe32(p + 4));
    r.pressure = static_cast<int32_t>(GetLe32(p + 8));
    r.time = GetLe32(p + 12);
    p += RawPointRecord::kSize;
  }
  b.extraRecords.assign(extra.begin(), extra.end());
  *out = std::move(b);
  return 0;
}

int DecryptBioBlock(std::span<const uint8_t> block, std::span<const uint8_t> key, BioBody* out,
                    const SignDataLog& log) {
  BioBlockView view;
  if (int rc = ReadBioBlock(block, &view); rc != 0) return rc;
  // The layout is checked before the key, so a malformed block reports -3 whatever key is given.
  if (key.size() != kBioAesKeySize) return kMalformed;
  std::vector<uint8_t> body;
  if (!platform::crypto::AesCbcDecrypt(key, view.iv, view.encrypted, &body)) return kCipherFailed;
  const int rc = ReadBioBody(body, out, log);
  // The clear body is wiped whether or not ReadBioBody succeeded.
  platform::SecureWipe(body.data(), body.size());
  return rc;
}

}  // namespace vx::sigdata
