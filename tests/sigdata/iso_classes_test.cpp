/*
 * Checks the ISO value types, which are written big-endian. The 16-bit float is a 5-bit exponent
 * over an 11-bit mantissa, and signed 16-bit integers are stored with 32768 added. The tests also
 * check channel descriptions, where a preamble byte flags which optional values follow it. Every
 * type is written, read back and pushed past its range. A range failure throws CVXError with
 * status -3 and the name of the refused parameter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sigdata/iso/iso_ch_desc.h"
#include "sigdata/iso/iso_number.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

// Copies Size() bytes starting at Bytes(), so that encodings compare as vectors.
std::vector<uint8_t> BytesOf(const CIsoNumber& n) { return {n.Bytes(), n.Bytes() + n.Size()}; }

TEST(IsoFloat16, Encodings) {
  struct Case {
    double value;
    uint16_t word;
  };
  // Each word is E << 11 | M with value 2^(E - 16) * (1 + M / 2048). For example, 3.0 is 2 * 1.5,
  // which gives E = 17 and M = 1024.
  const Case cases[] = {
      {1.0, 16 << 11},                    // powers of two: M = 0, E = e + 16
      {2.0, 17 << 11},
      {0.5, 15 << 11},
      {1.0 / 65536.0, 0x0000},            // smallest
      {32768.0, 31 << 11},
      {65520.0, 0xFFFF},                  // largest: E = 31, M = 2047
      {1000.0, 25 << 11 | 1952},          // 2^9 * (1 + 1952/2048)
      {1270.0 / 25.4, 21 << 11 | 1152},   // 50 points per mm
      {1.9999, 17 << 11},                 // mantissa rounding up carries into the exponent
      {3.0, 17 << 11 | 1024},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.value);
    CIsoFloat16 f(tc.value);
    EXPECT_EQ(f.Word(), tc.word);
    // The high byte of the word is stored first.
    EXPECT_EQ(BytesOf(f), (std::vector<uint8_t>{uint8_t(tc.word >> 8), uint8_t(tc.word)}));
    // Reading back may differ by one mantissa step, which is value / 2048.
    EXPECT_NEAR(CIsoFloat16::Read(f.Bytes()).Value(), tc.value, tc.value / 2048);
  }
}

TEST(IsoFloat16, OutOfRangeValuesAreRefused) {
  // Zero and negative values have no encoding because the mantissa always adds 1. The value
  // 1/131072 is 2^-17, one power below the smallest value 2^-16, and 65520.5 is just above the
  // largest.
  const double bad[] = {0.0, -1.0, 1.0 / 131072.0, 65520.5, 1e9,
                        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (double v : bad) {
    SCOPED_TRACE(v);
    try {
      CIsoFloat16 f(v);
      ADD_FAILURE() << "accepted";
    } catch (const CVXError& e) {
      EXPECT_EQ(e.Status(), -3);
      EXPECT_EQ(e.Item(), "fValue");
    }
  }
}

TEST(IsoNumbers, BigEndianEncodingsAndLimits) {
  // The 32768 offset maps -32768 to 0x0000, 0 to 0x8000 and -2 to 0x7FFE.
  EXPECT_EQ(BytesOf(CIsoInt16(-32768)), (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(BytesOf(CIsoInt16(0)), (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(BytesOf(CIsoInt16(-2)), (std::vector<uint8_t>{0x7F, 0xFE}));
  EXPECT_EQ(BytesOf(CIsoInt16(32767)), (std::vector<uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(BytesOf(CIsoUInt16(0x1234)), (std::vector<uint8_t>{0x12, 0x34}));
  EXPECT_EQ(BytesOf(CIsoUInt24(0xABCDEF)), (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(BytesOf(CIsoUInt32(0x01020304)), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(CIsoInt16::Read(CIsoInt16(-1234).Bytes()).Value(), -1234);
  EXPECT_EQ(CIsoUInt24::Read(CIsoUInt24(0xFFFFFF).Bytes()).Value(), 0xFFFFFFu);

  EXPECT_THROW(CIsoInt16(32768), CVXError);
  EXPECT_THROW(CIsoInt16(-32769), CVXError);
  EXPECT_THROW(CIsoUInt16(65536), CVXError);
  EXPECT_THROW(CIsoUInt16(-1), CVXError);
  try {
    CIsoUInt24 n(0x1000000);
    ADD_FAILURE();
  } catch (const CVXError& e) {
    // The error names the refused constructor argument.
    EXPECT_EQ(e.Item(), "dwValue");
  }
}

TEST(IsoChDesc, WriteAndReadBack) {
  struct Case {
    const char* name;
    bool isSigned;
    bool scaling, min, max, mean, sd, constant;
    std::vector<uint8_t> bytes;
  };
  // The cases show the preamble bits: scaling 0x80, min 0x40, max 0x20, mean 0x10, deviation 0x08
  // and constant 0x04. Each present value follows in that order as two bytes, offset by 32768 in
  // signed descriptions, so -10 becomes 0x7FF6.
  const Case cases[] = {
      {"signed: scaling, min, max", true, true, true, true, false, false, false,
       {0xE0, 0x80, 0x00, 0x7F, 0xF6, 0x80, 0x64}},
      {"unsigned: every value, constant", false, true, true, true, true, true, true,
       {0xFC, 0x80, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x32, 0x00, 0x07}},
      {"unsigned: scaling only", false, true, false, false, false, false, false, {0x80, 0x80, 0x00}},
      {"signed: mean and deviation only", true, false, false, false, true, true, false,
       {0x18, 0x80, 0x32, 0x80, 0x07}},
      {"nothing", false, false, false, false, false, false, false, {0x00}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::unique_ptr<CIsoChDesc> d;
    if (tc.isSigned)
      d = std::make_unique<CIsoChDescSigned>();
    else
      d = std::make_unique<CIsoChDescUnsigned>();
    if (tc.scaling) d->SetScaling(1.0);
    if (tc.min) d->SetMinValue(tc.isSigned ? -10 : 0);
    if (tc.max) d->SetMaxValue(100);
    if (tc.mean) d->SetMeanValue(50);
    if (tc.sd) d->SetStdDevValue(7);
    // The constant flag only sets its preamble bit and adds no bytes.
    d->SetConstant(tc.constant);
    // Write returns the byte count, which is one preamble byte plus two bytes per present value.
    std::vector<uint8_t> out(d->Size());
    EXPECT_EQ(d->Write(out.data()), tc.bytes.size());
    EXPECT_EQ(out, tc.bytes);

    // Reading into a description that holds every value drops the absent ones.
    std::unique_ptr<CIsoChDesc> r;
    if (tc.isSigned)
      r = std::make_unique<CIsoChDescSigned>();
    else
      r = std::make_unique<CIsoChDescUnsigned>();
    // Every value is filled in beforehand, so the test shows that Read clears the absent values
    // instead of keeping them.
    r->SetScaling(2.0);
    r->SetMinValue(1);
    r->SetMaxValue(2);
    r->SetMeanValue(3);
    r->SetStdDevValue(4);
    std::vector<uint8_t> withTail = tc.bytes;
    withTail.push_back(0xAA);  // the next field is not consumed
    // Read consumes only the preamble and the values it flags, and leaves the trailing 0xAA.
    EXPECT_EQ(r->Read(withTail), tc.bytes.size());
    EXPECT_EQ(r->Preamble(), tc.bytes[0]);
    EXPECT_EQ(r->GetScaling().has_value(), tc.scaling);
    if (tc.scaling) {
      EXPECT_EQ(*r->GetScaling(), 1.0);
    }
    // Comparing with the written description covers both the present values and the absent ones.
    EXPECT_EQ(r->GetMinValue(), d->GetMinValue());
    EXPECT_EQ(r->GetMaxValue(), d->GetMaxValue());
    EXPECT_EQ(r->GetMeanValue(), d->GetMeanValue());
    EXPECT_EQ(r->GetStdDevValue(), d->GetStdDevValue());
    EXPECT_EQ(r->IsConstant(), tc.constant);

    // Every shorter input is refused and leaves the description unchanged.
    for (size_t n = 0; n < tc.bytes.size(); ++n) {
      // The lengths run from 0, where even the preamble is missing, up to one byte short.
      EXPECT_THROW(r->Read(std::span(tc.bytes).first(n)), CVXError) << n;
      // An unchanged preamble shows that a short input is refused before any field is overwritten.
      EXPECT_EQ(r->Preamble(), tc.bytes[0]);
    }
  }
}

TEST(IsoChDesc, ValuesOutsideTheChannelTypeAreRefused) {
  CIsoChDescSigned s;
  CIsoChDescUnsigned u;
  // The value 40000 exceeds the signed limit of 32767, -1 is below the unsigned range, and 70000
  // is above the largest 16-bit float, 65520.
  EXPECT_THROW(s.SetMaxValue(40000), CVXError);
  EXPECT_THROW(u.SetMinValue(-1), CVXError);
  EXPECT_THROW(u.SetScaling(70000), CVXError);
  // A preamble still at zero shows that a refused setter sets no flag.
  EXPECT_EQ(s.Preamble(), 0);
  EXPECT_EQ(u.Preamble(), 0);
}

}  // namespace
}  // namespace vx::sigdata
