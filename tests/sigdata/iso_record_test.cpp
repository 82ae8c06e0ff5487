/*
 * Builds ISO signature records from pad parameters with CreateIsoData and checks them against an
 * independent parse of the layout. The layout is a header, then X, Y, T and F descriptions, a
 * 24-bit sample count, 8-byte samples and optional extended data. The tests cover resolutions
 * divided down to fit the largest scaling, wrapping of the 16-bit time, and extended data with
 * vendor and caller blocks. They also read records back with ReadIsoRecord and check that each
 * failure code leaves the output untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sigdata/iso/iso_builder.h"
#include "sigdata/iso/iso_writer.h"
#include "sigdata/sigdata_test_util.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

using namespace testutil;

// Reads the record written for a signature straight from the layout table,
// without the library's classes: header, the four channel descriptions
// (X, Y, T, F), samples and extended data.
struct Parsed {
  std::string formatId, version;
  uint16_t inclusion = 0;
  struct Desc {
    uint8_t preamble = 0;
    uint16_t scaling = 0;
    int32_t min = 0, max = 0;
  } x, y, t, f;
  // These start at 0xFF, so a zero here proves that the record itself holds zero.
  uint8_t reserved = 0xFF, flags = 0xFF;
  uint32_t count = 0;
  struct Sample {
    int32_t x, y, t, f;
  };
  std::vector<Sample> samples;
  // This is the offset just past the last sample, where any extended data begins.
  size_t extendedAt = 0;
};

// The parse assumes a fixed layout: the format id at 0, the version at 4, the inclusion word at 8,
// and descriptions from offset 10. X, Y and F carry scaling, min and max, while T carries scaling
// only. The preamble bits are not consulted.
Parsed ParseIndependently(const std::vector<uint8_t>& r) {
  Parsed p;
  p.formatId.assign(reinterpret_cast<const char*>(&r.at(0)), 4);
  p.version.assign(reinterpret_cast<const char*>(&r.at(4)), 4);
  p.inclusion = Be16(r, 8);
  size_t o = 10;
  // Subtracting 32768 turns a signed channel's stored word back into its value.
  auto desc = [&](bool isSigned, bool withRange) {
    Parsed::Desc d;
    d.preamble = r.at(o++);
    d.scaling = Be16(r, o);
    o += 2;
    if (withRange) {
      d.min = Be16(r, o) - (isSigned ? 32768 : 0);
      d.max = Be16(r, o + 2) - (isSigned ? 32768 : 0);
      o += 4;
    }
    return d;
  };
  p.x = desc(true, true);
  p.y = desc(true, true);
  p.t = desc(false, false);
  p.f = desc(false, true);
  p.reserved = r.at(o);
  p.flags = r.at(o + 1);
  // The 24-bit count follows the reserved and flags bytes, so the samples start five bytes later.
  p.count = Be24(r, o + 2);
  o += 5;
  for (uint32_t i = 0; i < p.count; ++i, o += 8)
    p.samples.push_back({Be16(r, o) - 32768, Be16(r, o + 2) - 32768, Be16(r, o + 4), Be16(r, o + 6)});
  p.extendedAt = o;
  return p;
}

// Finds the largest e up to 15 with 2^e <= v, then rounds the mantissa to the nearest 1/2048. For
// 1000 this gives e = 9 and (1000 / 512 - 1) * 2048 = 1952, so the word is 25 << 11 | 1952.
uint16_t Float16Word(double v) {
  int e = 15;
  while (std::ldexp(1.0, e) > v) --e;
  const int m = int(std::floor((v / std::ldexp(1.0, e) - 1) * 2048 + 0.5));
  return uint16_t((e + 16) << 11 | m);
}

class IsoRecordTest : public ::testing::Test {
 protected:
  SignDataParams params_ = PadParams();

  // EXPECT_EQ does not stop the test, so a failed create returns an empty vector, and the later
  // at() calls throw.
  std::vector<uint8_t> Create(uint32_t options, std::vector<uint8_t> custom = {}, int32_t count = 0) {
    std::vector<uint8_t> out;
    EXPECT_EQ(CreateIsoData(out, params_, options, custom, count), 0);
    return out;
  }
};

TEST_F(IsoRecordTest, LayoutMatchesTheTableWithoutExtendedData) {
  params_.Points = Signature(3, 25);
  const auto rec = Create(0);
  const Parsed p = ParseIndependently(rec);
  EXPECT_EQ(p.formatId, std::string("SDI\0", 4));
  EXPECT_EQ(p.version, std::string(" 10\0", 4));
  EXPECT_EQ(p.inclusion, 0xC140);
  EXPECT_EQ(p.x.preamble, 0xE0);
  // Scaling is the resolution divided by 25.4, which converts points per inch into points per mm.
  EXPECT_EQ(p.x.scaling, Float16Word(1270.6 / 25.4));
  EXPECT_EQ(p.x.min, 0);
  EXPECT_EQ(p.x.max, 9600);
  EXPECT_EQ(p.y.scaling, Float16Word(1270.2 / 25.4));
  EXPECT_EQ(p.y.max, 6001);
  EXPECT_EQ(p.t.preamble, 0x80);
  EXPECT_EQ(p.t.scaling, Float16Word(1000));
  EXPECT_EQ(p.f.preamble, 0xE0);
  EXPECT_EQ(p.f.scaling, Float16Word(1023 / 5.12));
  EXPECT_EQ(p.f.max, 1023);
  EXPECT_EQ(p.reserved, 0);
  EXPECT_EQ(p.flags, 0);  // no extended data: the record ends after the last sample
  ASSERT_EQ(p.count, params_.Points.size());
  EXPECT_EQ(p.extendedAt, rec.size());
  // The 15 header bytes are the 10-byte start plus reserved, flags and the 3-byte count. Then come
  // three 7-byte descriptions, the 3-byte T description and 8 bytes per sample.
  EXPECT_EQ(rec.size(), 15 + 3 * 7 + 3 + params_.Points.size() * 8);
  const uint32_t t0 = params_.Points[0].time;
  for (size_t i = 0; i < p.count; ++i) {
    const SignPoint& s = params_.Points[i];
    EXPECT_EQ(p.samples[i].x, Round(s.x)) << i;
    EXPECT_EQ(p.samples[i].y, 6001 - Round(s.y)) << i;  // Y axis points up
    // Times count from the first point.
    EXPECT_EQ(p.samples[i].t, int32_t(s.time - t0)) << i;
    EXPECT_EQ(p.samples[i].f, Round(s.pressure)) << i;
  }
}

TEST_F(IsoRecordTest, ResolutionBeyondTheLargestScalingIsDividedDown) {
  // At 131040 points per mm the largest scaling of 65520 needs a divisor of 2, so x values 1002
  // and 30000 are stored as 501 and 15000.
  params_.SensorXResolution = 65520 * 25.4 * 2;  // 131040 points per mm: divisor 2
  params_.SensorWidth = 30000;
  params_.Points = {{0, 0, 0, 0}, {1002, 50, 10, 4}, {30000, 60, 20, 8}};
  const Parsed p = ParseIndependently(Create(0));
  EXPECT_EQ(p.x.scaling, 0xFFFF);  // 65520
  EXPECT_EQ(p.x.max, 30000);
  EXPECT_EQ(p.samples[1].x, 501);
  EXPECT_EQ(p.samples[2].x, 15000);
  EXPECT_EQ(p.y.scaling, Float16Word(1270.2 / 25.4));  // Y keeps divisor 1
  EXPECT_EQ(p.samples[1].y, 6001 - 50);

  // A pressure range that needs a divisor has a maximum beyond the 16-bit
  // channel: refused.
  params_.MaxPressure = 65520 * 5.12 * 4;
  std::vector<uint8_t> out;
  // The pressure would need a divisor of 4, so this fails with -3.
  EXPECT_EQ(CreateIsoData(out, params_, 0), -3);
}

TEST_F(IsoRecordTest, TimeWrapsAfter65535Milliseconds) {
  // The fourth field is the time. Offsets from 5000 are taken modulo 65536, so 65536 becomes 0 and
  // 70000 becomes 70000 - 65536 = 4464.
  params_.Points = {{1, 1, 0, 5000}, {2, 1, 1, 5000 + 65535}, {3, 1, 1, 5000 + 65536}, {4, 1, 1, 5000 + 70000}};
  const Parsed p = ParseIndependently(Create(0));
  EXPECT_EQ(p.samples[0].t, 0);
  EXPECT_EQ(p.samples[1].t, 65535);
  EXPECT_EQ(p.samples[2].t, 0);
  EXPECT_EQ(p.samples[3].t, 4464);
}

TEST_F(IsoRecordTest, ExtendedDataWithAndWithoutCallerData) {
  params_.Points = Signature(1, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> custom;
    int32_t count;
    uint16_t length, blocks;
  };
  // The outer length counts every byte after its own two: the 4-byte tag, version, block count,
  // the 111-byte vendor block and the caller bytes. Five caller bytes give 119 + 5 = 124, and the
  // block count is one vendor block plus the caller's count.
  const Case cases[] = {
      {"no caller data", {}, 0, 119, 1},
      {"caller data without a block count is not attached", {1, 2, 3}, 0, 119, 1},
      {"three caller blocks", {9, 8, 7, 6, 5}, 3, 124, 4},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto rec = Create(kIsoExtendedData, tc.custom, tc.count);
    const Parsed p = ParseIndependently(rec);
    EXPECT_EQ(p.flags, 0x80);
    const size_t e = p.extendedAt;
    ASSERT_EQ(rec.size(), e + 2 + tc.length);
    EXPECT_EQ(Be16(rec, e), tc.length);
    EXPECT_EQ(std::memcmp(&rec[e + 2], "ICD", 4), 0);
    EXPECT_EQ(Be16(rec, e + 6), 1);
    EXPECT_EQ(Be16(rec, e + 8), tc.blocks);
    const size_t v = e + 10;
    // The vendor length includes its own two bytes, because the block ends at e + 121 where the
    // caller bytes begin.
    EXPECT_EQ(Be16(rec, v), 111);
    EXPECT_EQ(std::memcmp(&rec[v + 2], "KVD", 4), 0);
    EXPECT_EQ(Be16(rec, v + 6), 1);
    EXPECT_EQ(Be32(rec, v + 8), 131u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rec[v + 12]), "Tolvarin Bryla USB");
    EXPECT_STREQ(reinterpret_cast<const char*>(&rec[v + 36]), "4711");
    EXPECT_EQ(Be16(rec, v + 53), 1271);  // round(1270.6)
    EXPECT_EQ(Be16(rec, v + 55), 1270);
    EXPECT_EQ(Be16(rec, v + 57), 0);
    EXPECT_EQ(Be16(rec, v + 59), 1023);
    EXPECT_EQ(Be16(rec, v + 61), 280);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rec[v + 63]), "2026/12/13  0:20:01 123");
    EXPECT_EQ(Be16(rec, v + 87), 8);
    EXPECT_EQ(Be16(rec, v + 89), 5);
    EXPECT_EQ(Be16(rec, v + 91), 2);
    EXPECT_EQ(Be16(rec, v + 93), 10);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rec[v + 95]), "VXPadLib");
    EXPECT_EQ(rec[v + 110], 0);
    const std::vector<uint8_t> tail(rec.begin() + e + 121, rec.end());
    // Caller bytes are attached only when their block count is at least 1.
    EXPECT_EQ(tail, tc.count >= 1 ? tc.custom : std::vector<uint8_t>{});
  }
}

TEST_F(IsoRecordTest, ReadBackWithTheDescriptionClasses) {
  params_.Points = Signature(2, 30);
  const std::vector<uint8_t> custom = {0xDE, 0xAD};
  const auto rec = Create(kIsoExtendedData, custom, 1);
  IsoRecord r;
  ASSERT_EQ(ReadIsoRecord(rec, r), 0);
  EXPECT_EQ(r.inclusion, 0xC140);
  for (int c = 0; c < kIsoChannelCount; ++c)
    EXPECT_EQ(r.channels[c] != nullptr, c == 0 || c == 1 || c == 7 || c == 9) << c;
  // Scaling passes through the 16-bit float, so it matches only to within 0.02.
  EXPECT_NEAR(*r.channels[0]->GetScaling(), 1270.6 / 25.4, 0.02);
  EXPECT_EQ(r.channels[0]->GetMaxValue(), 9600);
  EXPECT_EQ(r.channels[1]->GetMaxValue(), 6001);
  EXPECT_EQ(*r.channels[7]->GetScaling(), 1000.0);
  // T has no minimum because its preamble flags only scaling.
  EXPECT_FALSE(r.channels[7]->GetMinValue());
  EXPECT_EQ(r.channels[9]->GetMaxValue(), 1023);
  ASSERT_EQ(r.samples.size(), params_.Points.size());
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const SignPoint& s = params_.Points[i];
    EXPECT_EQ(r.samples[i], (std::vector<int32_t>{Round(s.x), 6001 - Round(s.y),
                                                  int32_t(s.time - params_.Points[0].time), Round(s.pressure)}));
  }
  EXPECT_TRUE(r.extended);
  // The count is the vendor block plus the one caller block.
  EXPECT_EQ(r.dataBlockCount, 2);
  EXPECT_EQ(r.vendorBlock, BuildIsoVendorBlock(params_));
  EXPECT_EQ(r.customData, custom);

  // Any cut or trailing byte makes the record malformed.
  for (size_t n : {size_t(0), size_t(9), size_t(20), rec.size() - 130, rec.size() - 1}) {
    IsoRecord cut;
    EXPECT_EQ(ReadIsoRecord(std::span(rec).first(n), cut), -3) << n;
  }
  auto longer = Create(0);
  longer.push_back(0);
  // With flags 0 the record must end after the last sample, so one extra byte is malformed.
  EXPECT_EQ(ReadIsoRecord(longer, r), -3);
}

TEST_F(IsoRecordTest, Failures) {
  struct Case {
    const char* name;
    std::function<void(SignDataParams&)> change;
    int expected;
  };
  const Case cases[] = {
      {"no points", [](SignDataParams& p) { p.Points.clear(); }, -19},
      {"zero width", [](SignDataParams& p) { p.SensorWidth = 0; }, -3},
      {"negative height", [](SignDataParams& p) { p.SensorHeight = -5; }, -3},
      {"zero X resolution", [](SignDataParams& p) { p.SensorXResolution = 0; }, -3},
      {"NaN Y resolution", [](SignDataParams& p) { p.SensorYResolution = std::nan(""); }, -3},
      {"zero max pressure", [](SignDataParams& p) { p.MaxPressure = 0; }, -3},
      {"width beyond a signed channel", [](SignDataParams& p) { p.SensorWidth = 40000; }, -3},
      {"resolution below the smallest scaling", [](SignDataParams& p) { p.SensorXResolution = 1e-6; }, -3},
      {"x beyond a signed channel", [](SignDataParams& p) { p.Points[1].x = 33000; }, -3},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    SignDataParams p = PadParams();
    p.Points = Signature(1, 5);
    tc.change(p);
    // Filling the output with 7 beforehand shows that a failing create neither clears it nor
    // appends to it.
    std::vector<uint8_t> out = {7};
    EXPECT_EQ(CreateIsoData(out, p, 0), tc.expected);
    EXPECT_EQ(out, std::vector<uint8_t>{7});
  }
  params_.Points = Signature(1, 5);
  std::vector<uint8_t> out;
  // The outer length is 119 + 65416 = 65535, the 16-bit maximum, so one more caller byte is
  // refused.
  EXPECT_EQ(CreateIsoData(out, params_, kIsoExtendedData, std::vector<uint8_t>(65417, 1), 1), -3);
  EXPECT_EQ(CreateIsoData(out, params_, kIsoExtendedData, std::vector<uint8_t>(65416, 1), 1), 0);
  // This offset is the start of the extended data, whose length field is therefore 0xFFFF.
  EXPECT_EQ(Be16(out, out.size() - 65416 - 121), 0xFFFF);
}

TEST(IsoWriter, NothingToWriteIsAnUnexpectedError) {
  CIsoSignatureWriter w;
  std::vector<uint8_t> out;
  try {
    w.Write(out, {}, 0);
    ADD_FAILURE();
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Status(), -19);
    EXPECT_NE(std::string(e.what()).find("No samples set!"), std::string::npos);
  }
  w.SetSamplesCount(1);
  try {
    w.Write(out, {}, 0);
    ADD_FAILURE();
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Status(), -19);
    EXPECT_NE(std::string(e.what()).find("No channels specified!"), std::string::npos);
  }
  // A count of 0x1000000 does not fit the 24-bit count field.
  EXPECT_THROW(w.SetSamplesCount(0x1000000), CVXError);
  // A constant channel takes no room in the samples.
  w.SetChannel(IsoChannel::Z).SetConstant(true);
  w.SetChannel(IsoChannel::F);
  w.SetSampleValue(0, IsoChannel::F, 77);
  w.Write(out, {}, 0);
  // The size is the 15 header bytes, one preamble byte each for Z and F, and one 2-byte F sample.
  EXPECT_EQ(out.size(), 15u + 1 + 1 + 2);
  IsoRecord r;
  ASSERT_EQ(ReadIsoRecord(out, r), 0);
  EXPECT_TRUE(r.channels[2]->IsConstant());
  // Each sample holds only the values of channels that are not constant.
  EXPECT_EQ(r.samples, (std::vector<std::vector<int32_t>>{{77}}));
}

}  // namespace
}  // namespace vx::sigdata
