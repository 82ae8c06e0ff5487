/*
 * Tests ParseSignData by reading back containers that CreateSignData wrote, and by feeding it
 * hand-built headers and payloads. Container, Put16, Put32 and BioBlock build those inputs
 * little-endian, so each case can set exactly the bytes it wants to test. Each test checks the
 * status ParseSignData returns (0, -3 or -19) and, on success, the fields it filled: header
 * counts, records, stroke starts, pad-block version, key and block. Tests that encipher or
 * decipher points first open a KeyFileScope, so the library's own key is used whatever the
 * environment holds.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "sigdata/container/sign_data.h"
#include "sigdata/sigdata_test_util.h"

namespace vx::sigdata {
namespace {

using namespace testutil;

// Returns a 28-byte header with only bytes 0, 4, 8, 10 and 11 set, followed by the payload. Only
// the low byte of `format` is written; that is enough for the values 10 and 11 used here. The type
// goes in low byte first, so 0x210 becomes 0x10, 0x02 at bytes 10 and 11.
std::vector<uint8_t> Container(uint32_t format, uint16_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> c(28, 0);
  c[0] = uint8_t(format);
  c[4] = 1;
  c[8] = 121;
  c[10] = uint8_t(type);
  c[11] = uint8_t(type >> 8);
  c.insert(c.end(), payload.begin(), payload.end());
  return c;
}

// Appends low byte first, e.g. 300 gives 0x2C, 0x01.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Appends two Put16 halves, low half first, e.g. 70000 (0x11170) gives 0x70, 0x11, 0x01, 0x00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

// Encrypted biometric block as a pad delivers it: starts with the u32 132.
std::vector<uint8_t> BioBlock(size_t size) {
  std::vector<uint8_t> b;
  Put32(b, 132);
  // Filler bytes are i*7 truncated to 8 bits. For a size below 4 the loop does not run, so the
  // block is still the 4 bytes of its first word.
  for (size_t i = 4; i < size; ++i) b.push_back(uint8_t(i * 7));
  return b;
}

// Each stroke of Signature starts at pressure 0, so 4 strokes of 60 samples give 4 zero-pressure
// points and 240 - 4 = 236 points with pressure. The same counts and records must come back for
// all four option values.
TEST(SignDataRoundTrip, PointsComeBackForEveryOption) {
  KeyFileScope key;
  SignDataParams p = PadParams();
  p.MaxPressure = 511;
  p.SetModelType(115);
  p.Points = Signature(4, 60, 511);
  // Pressure from a 511-level pad is stored on a 1023 scale, e.g. 511 * k = 1023.
  const double k = 1023.0 / 511.0;
  for (uint32_t options : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(options);
    std::vector<uint8_t> c;
    ASSERT_EQ(CreateSignData(c, p, 10, options), 0);
    SignDataContents read;
    ASSERT_EQ(ParseSignData(c, read), 0);
    EXPECT_EQ(read.header.zeroPressureCount, 4);
    EXPECT_EQ(read.header.pressureCount, 236);
    ASSERT_EQ(read.records.size(), p.Points.size());
    for (size_t i = 0; i < p.Points.size(); ++i) {
      const SignPoint& s = p.Points[i];
      EXPECT_EQ(read.records[i], (RawPointRecord{Round(s.x), Round(s.y), Round(s.pressure * k), s.time})) << i;
    }
    // One slot per stroke: the starts of strokes 2 to 4 (indices 60, 120 and 180), then a zero in
    // the last slot.
    EXPECT_EQ(read.strokeStarts, (std::vector<uint32_t>{60, 120, 180, 0}));
  }
}

TEST(SignDataRoundTrip, PadBlockThroughTheHelper) {
  // Stands in for a pad. It hands out `content` in the version-1 layout (u16 key length, u16 block
  // length, key, block). `rsaNotImpl` makes the RSA call report kHResultNotImpl, and `sizeResult`
  // makes the size query fail.
  struct FakePad : IAesBioDataHelper {
    std::vector<uint8_t> content;
    bool rsaNotImpl = false;
    HResult sizeResult = kHResultOk;
    HResult GetBioDataSize(uint32_t* size) override {
      *size = uint32_t(content.size());
      return sizeResult;
    }
    HResult CreateAesBioData(uint8_t* buf, uint32_t size) override {
      std::copy(content.begin(), content.begin() + size, buf);
      return kHResultOk;
    }
    HResult CreateRsaBioData(uint8_t* buf, uint32_t size) override {
      if (rsaNotImpl) return kHResultNotImpl;
      return CreateAesBioData(buf, size);
    }
  };
  FakePad pad;
  std::vector<uint8_t> wrappedKey(256, 0xAB);
  const auto block = BioBlock(300);
  Put16(pad.content, 256);
  Put16(pad.content, 300);
  pad.content.insert(pad.content.end(), wrappedKey.begin(), wrappedKey.end());
  pad.content.insert(pad.content.end(), block.begin(), block.end());

  SignDataParams p = PadParams();
  p.MaxPressure = 2047;
  p.SetModelType(121);
  // Whether or not the RSA call is implemented, the key and block read back must be the same
  // bytes.
  for (bool notImpl : {false, true}) {
    for (uint32_t options : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << notImpl << "/" << options);
      pad.rsaNotImpl = notImpl;
      std::vector<uint8_t> c;
      ASSERT_EQ(CreateSignData(c, p, 11, options, {}, &pad), 0);
      // Option 1 gives type 16, the plain pad block that PadBlockVersionWords builds by hand.
      // Option 0 gives 0x210, the zlib-compressed form read in the last test.
      EXPECT_EQ(Le16(c, 10), options ? 16 : 0x210);
      EXPECT_EQ(Le16(c, 26), 2047);
      SignDataContents read;
      ASSERT_EQ(ParseSignData(c, read), 0);
      EXPECT_EQ(read.bioDataVersion, 1);
      EXPECT_EQ(read.key, wrappedKey);
      EXPECT_EQ(read.block, block);
    }
  }
  std::vector<uint8_t> c;
  // The size query's failure status is returned unchanged.
  pad.sizeResult = -25;
  EXPECT_EQ(CreateSignData(c, p, 11, 0, {}, &pad), -25);
  pad.sizeResult = kHResultOk;
  // A pad with no content yields -17.
  pad.content.clear();
  EXPECT_EQ(CreateSignData(c, p, 11, 0, {}, &pad), -17);
}

// A payload starting with the word 2 is read as version 2: u16 key length, then u32 block length.
// Other accepted first words (0, 128, 256 here) are the version-1 key length, followed by a u16
// block length. The first words 3 and 127 are refused, and the word is logged.
TEST(SignDataReader, PadBlockVersionWords) {
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    int status;
    uint16_t version;
    size_t keyLength;
  };
  auto v1 = [](uint16_t keyLen, uint16_t blockField, size_t blockLen) {
    std::vector<uint8_t> b;
    Put16(b, keyLen);
    Put16(b, blockField);
    b.insert(b.end(), keyLen, 0x55);
    const auto blk = BioBlock(blockLen);
    b.insert(b.end(), blk.begin(), blk.end());
    return b;
  };
  // The version-2 preamble is 8 bytes: version, key length and a 32-bit block length.
  auto v2 = [](uint16_t keyLen, uint32_t blockField, size_t blockLen) {
    std::vector<uint8_t> b;
    Put16(b, 2);
    Put16(b, keyLen);
    Put32(b, blockField);
    b.insert(b.end(), keyLen, 0x55);
    const auto blk = BioBlock(blockLen);
    b.insert(b.end(), blk.begin(), blk.end());
    return b;
  };
  // A payload with no key bytes and an 8-byte block, whose first word is `word`.
  auto withWord = [](uint16_t word) {
    std::vector<uint8_t> b;
    Put16(b, word);
    Put16(b, 8);
    const auto blk = BioBlock(8);
    b.insert(b.end(), blk.begin(), blk.end());
    return b;
  };
  auto badMagic = v1(0, 16, 16);
  // Byte 4 is the block's first byte, so this turns its leading u32 from 132 into 131.
  badMagic[4] = 131;
  // uint16_t(70000) stores 4464 in the length field, yet the case expects success with the whole
  // 70000-byte block.
  const Case cases[] = {
      {"256: version 1 with a 256-byte key", v1(256, 40, 40), 0, 1, 256},
      {"0: version 1 without key", v1(0, 40, 40), 0, 1, 0},
      {"128: version 1", v1(128, 40, 40), 0, 1, 128},
      {"2: version 2", v2(256, 70000, 70000), 0, 2, 256},
      {"version 1 block over 64 KB keeps its true length", v1(256, uint16_t(70000), 70000), 0, 1, 256},
      {"3 is no version", withWord(3), -3, 0, 0},
      {"127 is no version", withWord(127), -3, 0, 0},
      {"version 1 block length mismatch", v1(256, 41, 40), -3, 0, 0},
      {"version 2 block length mismatch", v2(16, 41, 40), -3, 0, 0},
      {"key longer than the payload", v1(256, 0, 0), -3, 0, 0},
      {"block without its first word 132", badMagic, -3, 0, 0},
      {"block shorter than its first word", v1(0, 2, 4), -3, 0, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto payload = tc.payload;
    // Cut to the 4-byte preamble plus 2 block bytes, fewer than the block's first u32 needs.
    if (std::string(tc.name) == "block shorter than its first word") payload.resize(6);
    std::vector<std::string> log;
    SignDataContents read;
    EXPECT_EQ(ParseSignData(Container(11, 16, payload), read, [&](const std::string& l) { log.push_back(l); }),
              tc.status);
    if (tc.status == 0) {
      EXPECT_EQ(read.bioDataVersion, tc.version);
      EXPECT_EQ(read.key.size(), tc.keyLength);
      // Key, block and the preamble (4 bytes for version 1, 8 for version 2) together account for
      // every payload byte.
      EXPECT_EQ(read.key.size() + read.block.size() + (tc.version == 2 ? 8 : 4), payload.size());
    }
  }
  std::vector<std::string> log;
  SignDataContents read;
  ParseSignData(Container(11, 16, withWord(3)), read, [&](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(log, (std::vector<std::string>{"AesBioDataVersion = 3"}));
}

// `good` (options 0) is enciphered and compressed; `clear` (options 3) holds plain records. Each
// broken variant must fail with its status and leave the preset `read.key` as it was.
TEST(SignDataReader, MalformedContainersAreRefused) {
  KeyFileScope key;
  SignDataParams p = PadParams();
  p.Points = Signature(2, 10);
  std::vector<uint8_t> good, clear;
  ASSERT_EQ(CreateSignData(good, p, 10, 0), 0);
  ASSERT_EQ(CreateSignData(clear, p, 10, 3), 0);
  auto mutate = [](std::vector<uint8_t> c, size_t at, uint8_t value) {
    c[at] = value;
    return c;
  };
  auto cut = [](std::vector<uint8_t> c, size_t n) {
    c.resize(c.size() - n);
    return c;
  };
  // Compressed point data ending in zeros instead of its zlib trailer.
  std::vector<uint8_t> bad = Container(10, 0x201, std::vector<uint8_t>(16, 0));
  // Offset 22 is the header's count word of zero-pressure stroke starts; here it is set to 1.
  bad[22] = 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> c;
    int status;
  };
  // Cutting 3 bytes leaves a length that is not whole 8-byte blocks (-3); cutting 8 leaves whole
  // blocks that no longer decode (-19). Offset 24 is the point count. With 2 strokes, clear.size()
  // - 16 is the low byte of the first stroke-table slot.
  const Case cases[] = {
      {"empty", {}, -3},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 28), -3},
      {"27 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 27), -3},
      {"unknown format", mutate(good, 0, 9), -3},
      {"format 11 marker on points", mutate(good, 10, 0x10), -3},
      {"unknown payload type", mutate(clear, 10, 2), -3},
      {"points with format 11 type", mutate(clear, 0, 11), -3},
      {"clear data one byte short", cut(clear, 1), -3},
      {"enciphered data not whole blocks", cut(good, 3), -3},
      {"enciphered data one block short", cut(good, 8), -19},
      {"count larger than the data", mutate(clear, 24, 200), -3},
      {"no points", mutate(mutate(clear, 22, 0), 24, 0), -3},
      {"stroke index past the records", mutate(clear, clear.size() - 16, 0xFF), -3},
      {"corrupt zlib stream", bad, -19},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    SignDataContents read;
    read.key = {1};
    EXPECT_EQ(ParseSignData(tc.c, read), tc.status);
    EXPECT_EQ(read.key, (std::vector<uint8_t>{1}));  // left untouched
  }
  // Without a usable key file, only the enciphered container fails; the clear one needs no key.
  KeyFileScope missing("/nonexistent/sigdata.key");
  SignDataContents read;
  EXPECT_EQ(ParseSignData(good, read), -19);
  EXPECT_EQ(ParseSignData(clear, read), 0);
}

TEST(SignDataReader, CompressedPadBlockInflatesUpToTwentyTimesItsSize) {
  std::vector<uint8_t> payload;
  Put16(payload, 0);
  Put16(payload, 4000);
  auto blk = BioBlock(4000);
  // 4000 bytes that are almost all zeros deflate to far less than 1/20 of their size. Inflating
  // them would pass the 20-times limit, so the read gives -19.
  std::fill(blk.begin() + 4, blk.end(), 0);  // compresses far better than 1:20
  payload.insert(payload.end(), blk.begin(), blk.end());
  std::vector<uint8_t> z(compressBound(payload.size()));
  uLongf zlen = z.size();
  ASSERT_EQ(compress2(z.data(), &zlen, payload.data(), payload.size(), 6), Z_OK);
  z.resize(zlen);
  SignDataContents read;
  EXPECT_EQ(ParseSignData(Container(11, 0x210, z), read), -19);

  // Now a 200-byte block, with 200 written little-endian into the block-length word at bytes 2 and
  // 3.
  payload.resize(4 + 200);
  payload[2] = 200;
  payload[3] = 0;
  z.assign(compressBound(payload.size()), 0);
  zlen = z.size();
  ASSERT_EQ(compress2(z.data(), &zlen, payload.data(), payload.size(), 6), Z_OK);
  z.resize(zlen);
  EXPECT_EQ(ParseSignData(Container(11, 0x210, z), read), 0);
  EXPECT_EQ(read.block.size(), 200u);
}

}  // namespace
}  // namespace vx::sigdata
