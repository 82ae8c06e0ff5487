#pragma once
// Helpers shared by the signature-data tests: signature generators, the
// SignData key used by the tests and little/big-endian readers written here
// independently of the library's own.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sigdata/sign_data_params.h"

namespace vx::sigdata::testutil {

// The key the library holds as its own, as a key file.
inline const std::string kKeyFile = std::string(VX_SOURCE_DIR) + "/resources/sigdata.key";

// For the test's scope: the library's own SignData key (no key file
// configured, whatever the environment had), or the key file `path`.
class KeyFileScope {
 public:
  KeyFileScope() : KeyFileScope(std::string()) {}
  explicit KeyFileScope(const std::string& path) {
    const char* old = std::getenv("VXPAD_SIGDATA_KEY_FILE");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (path.empty())
      unsetenv("VXPAD_SIGDATA_KEY_FILE");
    else
      setenv("VXPAD_SIGDATA_KEY_FILE", path.c_str(), 1);
  }
  ~KeyFileScope() {
    if (had_)
      setenv("VXPAD_SIGDATA_KEY_FILE", old_.c_str(), 1);
    else
      unsetenv("VXPAD_SIGDATA_KEY_FILE");
  }

 private:
  bool had_ = false;
  std::string old_;
};

inline std::vector<uint8_t> ReadKeyBytes() {
  std::ifstream in(kKeyFile);
  std::string hex;
  in >> hex;
  std::vector<uint8_t> key;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) key.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return key;
}

// Parameters of a Bryla-like pad.
inline SignDataParams PadParams() {
  SignDataParams p;
  p.SampleRate = 280;
  p.MaxPressure = 1023;
  p.SensorWidth = 9600.4;
  p.SensorHeight = 6000.7;
  p.SensorXResolution = 1270.6;
  p.SensorYResolution = 1270.2;
  p.DisplayWidth = 800;
  p.DisplayHeight = 480;
  p.DisplayResolution = 100;
  p.SetModelType(131);
  p.SetPadId("4711");
  p.SetSoftwareName("VXPadLib");
  p.SetTimestamp("2026/12/13  0:20:01 123");
  return p;
}

// A signature of `strokes` strokes with `perStroke` samples each: fractional
// coordinates, pressure 0 at every stroke start, 4 ms apart.
inline std::vector<SignPoint> Signature(int strokes, int perStroke, double maxPressure = 1023,
                                        uint32_t startTime = 1000) {
  std::vector<SignPoint> pts;
  uint32_t t = startTime;
  for (int s = 0; s < strokes; ++s) {
    for (int i = 0; i < perStroke; ++i) {
      SignPoint p;
      p.x = 100.3 + 37.0 * s + 11.7 * i + 3.0 * std::sin(i * 0.3);
      p.y = 2000.6 + 25.0 * std::cos(i * 0.2 + s) + 5.1 * i;
      p.pressure = i == 0 ? 0.0 : std::fmod(7.0 + 13.0 * i + 5.0 * s, maxPressure - 1) + 1;
      p.time = t;
      t += 4;
      pts.push_back(p);
    }
    t += 150;  // pen lifted
  }
  return pts;
}

inline uint16_t Le16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b.at(o) | b.at(o + 1) << 8); }
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t o) { return Le16(b, o) | uint32_t(Le16(b, o + 2)) << 16; }
inline uint16_t Be16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b.at(o) << 8 | b.at(o + 1)); }
inline uint32_t Be24(const std::vector<uint8_t>& b, size_t o) { return uint32_t(b.at(o)) << 16 | Be16(b, o + 1); }
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t o) { return uint32_t(Be16(b, o)) << 16 | Be16(b, o + 2); }

inline int32_t Round(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

}  // namespace vx::sigdata::testutil
