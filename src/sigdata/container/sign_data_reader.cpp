/*
 * Parses a container: Parse checks the length, reads the header and dispatches on the format word.
 * ReadPoints undoes encipherment and then compression before decoding the point records and stroke
 * table. ReadPadBlock inflates the pad's block, detects its layout version and splits the wrapped
 * key from the block. Everything is built in a local SignDataContents and moved to the caller only
 * after every check passed, so a failed parse leaves contents as it was. The thrown CVXErrors
 * become ParseSignData's returned status through GuardStatus.
 */
#include "sigdata/bytes.h"
#include "sigdata/container/blowfish.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/container/sign_data_key.h"
#include "sigdata/container/zlib_codec.h"
#include "sigdata/status_guard.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

// First 32-bit word the pad's biometric block must begin with; it is checked but kept inside the
// returned block.
constexpr uint32_t kBioBlockMagic = 132;
// A compressed pad block may inflate to at most 20 times its stored size, e.g. 500 stored bytes
// allow 10000; a longer stream fails with -19.
constexpr size_t kInflateFactor = 20;  // room for a compressed pad block

[[noreturn]] void Malformed(const char* what) { throw CVXError(kVXErrInvalidArgument, "pbtSignData", what); }

// A corrupt stream, or one longer than capacity, throws -19; an allocation failure throws -18.
std::vector<uint8_t> Inflate(std::span<const uint8_t> data, size_t capacity) {
  std::vector<uint8_t> out;
  try {
    if (!InflateZlib(data, capacity, out)) throw CVXError(kVXErrOther, "pbtSignData", "decompression failed");
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "pbtRawData");
  }
  return out;
}

void ReadPoints(std::span<const uint8_t> payload, SignDataContents& c, const SignDataLog& log) {
  const SignDataHeader& h = c.header;
  // The compressed bit is masked off so that both 0x208 and 8 count as enciphered points, and
  // 0x201 and 1 as clear ones.
  const uint16_t base = h.payloadType & ~kPayloadCompressed;
  if (base != kPayloadClearPoints && base != kPayloadEncipheredPoints) Malformed("payload type");
  const size_t records = size_t(h.zeroPressureCount) + h.pressureCount;
  if (records == 0) Malformed("no points");
  // Example: 3 zero-pressure and 5 pressure points give 8 × 16 + 3 × 8 = 152 bytes.
  const size_t expected = records * RawPointRecord::kSize + size_t(h.zeroPressureCount) * CRawData::kStrokeEntrySize;

  if (payload.empty()) Malformed("no point data");
  std::vector<uint8_t> data(payload.begin(), payload.end());
  // The writer compresses first and enciphers last, so deciphering has to come before inflating.
  if (base == kPayloadEncipheredPoints) {
    if (data.size() % 8 != 0) Malformed("enciphered length");
    std::string why;
    const int rc = WithSignDataKey(
        [&](std::span<const uint8_t> key) {
          Blowfish cipher(key);
          cipher.DecryptEcbLittleEndian(data);
        },
        &why);
    if (rc != 0) {
      if (log) log(why);
      throw CVXError(rc, "SignDataKey", why);
    }
  }
  // The zero padding added by enciphering lies after the end of the zlib stream and is ignored by
  // the inflate, so the inflated size must equal expected exactly.
  if (h.payloadType & kPayloadCompressed) {
    data = Inflate(data, expected);
    if (data.size() != expected) Malformed("point data length");
  } else {
    // Enciphered data is zero-padded to whole cipher blocks.
    const size_t stored = base == kPayloadEncipheredPoints ? (expected + 7) / 8 * 8 : expected;
    if (data.size() != stored) Malformed("point data length");
  }

  // The lengths were checked against expected above, so every read below stays inside data.
  c.records.resize(records);
  const uint8_t* p = data.data();
  for (RawPointRecord& r : c.records) {
    r.x = static_cast<int32_t>(GetLe32(p));
    r.y = static_cast<int32_t>(GetLe32(p + 4));
    r.pressure = static_cast<int32_t>(GetLe32(p + 8));
    r.time = GetLe32(p + 12);
    p += RawPointRecord::kSize;
  }
  c.strokeStarts.resize(h.zeroPressureCount);
  // Each slot must name an existing record and have a zero second word; an unused slot holds index
  // 0 and passes.
  for (uint32_t& start : c.strokeStarts) {
    start = GetLe32(p);
    if (start >= records || GetLe32(p + 4) != 0) Malformed("stroke table");
    p += CRawData::kStrokeEntrySize;
  }
}

void ReadPadBlock(std::span<const uint8_t> payload, SignDataContents& c,
                  const std::function<void(const std::string&)>& log) {
  if (!(c.header.payloadType & kPayloadPadBlock)) Malformed("payload type");
  std::vector<uint8_t> data(payload.begin(), payload.end());
  if (c.header.payloadType & kPayloadCompressed) data = Inflate(data, data.size() * kInflateFactor);
  if (data.size() < 4) Malformed("pad block length");

  const uint16_t first = GetLe16(data.data());
  size_t keyLength, keyOffset, blockLength;
  // A first word of 0, 1 or at least 128 marks version 1, where that word is the key length; 2
  // marks version 2; any value from 3 to 127 is logged and rejected.
  if (first == 0 || first == 1 || first >= 128) {
    // Version 1: the first word is the key length, the block length is kept
    // in 16 bits, so only its low half is compared for longer blocks.
    c.bioDataVersion = 1;
    keyLength = first;
    keyOffset = 4;
    if (data.size() < keyOffset + keyLength) Malformed("pad key length");
    blockLength = data.size() - keyOffset - keyLength;
    // Example: a 70000-byte block is stored as 4464 (70000 & 0xFFFF), and that is what gets
    // compared.
    if ((blockLength & 0xFFFF) != GetLe16(data.data() + 2)) Malformed("pad block length");
  } else if (first == 2) {
    c.bioDataVersion = 2;
    if (data.size() < 8) Malformed("pad block length");
    keyLength = GetLe16(data.data() + 2);
    keyOffset = 8;
    if (data.size() < keyOffset + keyLength) Malformed("pad key length");
    blockLength = data.size() - keyOffset - keyLength;
    // Version 2 keeps the key length at offset 2 and the full 32-bit block length at offset 4.
    if (blockLength != GetLe32(data.data() + 4)) Malformed("pad block length");
  } else {
    if (log) log("AesBioDataVersion = " + std::to_string(first));
    Malformed("pad block version");
  }
  const uint8_t* key = data.data() + keyOffset;
  const uint8_t* block = key + keyLength;
  if (blockLength < 4 || GetLe32(block) != kBioBlockMagic) Malformed("pad block");
  c.key.assign(key, key + keyLength);
  c.block.assign(block, block + blockLength);
}

int Parse(std::span<const uint8_t> container, SignDataContents& out, const SignDataLog& log) {
  if (container.size() < SignDataHeader::kSize) Malformed("shorter than its header");
  SignDataContents c;
  c.header = SignDataHeader::Read(container.data());
  const auto payload = container.subspan(SignDataHeader::kSize);
  switch (c.header.format) {
    case kSignDataFormat8:
    case kSignDataFormat10:
      ReadPoints(payload, c, log);
      break;
    case kSignDataFormat11:
      ReadPadBlock(payload, c, log);
      break;
    default:
      Malformed("format");
  }
  // Moved only after every check has passed.
  out = std::move(c);
  return 0;
}

}  // namespace

int ParseSignData(std::span<const uint8_t> container, SignDataContents& contents, const SignDataLog& log) {
  return GuardStatus([&] { return Parse(container, contents, log); });
}

}  // namespace vx::sigdata
