// Pen input for the virtual pad: a timed list of pen positions, from a
// script file or the built-in signature, resampled at the pad's rate.
//
// Script format (text, one item per line, '#' starts a comment):
//   relative          optional; x and y are then fractions 0..1 of the
//                     first active signature window (the visible display
//                     when none is active) instead of display pixels
//   T X Y P           a pen position at time T (ms, non-decreasing),
//                     display position X, Y and pen force P in 0..1;
//                     P = 0 means the pen is lifted
// The pen is down between two consecutive positions when both have P > 0;
// positions are interpolated linearly in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxsim {

struct PenPoint {
  double tMs = 0;
  double x = 0, y = 0;
  double force = 0;  // 0 = pen up, (0, 1] = pen down
};

struct PenScript {
  bool relative = false;
  std::vector<PenPoint> points;
};

bool ParsePenScript(const std::string& text, PenScript& out, std::string* error);
bool LoadPenScript(const std::string& path, PenScript& out, std::string* error);

// A handwritten-looking signature of five strokes over about three seconds,
// in relative coordinates.
PenScript BuiltinSignature();

// One sample slot of the pad's sensor clock.
struct PenSample {
  bool down = false;
  double x = 0, y = 0;  // display pixels (or fractions for a relative script)
  double force = 0;
};

// Samples the script every 1/rate seconds from its first position to its last.
std::vector<PenSample> Resample(const PenScript& script, uint32_t rate);

}  // namespace vxsim
