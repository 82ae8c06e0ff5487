/*
 * Each raw record is decoded, mapped through the caller's PointTransform and either stored or
 * counted as rejected; the two sinks report each outcome as it happens. The store's time offset
 * and invalid count persist across calls to TakeRecords until Delete clears them.
 */
#include "controller/signature/sign_store.h"

#include <limits>

namespace vx::controller {

int64_t SampleRateOfMode(uint32_t mode) {
  // Indexed by mode, e.g. mode 3 gives 280.
  static constexpr int64_t kRates[] = {125, 250, 500, 280};
  return mode < 4 ? kRates[mode] : -1;
}

int ModeOfSampleRate(uint32_t rate) {
  for (uint32_t mode = 0; mode < 4; ++mode)
    if (SampleRateOfMode(mode) == rate) return static_cast<int>(mode);
  return -1;
}

// Little-endian reads; the caller must supply 2 or 4 readable bytes.
static uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
static uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

size_t SignStore::TakeRecords(const uint8_t* records, size_t count, PointTransform& transform,
                              uint32_t sampleRate, double scrollX, double scrollY,
                              const platform::Rect* clip, const PointSink& onPoint,
                              const RejectSink& onReject) {
  size_t stored = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = records + i * kRawSampleSize;
    uint16_t rawPressure = U16(r + 4);
    Sample s;
    s.x = U16(r);
    s.y = U16(r + 2);
    // A pen-up record gets pressure -1, which makes Apply set its pen-up state.
    s.pressure = rawPressure == kPenUpPressure ? -1.0 : rawPressure;
    s.time = U32(r + 8);
    // Kept because Apply overwrites the sample and the reject sink reports the raw position.
    double rawX = s.x, rawY = s.y;
    if (!transform.Apply(s, sampleRate, scrollX, scrollY, clip)) {
      ++invalid_;
      if (onReject) onReject(invalid_, rawX, rawY);
      continue;
    }
    // Pen-up records still pass through Apply so that the next point opens a stroke, but they are
    // never stored.
    if (rawPressure == kPenUpPressure) continue;
    // The pad's clock restarted: later times continue after the last point.
    if (timeOffset_ == 0 && !points_.empty() && points_.back().time > s.time)
      timeOffset_ = points_.back().time;
    sigdata::SignPoint p;
    p.x = s.x;
    p.y = s.y;
    p.pressure = s.pressure;
    // For example, if the last stored time is 5000 and a new sample has time 40, the offset
    // becomes 5000 and the point is stored at 5040.
    p.time = s.time + timeOffset_;
    points_.push_back(p);
    ++stored;
    if (onPoint) onPoint(p);
  }
  return stored;
}

int32_t SignStore::Count() const {
  constexpr size_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(points_.size() > kMax ? kMax : points_.size());
}

// Without the reset, the dropped points add to the invalid count.
void SignStore::Delete(bool resetInvalid) {
  if (resetInvalid)
    invalid_ = 0;
  else
    invalid_ += static_cast<uint32_t>(Count());
  points_.clear();
  timeOffset_ = 0;
}

}  // namespace vx::controller
