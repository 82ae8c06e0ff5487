/*
 * Wires the monitor to the library: construction resets the counters and registers Callback with
 * this object as its context, destruction clears the registration again, and Callback turns each
 * event id into an update of one atomic field.
 */
#include "capture_monitor.h"

#include "VXPadLib.h"

namespace vxtool {

namespace {
constexpr int kEventDisconnected = 0;
constexpr int kEventHotspot = 1;
constexpr int kEventPoint = 4;
}  // namespace

CaptureMonitor::CaptureMonitor() {
  // Restart comes before registering, so a point that arrives early is never wiped by the reset;
  // Restart leaves disconnected_ and hotspot_ as they are.
  Restart();
  VXControlSetCallback(&CaptureMonitor::Callback, this);
}

CaptureMonitor::~CaptureMonitor() { VXControlSetCallback(nullptr, nullptr); }

void CaptureMonitor::Restart() {
  points_ = 0;
  lastPoint_ = Clock::now().time_since_epoch().count();
}

void CaptureMonitor::Callback(int eventId, void* data, int dataSize, void* context) {
  auto* self = static_cast<CaptureMonitor*>(context);
  if (eventId == kEventPoint) {
    self->lastPoint_ = Clock::now().time_since_epoch().count();
    ++self->points_;
  } else if (eventId == kEventHotspot && data != nullptr && dataSize >= 4) {
    // Keypad presses (-1, -2) are no buttons of ours.
    if (const int id = *static_cast<const int*>(data); id >= 0) self->hotspot_ = id;
  } else if (eventId == kEventDisconnected) {
    self->disconnected_ = true;
  }
}

}  // namespace vxtool
