/*
 * The pressure window is chosen per model with PressureWindowFor and handed to Configure, which
 * caches the geometry and the values derived from it. Apply then maps one sample at a time. It
 * keeps the previous sample's time and a pen-up flag between calls, so samples must go through it
 * in arrival order and only after Configure.
 */
#include "controller/signature/point_transform.h"

#include <algorithm>
#include <cmath>

namespace vx::controller {

PressureWindow PressureWindowFor(uint32_t model, uint32_t descriptorLevels, uint32_t featureFlags) {
  if (model == 1 || model == 2) return {1828, 4900, 1024};    // Varen
  if (model == 11 || model == 12) return {2984, 5544, 1024};  // Morva
  double levels = descriptorLevels;
  if ((model == 15 || model == 16) && (featureFlags & 0x800) != 0) levels = 1024;  // Trell
  // Other models use a raw window of 0..levels-1, e.g. 2048 levels give {0, 2047, 2048}; only the
  // output scale may switch to 1024.
  return {0, static_cast<double>(descriptorLevels) - 1, levels};
}

void PointTransform::Configure(const TransformGeometry& geometry, const PressureWindow& pressure) {
  geometry_ = geometry;
  pressure_ = pressure;
  // The inclusive count of raw values, e.g. 1828..4900 gives 3073.
  range_ = pressure.maximum + 1 - pressure.minimum;
  sensorAspect_ = geometry.sensorWidth / geometry.sensorHeight;
  displayAspect_ = geometry.displayWidth / geometry.displayHeight;
  lastTime_ = 0;
  penUp_ = false;
}

static double RoundHalfUp(double v) { return std::floor(v + 0.5); }

bool PointTransform::Apply(Sample& s, uint32_t sampleRate, double scrollX, double scrollY,
                           const platform::Rect* clip) {
  // A zero rate would divide by zero in the pause test below. An unconfigured transform has both
  // aspects at 0.
  if (sampleRate == 0 || std::isnan(sensorAspect_) || sensorAspect_ == 0 ||
      std::isnan(displayAspect_) || displayAspect_ == 0)
    return false;
  const TransformGeometry& g = geometry_;
  double x = g.scaleX * s.x / g.sensorWidth + g.offsetX - scrollX;
  double y = g.scaleY * s.y / g.sensorHeight + g.offsetY - scrollY;
  if (rotation_ == 180) {
    x = g.displayWidth - x;
    y = g.displayHeight - y;
  }
  if (clip) {
    x = RoundHalfUp(x);
    y = RoundHalfUp(y);
    // After rounding, the right and bottom edges of the clip are exclusive.
    if (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom) return false;
  }
  x = x / g.displayWidth * g.sensorWidth;
  y = y / g.displayHeight * g.sensorHeight;
  if (x < 0 || x > g.sensorWidth || y < 0 || y > g.sensorHeight) return false;
  // Only the narrower axis is stretched, e.g. display aspect 1.6 over sensor aspect 1.0 multiplies
  // x by 1.6.
  if (displayAspect_ > sensorAspect_)
    x = x * displayAspect_ / sensorAspect_;
  else if (sensorAspect_ > displayAspect_)
    y = y * sensorAspect_ / displayAspect_;

  double p = s.pressure;
  if (p < 0) {
    penUp_ = true;
  } else if (penUp_) {
    p = 0;
    penUp_ = false;
  } else {
    p = std::clamp(p, pressure_.minimum, pressure_.maximum);
    // The raw scale runs opposite to the output scale.
    p = (range_ - (p - pressure_.minimum)) * pressure_.levels / range_;
    p = std::clamp(p, 1.0, pressure_.levels - 1);
  }
  // A pause longer than two sample periods starts a new stroke.
  if (s.time - lastTime_ > 2000 / sampleRate) p = 0;
  lastTime_ = s.time;
  s.x = x;
  s.y = y;
  s.pressure = p;
  return true;
}

}  // namespace vx::controller
