// The application's callback and the five events that reach it.
#include <cmath>

#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

void CVXPad::ControlSetCallback(EventCallback callback, void* context) {
  callback_ = callback;
  callbackContext_ = context;
}

void CVXPad::RaiseEvent(int eventId, std::string_view name, int* data, int count) {
  LogBegin(name);
  if (EventCallback callback = callback_) {
    void* context = callbackContext_;
    LogText(name, "calls callback");
    // The callback may call exported functions, from this thread or by
    // waking another; neither may find the library lock taken. A worker
    // thread keeps its event lock, so events still reach the application one
    // at a time.
    LibraryUnlocked unlocked(libraryLock_);
    callback(eventId, data, count * static_cast<int>(sizeof(int)), context);
  }
  LogReturn(kOk, name);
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
