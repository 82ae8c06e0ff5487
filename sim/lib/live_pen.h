// Pen input as it happens (a person drawing in the web view): timed pen
// positions arrive in batches and leave as the pad's sensor would report
// them, one sample per tick of its clock at the sample rate, through the
// same path as scripted strokes (Pad::ReportPenSample).
//
// A stroke starts with a pen-down event and ends with a pen-up event. The
// ticks of a stroke lie at t0 + k / rate in the events' own time base (t0:
// the pen-down event); a tick's position and force are interpolated from
// the events around it. A tick is reported at its time on the pad's clock,
// once the event after it is known. A source reports a resting pen with
// events of its own (the web page does, every 25 ms); from a source that
// does not, or stalls, the last position is held kHoldMs after the tick. Between strokes the sample counter
// runs on as the pad's clock does (Pad::CatchUpSensorClock).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "pad.h"

namespace vxsim {

struct LivePenEvent {
  double tMs = 0;       // the source's clock, non-decreasing
  double x = 0, y = 0;  // display pixels
  double force = 0;     // (0, 1] pen down, 0 pen up
};

class LivePen {
 public:
  // How long a tick waits for the event after it before the pen counts as
  // resting where it was last seen.
  static constexpr double kHoldMs = 500;
  // The longest time between two events of a stroke; a source's clock that
  // jumps further is taken to have jumped this far.
  static constexpr double kMaxGapMs = 2000;

  explicit LivePen(Pad& pad);
  ~LivePen();
  LivePen(const LivePen&) = delete;
  LivePen& operator=(const LivePen&) = delete;

  // Events in time order. Within a stroke a pen-down event older than the
  // last one is dropped; an older pen-up lifts the pen at the last one's
  // time; none comes more than kMaxGapMs after the one before.
  void Feed(const std::vector<LivePenEvent>& events);
  // Waits until every stroke fed so far has ended on the pad.
  bool WaitIdle(int timeoutMs);
  // Pen-down samples reported so far.
  uint64_t samples();

 private:
  void Run();

  Pad& pad_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<LivePenEvent> queue_;
  bool quit_ = false;
  bool inStroke_ = false;   // the pad reports a stroke
  bool strokeFed_ = false;  // the last event fed was a pen-down one
  double lastFedMs_ = 0;  // the last event's time as queued
  double lastRawMs_ = 0;  // and as the source gave it
  uint64_t samples_ = 0;
  std::thread thread_;
};

}  // namespace vxsim
