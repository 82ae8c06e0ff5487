/*
 * Tests the exact bytes CreateSignData writes. These cover the header words at fixed offsets,
 * clear records and the stroke table, point rounding, removal of repeats and pressure scaling,
 * Blowfish ECB encipherment and zlib compression. They also cover HeaderMaxPressure, failure
 * statuses, which key is used, header overrides and the SignDataParams string limits. The
 * fixture's KeyFileScope selects the library's own key, and Create builds a container from
 * `params_`. Payloads are checked with the test utility readers, and enciphered ones are first
 * deciphered with the bytes of kKeyFile.
 */
#include <gtest/gtest.h>

#include "sigdata/container/blowfish.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/sigdata_test_util.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

using namespace testutil;

// Payload bytes of a container (everything after the 28-byte header).
std::vector<uint8_t> PayloadOf(const std::vector<uint8_t>& c) { return {c.begin() + 28, c.end()}; }

class SignDataWriter : public ::testing::Test {
 protected:
  KeyFileScope key_;
  SignDataParams params_ = PadParams();

  // Returns the output even when the status is not 0, so the failed EXPECT is reported and the
  // test goes on.
  std::vector<uint8_t> Create(uint32_t options, uint32_t format = 10) {
    std::vector<uint8_t> out;
    EXPECT_EQ(CreateSignData(out, params_, format, options), 0);
    return out;
  }
};

// For format 10 with options 0 the type word is 0x208. Extents and resolutions are truncated
// (9600.4 to 9600). The interval is floor(1000 / 280 + 0.5) = floor(4.07) = 4 ms. Offset 22 counts
// the 3 zero-pressure stroke starts, and offset 24 counts the 60 - 3 = 57 points with pressure.
TEST_F(SignDataWriter, HeaderFieldsAtTheirOffsets) {
  params_.Points = Signature(3, 20);
  const auto c = Create(0);
  EXPECT_EQ(Le32(c, 0), 10u);
  EXPECT_EQ(Le32(c, 4), 1u);
  EXPECT_EQ(Le16(c, 8), 131);
  EXPECT_EQ(Le16(c, 10), 0x208);
  EXPECT_EQ(Le16(c, 12), 1270);  // resolutions and extents truncated
  EXPECT_EQ(Le16(c, 14), 1270);
  EXPECT_EQ(Le16(c, 16), 9600);
  EXPECT_EQ(Le16(c, 18), 6000);
  EXPECT_EQ(Le16(c, 20), 4);     // floor(1000 / 280 + 0.5)
  EXPECT_EQ(Le16(c, 22), 3);     // stroke starts
  EXPECT_EQ(Le16(c, 24), 57);
  EXPECT_EQ(Le16(c, 26), 1023);
  // The header is 28 bytes and the payload a multiple of 8, so the total leaves 28 % 8 = 4.
  EXPECT_EQ(c.size() % 8, 28u % 8);  // enciphered payload is whole blocks
}

// Clear, uncompressed points: the payload is the records and stroke table.
TEST_F(SignDataWriter, ClearPayloadRecordsAndStrokeTable) {
  // Each record is 16 bytes (x, y, pressure, time as little-endian 32-bit words). Each stroke slot
  // is 8 bytes: the start index, then a zero word. With 5 samples per stroke, 3 strokes list 5 and
  // 10, then 0.
  struct Case {
    const char* name;
    int strokes;
    std::vector<uint32_t> strokeTable;
  };
  const Case cases[] = {
      {"one stroke: its slot stays zero", 1, {0}},
      {"three strokes: later starts listed, last slot zero", 3, {5, 10, 0}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    params_.Points = Signature(tc.strokes, 5);
    const auto c = Create(kSignDataNoCompression | kSignDataClearPoints);
    // Both options together give type 1.
    EXPECT_EQ(Le16(c, 10), 1);
    const auto pl = PayloadOf(c);
    const size_t n = params_.Points.size();
    ASSERT_EQ(pl.size(), n * 16 + tc.strokeTable.size() * 8);
    for (size_t i = 0; i < n; ++i) {
      const SignPoint& p = params_.Points[i];
      EXPECT_EQ(int32_t(Le32(pl, i * 16)), Round(p.x));
      EXPECT_EQ(int32_t(Le32(pl, i * 16 + 4)), Round(p.y));
      EXPECT_EQ(int32_t(Le32(pl, i * 16 + 8)), Round(p.pressure));
      EXPECT_EQ(Le32(pl, i * 16 + 12), p.time);
    }
    for (size_t s = 0; s < tc.strokeTable.size(); ++s) {
      EXPECT_EQ(Le32(pl, n * 16 + s * 8), tc.strokeTable[s]) << "slot " << s;
      EXPECT_EQ(Le32(pl, n * 16 + s * 8 + 4), 0u);
    }
  }
}

// The first two inputs round to (10, 20) at pressure 5 and are the same record, so the one at time
// 104 is dropped. The fourth input differs from the third only in pressure and is kept. No input
// has pressure 0, so offset 22 stays 0, even though the first record's pressure is written as 0.
TEST_F(SignDataWriter, FirstRecordPressureZeroAndRepeatsDropped) {
  params_.Points = {{10.2, 20.2, 5, 100}, {10.4, 19.8, 5, 104},  // same after rounding: dropped
                    {11, 20, 5, 108},     {11, 20, 6, 112}};
  const auto c = Create(kSignDataNoCompression | kSignDataClearPoints);
  EXPECT_EQ(Le16(c, 22), 0);  // no zero-pressure point was added
  EXPECT_EQ(Le16(c, 24), 3);
  const auto pl = PayloadOf(c);
  ASSERT_EQ(pl.size(), 3u * 16);
  EXPECT_EQ(Le32(pl, 8), 0u);  // first record's pressure written as 0
  EXPECT_EQ(Le32(pl, 16 + 12), 108u);
  EXPECT_EQ(Le32(pl, 32 + 8), 6u);
}

// Input pressure is rescaled by 1023 / 511: 511 becomes 1023, 100 becomes 200.2, rounded to 200,
// and 1 becomes 2.0, stored as 2.
TEST_F(SignDataWriter, PressureScaledToTenBitsForSmallerPads) {
  params_.MaxPressure = 511;
  params_.SetModelType(115);
  params_.Points = {{10, 10, 0, 0}, {11, 10, 511, 4}, {12, 10, 100, 8}, {13, 10, 1, 12}};
  const auto c = Create(kSignDataNoCompression | kSignDataClearPoints);
  EXPECT_EQ(Le16(c, 26), 1023);
  const auto pl = PayloadOf(c);
  EXPECT_EQ(Le32(pl, 16 + 8), 1023u);
  EXPECT_EQ(Le32(pl, 32 + 8), 200u);  // round(100 * 1023 / 511)
  EXPECT_EQ(Le32(pl, 48 + 8), 2u);
}

TEST_F(SignDataWriter, UncompressedEncipheredPayloadIsTheRecordsUnderTheKey) {
  params_.Points = Signature(2, 9);
  const auto clear = PayloadOf(Create(kSignDataNoCompression | kSignDataClearPoints));
  const auto c = Create(kSignDataNoCompression);
  // Enciphered, uncompressed points give type 8.
  EXPECT_EQ(Le16(c, 10), 8);
  auto enciphered = PayloadOf(c);
  ASSERT_EQ(enciphered.size(), (clear.size() + 7) / 8 * 8);
  EXPECT_NE(enciphered, clear);
  Blowfish(ReadKeyBytes()).DecryptEcbLittleEndian(enciphered);
  EXPECT_EQ(enciphered, clear);
}

// A zlib stream starts with CMF 0x78 (deflate, 32 KB window), and CMF*256 + FLG is a multiple of
// 31.
TEST_F(SignDataWriter, CompressedPayloadIsAZlibStreamPaddedAndEnciphered) {
  params_.Points = Signature(2, 40);
  const auto c = Create(0);
  auto pl = PayloadOf(c);
  ASSERT_EQ(pl.size() % 8, 0u);
  Blowfish(ReadKeyBytes()).DecryptEcbLittleEndian(pl);
  EXPECT_EQ(pl[0], 0x78);  // zlib header, 32 KB window
  EXPECT_EQ((pl[0] << 8 | pl[1]) % 31, 0);
}

// Format 8 gives 0. Format 10 rescales 511 to 1023 and rounds 1023.6 to 1024. Format 11 keeps 2047
// and 511. When format 11 gets a pressure below 1 (0.3 here), the model decides: 121 gives 2047,
// 131 gives 1023, and 23 and 20 throw CVXError.
TEST_F(SignDataWriter, HeaderMaxPressureRules) {
  struct Case {
    uint32_t format;
    double maxPressure;
    int32_t model;
    int expected;  // -1: refused
  };
  const Case cases[] = {
      {8, 1023, 131, 0},        {10, 511, 115, 1023},   {10, 1023, 131, 1023},
      {10, 2047, 121, 2047},    {10, 1023.6, 121, 1024}, {11, 2047, 121, 2047},
      {11, 511, 115, 511},      {11, 0.3, 121, 2047},   {11, 0.3, 131, 1023},
      {11, 0.3, 23, -1},        {11, 0.3, 20, -1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.format << "/" << tc.maxPressure << "/" << tc.model);
    if (tc.expected < 0)
      EXPECT_THROW(HeaderMaxPressure(tc.format, tc.maxPressure, tc.model), CVXError);
    else
      EXPECT_EQ(HeaderMaxPressure(tc.format, tc.maxPressure, tc.model), tc.expected);
  }
}

// No points gives -17, out-of-range parameters and formats give -3, and format 11 without a pad
// helper gives -25. In every case `out` keeps its three bytes.
TEST_F(SignDataWriter, FailuresLeaveTheOutputUntouched) {
  struct Case {
    const char* name;
    std::function<void(SignDataParams&)> change;
    uint32_t format;
    int expected;
  };
  const Case cases[] = {
      {"no points", [](SignDataParams& p) { p.Points.clear(); }, 10, -17},
      {"zero sample rate", [](SignDataParams& p) { p.SampleRate = 0; }, 10, -3},
      {"negative width", [](SignDataParams& p) { p.SensorWidth = -1; }, 10, -3},
      {"NaN resolution", [](SignDataParams& p) { p.SensorYResolution = std::nan(""); }, 10, -3},
      {"zero max pressure", [](SignDataParams& p) { p.MaxPressure = 0; }, 10, -3},
      {"unknown model type", [](SignDataParams& p) { p.nModelType = 7; }, 10, -3},
      {"point off the 32-bit range", [](SignDataParams& p) { p.Points[3].x = 1e12; }, 10, -3},
      {"unknown format", [](SignDataParams&) {}, 12, -3},
      {"format 11 without pad", [](SignDataParams&) {}, 11, -25},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    SignDataParams p = PadParams();
    p.Points = Signature(1, 8);
    tc.change(p);
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_EQ(CreateSignData(out, p, tc.format, 0), tc.expected);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST_F(SignDataWriter, MoreStrokeStartsThanTheHeaderCountsIsRefused) {
  params_.Points.clear();
  // Every point has pressure 0, so all 70000 are stroke starts, more than a 16-bit header word can
  // count. x = i % 5000 and y = i / 5000 keep the points distinct, so none is dropped as a repeat.
  for (uint32_t i = 0; i < 70000; ++i) params_.Points.push_back({double(i % 5000), double(i / 5000), 0, i});
  std::vector<uint8_t> out;
  EXPECT_EQ(CreateSignData(out, params_, 10, 0), -3);
  EXPECT_TRUE(out.empty());
}

// With no key file configured the library's own key is used, and it is the
// key the project's containers were written with so far (the fixture's
// scope, checked above by deciphering with the key file's bytes). A key
// file gives the same containers when it holds that key, and others when
// it holds another one.
TEST_F(SignDataWriter, LibraryKeyIsTheDefaultAndAKeyFileReplacesIt) {
  params_.Points = Signature(2, 12);
  const auto own = Create(0);
  {
    KeyFileScope file(kKeyFile);
    // A key file holding the library's key gives the same bytes, and the container it gives reads
    // back.
    EXPECT_EQ(Create(0), own);
    SignDataContents read;
    EXPECT_EQ(ParseSignData(own, read), 0);
  }
  const std::string other = std::string(VX_BUILD_DIR) + "/sigdata_other.key";
  // 112 hexadecimal digits '7' give a 56-byte key of 0x77 bytes.
  std::ofstream(other) << std::string(112, '7') << "\n";
  {
    KeyFileScope file(other);
    const auto c = Create(0);
    EXPECT_NE(c, own);
    auto pl = PayloadOf(c);
    Blowfish(std::vector<uint8_t>(56, 0x77)).DecryptEcbLittleEndian(pl);
    EXPECT_EQ(pl[0], 0x78) << "enciphered under the file's key";
  }
  std::remove(other.c_str());
}

// The library's image holds its key only masked.
TEST_F(SignDataWriter, LibraryKeyIsNotInTheProgramInClear) {
  // Reads the running test program itself. The size check stops an empty read from passing the
  // searches below.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(image.size(), 100000u);
  const std::vector<uint8_t> key = ReadKeyBytes();
  ASSERT_EQ(key.size(), 56u);
  EXPECT_EQ(image.find(std::string(key.begin(), key.end())), std::string::npos);
  EXPECT_EQ(image.find(std::string(key.begin(), key.begin() + 16)), std::string::npos);
  // The masked table is there: the scan looked at the code that holds it.
  bool masked = false;
  // Tries every nonzero single-byte XOR mask on the key and succeeds if one masked copy is in the
  // image.
  for (int m = 1; m < 256 && !masked; ++m) {
    std::string x(key.begin(), key.end());
    for (char& ch : x) ch = static_cast<char>(ch ^ m);
    masked = image.find(x) != std::string::npos;
  }
  EXPECT_TRUE(masked);
}

// A key file that is configured but cannot be used fails with the reason in
// the log; the library's own key does not stand in for it.
TEST_F(SignDataWriter, UnusableKeyFileFailsUnlessPointsStayClear) {
  // A configured key file that is missing makes every enciphered form fail with -19 and leaves
  // `out` empty. Only kSignDataClearPoints, which needs no key, still succeeds.
  KeyFileScope missing("/nonexistent/sigdata.key");
  params_.Points = Signature(1, 8);
  std::vector<uint8_t> out;
  std::vector<std::string> log;
  const SignDataLog collect = [&](const std::string& line) { log.push_back(line); };
  EXPECT_EQ(CreateSignData(out, params_, 10, 0, {}, nullptr, collect), -19);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "SignData key file /nonexistent/sigdata.key cannot be read: No such file or directory"}));
  EXPECT_EQ(CreateSignData(out, params_, 10, kSignDataNoCompression), -19);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(CreateSignData(out, params_, 10, kSignDataClearPoints), 0);
}

TEST_F(SignDataWriter, MalformedKeyFilesAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    int expected;
  };
  std::ifstream in(kKeyFile);
  std::string hex;
  in >> hex;
  // A trailing CRLF is accepted. 110 digits, a non-hex digit, two keys or an empty file each give
  // -19 and the same log line.
  const Case cases[] = {
      {"valid with CRLF", hex + "\r\n", 0},
      {"short", hex.substr(0, 110) + "\n", -19},
      {"not hex", "G" + hex.substr(1) + "\n", -19},
      {"two keys", hex + "\n" + hex + "\n", -19},
      {"empty", "", -19},
  };
  params_.Points = Signature(1, 8);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The case index (&tc - cases) gives each case its own file.
    const std::string path = std::string(VX_BUILD_DIR) + "/sigdata_test_" + std::to_string(&tc - cases) + ".key";
    std::ofstream(path) << tc.text;
    KeyFileScope scope(path);
    std::vector<uint8_t> out;
    std::string logged;
    EXPECT_EQ(CreateSignData(out, params_, 10, 0, {}, nullptr, [&](const std::string& l) { logged = l; }),
              tc.expected);
    if (tc.expected != 0) {
      EXPECT_EQ(logged, "SignData key file " + path + " does not hold one key of 112 hexadecimal digits");
    }
  }
}

// The 20-byte override replaces header words from offset 8 for this call only; `params_` must keep
// its values.
TEST_F(SignDataWriter, HeaderOverrideAppliesToThisContainerOnly) {
  params_.Points = Signature(2, 10);
  const SignDataParams before = params_;
  // Header from offset 8: model 121, type (ignored), xres 2000, yres 1900,
  // width 5000, height 3000, interval 2 ms, counts (ignored), max pressure 2047.
  std::vector<uint8_t> hdr(20, 0);
  const uint16_t words[] = {121, 0, 2000, 1900, 5000, 3000, 2, 0, 0, 2047};
  for (int i = 0; i < 10; ++i) {
    hdr[2 * i] = uint8_t(words[i]);
    hdr[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  std::vector<uint8_t> out;
  ASSERT_EQ(CreateSignData(out, params_, 10, 0, hdr), 0);
  EXPECT_EQ(Le16(out, 8), 121);
  EXPECT_EQ(Le16(out, 12), 2000);
  EXPECT_EQ(Le16(out, 14), 1900);
  EXPECT_EQ(Le16(out, 16), 5000);
  EXPECT_EQ(Le16(out, 18), 3000);
  EXPECT_EQ(Le16(out, 20), 2);
  EXPECT_EQ(Le16(out, 26), 2047);
  EXPECT_EQ(params_.SensorWidth, before.SensorWidth);
  EXPECT_EQ(params_.MaxPressure, before.MaxPressure);
  EXPECT_EQ(params_.nModelType, before.nModelType);

  struct Bad {
    int word;
    uint16_t value;
  };
  // Model 7, or a zero in a resolution, extent, interval or max-pressure word, is refused. So is
  // an override of only 12 bytes.
  for (const Bad& b : {Bad{0, 7}, Bad{2, 0}, Bad{3, 0}, Bad{4, 0}, Bad{5, 0}, Bad{6, 0}, Bad{9, 0}}) {
    SCOPED_TRACE(b.word);
    auto bad = hdr;
    bad[2 * b.word] = uint8_t(b.value);
    bad[2 * b.word + 1] = uint8_t(b.value >> 8);
    std::vector<uint8_t> o;
    EXPECT_EQ(CreateSignData(o, params_, 10, 0, bad), -3);
  }
  std::vector<uint8_t> o;
  EXPECT_EQ(CreateSignData(o, params_, 10, 0, std::span(hdr).first(12)), -3);
}

// Pad ID takes up to 16 characters, software name up to 15 and timestamp up to 23; longer strings
// and nullptr throw CVXError. A refused set keeps the previous value, so PadId still returns the
// 16-character string. The error carries status -3 and the item name.
TEST(SignDataParamsSetters, StringLimits) {
  SignDataParams p;
  EXPECT_NO_THROW(p.SetPadId("1234567890123456"));
  EXPECT_THROW(p.SetPadId("12345678901234567"), CVXError);
  EXPECT_THROW(p.SetPadId(nullptr), CVXError);
  EXPECT_NO_THROW(p.SetSoftwareName("123456789012345"));
  EXPECT_THROW(p.SetSoftwareName("1234567890123456"), CVXError);
  EXPECT_NO_THROW(p.SetTimestamp("12345678901234567890123"));
  EXPECT_THROW(p.SetTimestamp("123456789012345678901234"), CVXError);
  EXPECT_EQ(p.PadId(), "1234567890123456");
  try {
    p.SetTimestamp("123456789012345678901234");
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Status(), -3);
    EXPECT_EQ(e.Item(), "szTimestamp");
  }
}

}  // namespace
}  // namespace vx::sigdata
