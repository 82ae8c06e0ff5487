#pragma once
// A handwriting-like test signature on a pad with a 10000 x 6250 sensor and
// an 800 x 480 display at 160 dpi: a cursive word of loops with varying
// pressure, a flourish beneath it and a dot.
#include <cmath>

#include "sigdata/sign_data_params.h"

namespace vx::test {

inline vx::sigdata::SignDataParams SamplePad(double sampleRate = 250) {
  vx::sigdata::SignDataParams p;
  p.SampleRate = sampleRate;
  p.MaxPressure = 1023;
  p.SensorWidth = 10000;
  p.SensorHeight = 6250;
  p.SensorXResolution = 2000;
  p.SensorYResolution = 2000;
  p.DisplayWidth = 800;
  p.DisplayHeight = 480;
  p.DisplayResolution = 160;
  return p;
}

// Adds `count` points (the word takes 80 %, the flourish 18 %, the dot the
// rest) with the pad's timing.
inline void AddSampleSignature(vx::sigdata::SignDataParams& p, int count) {
  const double pi = 3.14159265358979323846;
  const double dt = 1000.0 / p.SampleRate;
  uint32_t time = 0;
  auto add = [&](double x, double y, double pressure) {
    p.Points.push_back(vx::sigdata::SignPoint{x, y, pressure, time});
    time += static_cast<uint32_t>(dt);
  };
  // The word: a prolate cycloid (connected loops), loop heights varying
  // like letters, slanted to the right.
  const int word = count * 80 / 100;
  for (int i = 0; i < word; ++i) {
    const double t = static_cast<double>(i) / (word - 1);
    const double theta = 2 * pi * 7.5 * t;
    const double letter = 1.0 + 0.45 * std::sin(2 * pi * 3.3 * t + 0.7) + 0.25 * std::sin(2 * pi * 11 * t);
    const double y = 3600 - 520 * letter * std::sin(theta + pi / 2) * (t < 0.08 ? t / 0.08 : 1.0);
    const double x = 1500 + 6300 * t + 330 * std::cos(theta + pi / 2) + 0.35 * (3600 - y);
    // Pressure builds up, then swells and eases with the letters.
    const double ramp = std::min(1.0, t * 14);
    const double pressure = 120 + 680 * ramp * (0.7 + 0.3 * std::sin(2 * pi * 7.5 * t + 1.0));
    add(x, y, i == 0 ? 0 : pressure);
  }
  // The flourish: a long sweep under the word.
  const int flourish = count * 18 / 100;
  for (int i = 0; i < flourish; ++i) {
    const double t = static_cast<double>(i) / (flourish - 1);
    const double x = 1900 + 6200 * t;
    const double y = 4500 + 260 * std::sin(pi * t * 1.2) - 380 * t * t;
    const double pressure = i == 0 ? 0 : 120 + 700 * std::sin(pi * t) * std::sin(pi * t);
    add(x, y, pressure);
  }
  // The dot: a few samples on one spot.
  const int dot = count - word - flourish;
  for (int i = 0; i < dot; ++i) add(5200 + i % 3 * 8, 2300 + i % 2 * 6, i == 0 ? 0 : 600);
}

}  // namespace vx::test
