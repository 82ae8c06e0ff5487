#pragma once
// Hotspots through the C API against a simulated pad: pen scripts touch the
// display, and the events the application receives are collected.
#include <initializer_list>
#include <string>

#include "pen_script.h"
#include "signature_capture/capture_fixture.h"

namespace hotspottest {

using namespace std::chrono_literals;

struct Touch {
  double t, x, y, force;
};

// A pen script in display pixels.
inline vxsim::PenScript Script(std::initializer_list<Touch> touches) {
  vxsim::PenScript s;
  for (const Touch& t : touches) s.points.push_back(vxsim::PenPoint{t.t, t.x, t.y, t.force});
  return s;
}

// Pen down at (x, y), held for `holdMs`, lifted there.
inline vxsim::PenScript Tap(double x, double y, double holdMs = 40) {
  return Script({{0, x, y, 0.5}, {holdMs, x, y, 0.5}, {holdMs + 1, x, y, 0}});
}

inline constexpr int kSignTop = 100;

class HotspotTest : public capturetest::CaptureTest {
 protected:
  // Opens a Faxon and collects every event in events_. Pen data comes as
  // fast as the link takes it, or at `penTimeScale` times real time. The pad
  // reports the pen outside the signature window during a capture as
  // signing data unless told otherwise.
  vxsim::Pad& OpenPad(double penTimeScale = 0, bool signingDataOutsideWindows = true, int fwMinor = -1,
                      uint32_t displays = 0) {
    const capturetest::Family& f = capturetest::Faxon();
    vxsim::PadConfig cfg = Config(f.model, f.major, fwMinor < 0 ? f.minor : fwMinor, f.baud);
    cfg.penTimeScale = penTimeScale;
    cfg.signingDataOutsideWindows = signingDataOutsideWindows;
    cfg.displayCount = displays;
    vxsim::Pad& sim = AddSim(cfg, 7);
    EXPECT_EQ(VXDeviceSetComPort(f.ports), 1);
    EXPECT_EQ(VXDeviceGetCount(), 1);
    VXControlSetCallback(&devicetest::Disconnects::Callback, &events_);
    EXPECT_EQ(VXDeviceOpen(0, 1), 0);
    // The signature window keeps clear of the buttons at the top.
    EXPECT_EQ(VXSensorSetSignRect(0, kSignTop, 0, 0), 0);
    return sim;
  }

  // Plays `script` and waits until the pad has sent all of it.
  static void Play(vxsim::Pad& sim, const vxsim::PenScript& script) {
    sim.PlayPen(script);
    ASSERT_TRUE(sim.WaitPenIdle(30000));
  }

  // Returns once the library has taken in everything the pad sent before: a
  // command's answer comes after the pen reports ahead of it.
  static void SyncWithPad() {
    ASSERT_EQ(VXSensorSetSignRect(0, kSignTop + 1, 0, 0), 0);
    ASSERT_EQ(VXSensorSetSignRect(0, kSignTop, 0, 0), 0);
  }

  // Waits until n signature points (event 4) arrived.
  bool WaitForPoints(size_t n, std::chrono::milliseconds limit = 30s) {
    std::unique_lock lock(events_.mutex);
    return events_.cv.wait_for(lock, limit, [&] {
      size_t k = 0;
      for (auto [id, value] : events_.events) k += id == 4;
      return k >= n;
    });
  }

  // Event 1 values received so far.
  std::vector<int> HotspotEvents() {
    std::lock_guard lock(events_.mutex);
    std::vector<int> ids;
    for (auto [id, value] : events_.events)
      if (id == 1) ids.push_back(value);
    return ids;
  }
  bool WaitForHotspotEvents(size_t n, std::chrono::milliseconds limit = 30s) {
    std::unique_lock lock(events_.mutex);
    return events_.cv.wait_for(lock, limit, [&] {
      size_t k = 0;
      for (auto [id, value] : events_.events) k += id == 1;
      return k >= n;
    });
  }

  devicetest::Disconnects events_;
};

}  // namespace hotspottest
