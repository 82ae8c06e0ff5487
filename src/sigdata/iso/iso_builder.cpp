/*
 * Turns SignDataParams into a time-series record by driving a CIsoSignatureWriter. It checks the
 * sensor values and describes channels X, Y, T and F, with scalings taken from resolution and
 * pressure range. It stores one sample per point and, on request, attaches the block from
 * BuildIsoVendorBlock plus caller data. CreateIsoData runs the build under GuardStatus, so thrown
 * errors come back as a status.
 */
#include "sigdata/iso/iso_builder.h"

#include <cmath>
#include <cstring>

#include "sigdata/bytes.h"
#include "sigdata/iso/iso_writer.h"
#include "sigdata/model_types.h"
#include "sigdata/status_guard.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kPressureScale = 5.12;
constexpr double kTimeScale = 1000.0;  // T in milliseconds
constexpr uint16_t kVendorVersion = 1;

void RequirePositive(double value, const char* name) {
  // Written as !(value > 0.0) so NaN is rejected along with zero and negatives.
  if (!(value > 0.0) || !std::isfinite(value)) throw CVXError(kVXErrInvalidArgument, name);
}

int64_t Round(double value, const char* name) {
  const double r = std::floor(value + 0.5);
  // The bound keeps the cast to int64_t defined, and the comparison is false for NaN. floor(v +
  // 0.5) rounds halves up: 2.5 gives 3, and -2.5 gives -2.
  if (!(r >= -9.0e15 && r <= 9.0e15)) throw CVXError(kVXErrInvalidArgument, name);
  return static_cast<int64_t>(r);
}

int32_t RoundToI32(double value, const char* name) {
  const int64_t r = Round(value, name);
  if (r < INT32_MIN || r > INT32_MAX) throw CVXError(kVXErrInvalidArgument, name);
  return static_cast<int32_t>(r);
}

// A scaling value the 16-bit float can hold, and the divisor applied to the
// channel's values to get there.
struct Scaling {
  double value;
  double divisor;
};

Scaling ChannelScaling(double scale) {
  // A scaling above the 16-bit float's maximum is clamped to kMax, and the excess becomes a
  // divisor. A scale of 131040 gives value 65520 and divisor 2, so coordinates are halved and
  // coordinate over scaling is unchanged.
  if (scale > CIsoFloat16::kMax) {
    const double divisor = scale / CIsoFloat16::kMax;
    return {std::min(scale / divisor, CIsoFloat16::kMax), divisor};
  }
  return {scale, 1.0};
}

// Copies at most fieldSize - 1 bytes, so a 24-byte field holds 23 characters and longer text is
// cut off; the rest keeps the block's zeros.
void PutText(uint8_t* field, size_t fieldSize, const std::string& text) {
  // Fields are zero-filled and keep room for the terminating zero.
  std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

int Build(std::vector<uint8_t>& out, const SignDataParams& p, uint32_t options,
          std::span<const uint8_t> customData, int32_t customCount) {
  RequirePositive(p.SensorWidth, "dSensorWidth");
  RequirePositive(p.SensorHeight, "dSensorHeight");
  RequirePositive(p.SensorXResolution, "dSensorXResolution");
  RequirePositive(p.SensorYResolution, "dSensorYResolution");
  RequirePositive(p.MaxPressure, "dMaxPressure");

  CIsoSignatureWriter writer;
  // Resolutions are per inch and the record's scaling is per millimetre, so 2540 per inch gives
  // 100.
  const Scaling sx = ChannelScaling(p.SensorXResolution / kMillimetresPerInch);
  const Scaling sy = ChannelScaling(p.SensorYResolution / kMillimetresPerInch);
  const Scaling sf = ChannelScaling(p.MaxPressure / kPressureScale);
  const int32_t height = RoundToI32(p.SensorHeight, "dSensorHeight");

  CIsoChDesc& x = writer.SetChannel(IsoChannel::X);
  x.SetScaling(sx.value);
  x.SetMinValue(0);
  x.SetMaxValue(RoundToI32(p.SensorWidth, "dSensorWidth"));
  CIsoChDesc& y = writer.SetChannel(IsoChannel::Y);
  y.SetScaling(sy.value);
  y.SetMinValue(0);
  y.SetMaxValue(height);
  writer.SetChannel(IsoChannel::T).SetScaling(kTimeScale);
  CIsoChDesc& f = writer.SetChannel(IsoChannel::F);
  f.SetScaling(sf.value);
  f.SetMinValue(0);
  f.SetMaxValue(RoundToI32(p.MaxPressure, "dMaxPressure"));

  writer.SetSamplesCount(p.Points.size());
  const uint32_t t0 = p.Points.empty() ? 0 : p.Points.front().time;
  for (size_t i = 0; i < p.Points.size(); ++i) {
    const SignPoint& pt = p.Points[i];
    writer.SetSampleValue(i, IsoChannel::X, RoundToI32(pt.x / sx.divisor, "x"));
    // The record's Y axis points up.
    writer.SetSampleValue(i, IsoChannel::Y, RoundToI32(height - Round(pt.y / sy.divisor, "y"), "y"));
    // Times are milliseconds since the first point, wrapped to 16 bits, so 70000 ms after it is
    // stored as 4464.
    writer.SetSampleValue(i, IsoChannel::T, static_cast<int32_t>((pt.time - t0) & 0xFFFF));
    const int64_t pressure = Round(pt.pressure / sf.divisor, "pressure");
    // The double modulo maps any rounded pressure into 0..65535, negatives included: -1 becomes
    // 65535.
    writer.SetSampleValue(i, IsoChannel::F, static_cast<int32_t>(((pressure % 65536) + 65536) % 65536));
  }

  std::span<const uint8_t> attached;
  uint32_t count = 0;
  if (options & kIsoExtendedData) {
    const std::vector<uint8_t> vendor = BuildIsoVendorBlock(p);
    // Checks the freshly built block's length word and version against what the writer and this
    // builder expect before attaching it.
    if (GetBe16(vendor.data()) != CIsoSignatureWriter::kVendorBlockSize || GetBe16(vendor.data() + 6) != kVendorVersion)
      throw CVXError(kVXErrInvalidArgument, "pTolvarinData");
    writer.SetVendorBlock(vendor);
    // Caller data rides only on kIsoExtendedData, and only when both bytes and a count of at least
    // one are given; otherwise the vendor block stands alone.
    if (!customData.empty() && customCount >= 1) {
      attached = customData;
      count = static_cast<uint32_t>(customCount);
    }
  }
  writer.Write(out, attached, count);
  return 0;
}

}  // namespace

std::vector<uint8_t> BuildIsoVendorBlock(const SignDataParams& p) {
  std::vector<uint8_t> b(CIsoSignatureWriter::kVendorBlockSize, 0);
  uint8_t* d = b.data();
  // Big-endian fields at fixed offsets on a zero-filled block: length, a three-letter id with its
  // zero, version, model code and name, pad id, sensor values, timestamp, version words and
  // software name, ending at byte 111.
  PutBe16(d, static_cast<uint16_t>(b.size()));
  std::memcpy(d + 2, "KVD", 4);
  PutBe16(d + 6, kVendorVersion);
  PutBe32(d + 8, static_cast<uint32_t>(p.nModelType));
  PutText(d + 12, 24, ModelTypeName(p.nModelType));
  PutText(d + 36, 17, p.PadId());
  PutBe16(d + 53, RoundToU16(p.SensorXResolution));
  PutBe16(d + 55, RoundToU16(p.SensorYResolution));
  PutBe16(d + 57, 0);
  PutBe16(d + 59, RoundToU16(p.MaxPressure));
  PutBe16(d + 61, RoundToU16(p.SampleRate));
  PutText(d + 63, 24, p.Timestamp());
  // Version words low half first: major, minor, build, revision.
  PutBe16(d + 87, uint16_t(p.VersionWords[0]));
  PutBe16(d + 89, uint16_t(p.VersionWords[0] >> 16));
  PutBe16(d + 91, uint16_t(p.VersionWords[1]));
  PutBe16(d + 93, uint16_t(p.VersionWords[1] >> 16));
  PutText(d + 95, 16, p.SoftwareName());
  return b;
}

int CreateIsoData(std::vector<uint8_t>& out, const SignDataParams& params, uint32_t options,
                  std::span<const uint8_t> customData, int32_t customCount) {
  return GuardStatus([&] { return Build(out, params, options, customData, customCount); });
}

}  // namespace vx::sigdata
