#pragma once
// Collects what the library reports during a capture through its callback:
// the points (event 4), hotspot presses (event 1) and a disconnection
// (event 0). The callback runs on
// the library's worker thread, so everything here is atomic.
#include <atomic>
#include <chrono>

namespace vxtool {

class CaptureMonitor {
 public:
  using Clock = std::chrono::steady_clock;

  // Registers with the library; unregisters again when the monitor goes.
  CaptureMonitor();
  ~CaptureMonitor();
  CaptureMonitor(const CaptureMonitor&) = delete;
  CaptureMonitor& operator=(const CaptureMonitor&) = delete;

  int Points() const { return points_.load(); }
  // When the last point arrived; the start time while none has.
  Clock::time_point LastPoint() const { return Clock::time_point(Clock::duration(lastPoint_.load())); }
  bool Disconnected() const { return disconnected_.load(); }
  // The hotspot pressed since the last call, or -1.
  int TakeHotspot() { return hotspot_.exchange(-1); }
  void Restart();

 private:
  static void Callback(int eventId, void* data, int dataSize, void* context);

  std::atomic<int> points_{0};
  std::atomic<Clock::rep> lastPoint_{0};
  std::atomic<bool> disconnected_{false};
  std::atomic<int> hotspot_{-1};
};

}  // namespace vxtool
