#pragma once
// Point records of a format-10 SignData payload, before compression and
// encipherment.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sigdata/sign_point.h"

namespace vx::sigdata {

struct RawPointRecord {
  static constexpr size_t kSize = 16;
  int32_t x = 0;
  int32_t y = 0;
  int32_t pressure = 0;
  uint32_t time = 0;  // ms
  bool operator==(const RawPointRecord&) const = default;
};

class CRawData {
 public:
  static constexpr size_t kStrokeEntrySize = 8;

  CRawData();

  // Header values; these are the defaults until the builder fills them.
  uint16_t xResolution = 1000;
  uint16_t yResolution = 1000;
  uint16_t width = 2150;
  uint16_t height = 1700;
  uint16_t sampleInterval = 4;
  uint16_t maxPressure = 0;

  // Adds a point with x, y and pressure × pressureFactor rounded to integers.
  // A point whose rounded (x, y, pressure) equals the previous added point is
  // dropped. Throws CVXError (-3) for values that are not finite 32-bit numbers.
  void AddPoint(const SignPoint& point, double pressureFactor);

  const std::vector<RawPointRecord>& Records() const noexcept { return records_; }
  size_t ZeroPressureCount() const noexcept { return zeroPressure_; }
  size_t PressureCount() const noexcept { return withPressure_; }

  // Point records (the first one with pressure 0) followed by the stroke
  // table: one 8-byte slot per zero-pressure point, holding (index, 0) for
  // each record i >= 1 that starts a stroke away from (0, 0); unused slots
  // stay zero.
  std::vector<uint8_t> Payload() const;

 private:
  std::vector<RawPointRecord> records_;
  size_t zeroPressure_ = 0;
  size_t withPressure_ = 0;
};

// Factor applied to pressures entering CRawData: 1023 / MaxPressure for pads
// with fewer levels, else 1.
double RawPressureFactor(double maxPressure) noexcept;

}  // namespace vx::sigdata
