/*
 * Accumulates signature points as rounded integer records and serializes them. AddPoint rounds,
 * drops repeats and counts zero-pressure points. Payload writes the records, then a table of the
 * indices of pen-up points, sized by that count.
 */
#include "sigdata/container/raw_data.h"

#include <cmath>

#include "sigdata/bytes.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

constexpr size_t kInitialRecords = 2000;

int32_t RoundToI32(double value, const char* name) {
  const double r = std::floor(value + 0.5);
  // A NaN fails both comparisons and throws, just as out-of-range values do.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw CVXError(kVXErrInvalidArgument, name);
  return static_cast<int32_t>(r);
}

}  // namespace

CRawData::CRawData() { records_.reserve(kInitialRecords); }

double RawPressureFactor(double maxPressure) noexcept {
  // This scales pads reporting less than 1023 up to that range; for example, a maximum of 255
  // gives a factor of about 4.01.
  return maxPressure < 1023.0 ? 1023.0 / maxPressure : 1.0;
}

void CRawData::AddPoint(const SignPoint& point, double pressureFactor) {
  RawPointRecord r;
  r.x = RoundToI32(point.x, "x");
  r.y = RoundToI32(point.y, "y");
  r.pressure = RoundToI32(point.pressure * pressureFactor, "pressure");
  r.time = point.time;
  if (!records_.empty()) {
    const RawPointRecord& last = records_.back();
    // A point equal to the last one in x, y and pressure is dropped even if its time differs, and
    // it is not counted.
    if (last.x == r.x && last.y == r.y && last.pressure == r.pressure) return;
  }
  records_.push_back(r);
  if (r.pressure == 0)
    ++zeroPressure_;
  else
    ++withPressure_;
}

std::vector<uint8_t> CRawData::Payload() const {
  // There is one stroke slot per zero-pressure point, and the whole buffer starts zeroed.
  std::vector<uint8_t> out(records_.size() * RawPointRecord::kSize + zeroPressure_ * kStrokeEntrySize, 0);
  uint8_t* p = out.data();
  for (size_t i = 0; i < records_.size(); ++i, p += RawPointRecord::kSize) {
    const RawPointRecord& r = records_[i];
    PutLe32(p, static_cast<uint32_t>(r.x));
    PutLe32(p + 4, static_cast<uint32_t>(r.y));
    // The first record's pressure is always written as 0.
    PutLe32(p + 8, i == 0 ? 0u : static_cast<uint32_t>(r.pressure));
    PutLe32(p + 12, r.time);
  }
  size_t slot = 0;
  // Only zero-pressure points after the first and away from (0,0) are listed, so unused slots at
  // the end stay zero.
  for (size_t i = 1; i < records_.size() && slot < zeroPressure_; ++i) {
    const RawPointRecord& r = records_[i];
    if (r.pressure == 0 && (r.x != 0 || r.y != 0)) {
      PutLe32(p + slot * kStrokeEntrySize, static_cast<uint32_t>(i));
      ++slot;
    }
  }
  return out;
}

}  // namespace vx::sigdata
