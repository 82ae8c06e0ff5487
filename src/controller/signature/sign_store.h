#pragma once
// The points of the signature being captured: raw pad records in, accepted
// points kept in arrival order, rejected samples counted, and the pad's clock
// restarts hidden behind a running time offset.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "controller/signature/point_transform.h"
#include "platform/rect.h"
#include "sigdata/sign_point.h"

namespace vx::controller {

// Capture states of the signature session.
enum class SignState : int32_t { kIdle = 0, kCapturing = 1, kRetrying = 2, kStopped = 3, kConfirmed = 4, kCancelled = 5 };
// Who protects the pen data: the pad itself, the library by hiding points,
// or nobody (DisablePending: off once the current points are deleted).
enum class SecureState : int32_t { kHardwareSecure = 0, kHiddenData = 1, kDisablePending = 2, kOff = 3 };

// One raw pen record of the pad (12 bytes: x, y, pressure u16, two unused
// bytes, time u32, little endian); pressure 0xFFFF means pen up.
constexpr size_t kRawSampleSize = 12;
constexpr uint16_t kPenUpPressure = 0xFFFF;

// Sample rate of each sample-rate mode; -1 for other modes.
int64_t SampleRateOfMode(uint32_t mode);
// Mode of a sample rate; -1 when the rate is none of the four.
int ModeOfSampleRate(uint32_t rate);

class SignStore {
 public:
  // Reports an accepted point (already offset in time).
  using PointSink = std::function<void(const sigdata::SignPoint&)>;
  // Reports a rejected sample: the invalid count after it and its raw x, y.
  using RejectSink = std::function<void(uint32_t invalidCount, double x, double y)>;

  // Maps and stores the `count` raw records at `records`; returns the number
  // of points stored.
  size_t TakeRecords(const uint8_t* records, size_t count, PointTransform& transform,
                     uint32_t sampleRate, double scrollX, double scrollY,
                     const platform::Rect* clip, const PointSink& onPoint,
                     const RejectSink& onReject);

  // Drops the points; `resetInvalid` also clears the invalid count, else the
  // dropped points are counted as invalid.
  void Delete(bool resetInvalid);

  const std::vector<sigdata::SignPoint>& Points() const { return points_; }
  // Number of points, clamped to the largest int.
  int32_t Count() const;
  uint32_t InvalidCount() const { return invalid_; }
  uint32_t TimeOffset() const { return timeOffset_; }

 private:
  std::vector<sigdata::SignPoint> points_;
  uint32_t invalid_ = 0;
  uint32_t timeOffset_ = 0;
};

}  // namespace vx::controller
