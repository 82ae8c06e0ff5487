#pragma once
// Maps one raw pen sample of the pad into the sensor space the stored
// signature uses: sensor -> display pixels (scroll, rotation, clip) -> sensor
// units with the aspect of the display, and the raw pressure into the output
// scale with stroke starts marked by pressure 0.
#include <cstdint>

#include "platform/rect.h"

namespace vx::controller {

// The raw pressure window and output scale of a pad model.
struct PressureWindow {
  double minimum = 0;
  double maximum = 0;
  double levels = 0;
};

// The window of a model number, the descriptor's pressure levels and its
// feature flags (0x800 on Trell pads: a 1024-level output scale).
PressureWindow PressureWindowFor(uint32_t model, uint32_t descriptorLevels, uint32_t featureFlags);

// The geometry set when a device is opened.
struct TransformGeometry {
  double sensorWidth = 0;
  double sensorHeight = 0;
  double displayWidth = 0;
  double displayHeight = 0;
  // display = scale * raw / sensor extent + offset
  double scaleX = 0;
  double scaleY = 0;
  double offsetX = 0;
  double offsetY = 0;
};

// One sample being mapped; pressure below 0 marks pen up.
struct Sample {
  double x = 0;
  double y = 0;
  double pressure = 0;
  uint32_t time = 0;
};

class PointTransform {
 public:
  void Configure(const TransformGeometry& geometry, const PressureWindow& pressure);
  void SetRotation(int degrees) { rotation_ = degrees; }
  int Rotation() const { return rotation_; }
  // Forgets the previous sample time (a new signature starts).
  void ResetLastTime() { lastTime_ = 0; }

  // Maps `s` in place; false when the sample is impossible. `clip`, when
  // given, is a display-pixel rectangle the sample must fall in.
  bool Apply(Sample& s, uint32_t sampleRate, double scrollX, double scrollY,
             const platform::Rect* clip);

  const TransformGeometry& Geometry() const { return geometry_; }
  double SensorAspect() const { return sensorAspect_; }
  double DisplayAspect() const { return displayAspect_; }

 private:
  TransformGeometry geometry_;
  PressureWindow pressure_;
  double range_ = 0;
  double sensorAspect_ = 0;
  double displayAspect_ = 0;
  int rotation_ = 0;
  uint32_t lastTime_ = 0;
  bool penUp_ = false;
};

}  // namespace vx::controller
