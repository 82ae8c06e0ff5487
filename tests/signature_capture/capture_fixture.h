#pragma once
// Signature capture through the C API against a simulated pad on a
// pseudo-terminal: the pad is listed as COM7, opened, and every event 4 the
// application receives is collected.
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <vector>

#include "device/device_fixture.h"
#include "pen_encoder.h"

namespace capturetest {

using namespace std::chrono_literals;

// One event 4: x, y, pressure, time.
using Point = std::array<int, 4>;

struct PointEvents {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Point> points;

  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<PointEvents*>(context);
    if (id != 4 || size != 16) return;
    const int* v = static_cast<const int*>(data);
    std::lock_guard lock(self->mutex);
    self->points.push_back(Point{v[0], v[1], v[2], v[3]});
    self->cv.notify_all();
  }
  // Waits (generously: the machine may be loaded) until n points arrived.
  bool WaitFor(size_t n, std::chrono::milliseconds limit = 30s) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return points.size() >= n; });
  }
  std::vector<Point> Take() {
    std::lock_guard lock(mutex);
    return points;
  }
  void Clear() {
    std::lock_guard lock(mutex);
    points.clear();
  }
};

struct Family {
  const char* name;
  int model, major, minor;
  uint32_t baud;
  const char16_t* ports;
};

inline void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

inline const Family kFamilies[] = {
    {"Varen", 2, 2, 20, 115200, u"7"},          {"Quil", 6, 2, 20, 115200, u"7;LowSpeed"},
    {"Morva1", 12, 1, 40, 115200, u"7"},        {"Morva2", 12, 2, 20, 115200, u"7"},
    {"Trell", 16, 1, 40, 115200, u"7"},         {"Faxon", 22, 1, 40, 115200, u"7"},
    {"Bryla", 32, 1, 10, 2000000, u"7;HighSpeed"},
};
inline const Family& Faxon() { return kFamilies[5]; }
inline const Family& Varen() { return kFamilies[0]; }

class CaptureTest : public devicetest::DeviceTest {
 protected:
  // Lists and opens a simulated pad of `f` whose pen data comes as fast as
  // the link takes it.
  vxsim::Pad& Open(const Family& f) {
    vxsim::PadConfig cfg = Config(f.model, f.major, f.minor, f.baud);
    cfg.penTimeScale = 0;
    vxsim::Pad& sim = AddSim(cfg, 7);
    EXPECT_EQ(VXDeviceSetComPort(f.ports), 1);
    EXPECT_EQ(VXDeviceGetCount(), 1);
    VXControlSetCallback(&PointEvents::Callback, &events_);
    EXPECT_EQ(VXDeviceOpen(0, 1), 0);
    return sim;
  }

  // The signature window the pad holds (parameters 50..53).
  static std::array<uint32_t, 4> PadWindow(vxsim::Pad& sim) {
    return {sim.ReadParamU32(50), sim.ReadParamU32(51), sim.ReadParamU32(52), sim.ReadParamU32(53)};
  }

  static uint64_t PadCommands(vxsim::Pad& sim) {
    uint64_t n = 0;
    sim.WithState([&](vxsim::PadState& st) { n = st.commandsHandled; });
    return n;
  }

  PointEvents events_;
};

// A pen message of the pad's making: class 0x40 (inside the window), slot 0,
// points of (sample counter, sensor x, sensor y, Z1) with Z2 0.
struct RawPoint {
  uint32_t counter;
  uint16_t x, y, z1;
};
inline vxsim::Bytes PenMessage(std::initializer_list<RawPoint> points) {
  vxsim::Bytes m(4 + 12 * points.size(), 0);
  m[0] = static_cast<uint8_t>(0x40 | points.size());
  size_t o = 4;
  for (const RawPoint& p : points) {
    for (int i = 0; i < 4; ++i) m[o + i] = static_cast<uint8_t>(p.counter >> (8 * i));
    m[o + 4] = static_cast<uint8_t>(p.x);
    m[o + 5] = static_cast<uint8_t>(p.x >> 8);
    m[o + 6] = static_cast<uint8_t>(p.y);
    m[o + 7] = static_cast<uint8_t>(p.y >> 8);
    m[o + 8] = static_cast<uint8_t>(p.z1);
    m[o + 9] = static_cast<uint8_t>(p.z1 >> 8);
    o += 12;
  }
  return m;
}

}  // namespace capturetest
