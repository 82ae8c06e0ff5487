// The application's callback and the five events that reach it.
#include <algorithm>
#include <array>
#include <cmath>

#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

void CVXPad::ControlSetCallback(EventCallback callback, void* context) {
  callback_ = callback;
  callbackContext_ = context;
}

void CVXPad::RaiseEvent(int eventId, std::string_view name, const int* data, int count) {
  PendingEvent event{eventId, name, {}, std::clamp(count, 0, 4)};
  std::copy_n(data, event.count, event.data.begin());
  if (batchDepth_ > 0) {
    pendingEvents_.push_back(event);
    return;
  }
  CallApplication(event);
}

void CVXPad::CallApplication(const PendingEvent& event) {
  LogBegin(event.name);
  if (EventCallback callback = callback_) {
    void* context = callbackContext_;
    LogText(event.name, "calls callback");
    // The callback gets its own copy of the data, valid for the call.
    std::array<int, 4> data = event.data;
    // The callback may call exported functions, from this thread or by
    // waking another; neither may find the library lock taken. A worker
    // thread keeps its event lock, so events still reach the application one
    // at a time.
    LibraryUnlocked unlocked(libraryLock_);
    callback(event.id, data.data(), event.count * static_cast<int>(sizeof(int)), context);
  }
  LogReturn(kOk, event.name);
}

void CVXPad::RaisePendingEvents() {
  // Events a callback's own calls raise are raised by those calls' batches.
  while (!pendingEvents_.empty()) {
    std::vector<PendingEvent> events;
    events.swap(pendingEvents_);
    for (const PendingEvent& event : events) CallApplication(event);
  }
}

EventBatch::~EventBatch() {
  if (--pad_.batchDepth_ > 0) return;
  try {
    pad_.RaisePendingEvents();
  } catch (...) {
    // A log line that could not be written loses nothing but that line; the
    // events not yet raised are dropped with it rather than left for a later
    // call to raise out of order.
    pad_.pendingEvents_.clear();
  }
}

void CVXPad::DeviceDisconnected(int padIndex) {
  int data[1] = {padIndex};
  RaiseEvent(0, "CVXPad::DeviceDisconnected()", data, 1);
}

void CVXPad::SensorHotSpotPressed(int hotspotId) {
  int data[1] = {hotspotId};
  RaiseEvent(1, "CVXPad::SensorHotSpotPressed()", data, 1);
}

void CVXPad::SensorTimeoutOccured(int count) {
  int data[1] = {count};
  RaiseEvent(2, "CVXPad::SensorTimeoutOccured()", data, 1);
}

void CVXPad::DisplayScrollPosChanged(int x, int y) {
  int data[2] = {x, y};
  RaiseEvent(3, "CVXPad::DisplayScrollPosChanged()", data, 2);
}

void CVXPad::SignatureDataReceived(double x, double y, double pressure, double time) {
  auto round = [](double v) { return static_cast<int>(std::lround(v)); };
  int data[4] = {round(x), round(y), round(pressure), round(time)};
  RaiseEvent(4, "CVXPad::SignatureDataReceived()", data, 4);
}

}  // namespace vx::controller
