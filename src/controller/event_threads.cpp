// The pad event thread and the timer thread: which handler runs for which
// signal, under which locks.
#include <mutex>

#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

int CVXPad::PreparePadEvents() {
  if (!padEvents_.Prepare(ListedPadCount())) return LogReturn(kCtlResource, "CVXPad::PreparePadEvents()", "returns", 0);
  return kOk;
}

void CVXPad::ServePadSignal(int padIndex, PadSignal kind) {
  // Always the event lock first: the timer thread takes them in the same
  // order, exported calls take only the library lock.
  std::lock_guard events(eventLock_);
  std::lock_guard library(libraryLock_);
  // Exported calls from the callbacks raised here are nested in this work.
  const ControllerWork work;
  // Each handler raises its events when it is done (EventBatch); between
  // handlers no operation is under way, so the key presses told before a
  // hotspot change reach the application before that change is handled.
  auto handle = [this](auto&& handler) {
    EventBatch raised(*this);
    handler();
  };
  switch (kind) {
    case PadSignal::kHotspot:
      // A key press the pad reported before the hotspot change is told first.
      while (platform::Event* keypad = PadEvent(padIndex, PadSignal::kKeypad)) {
        if (!keypad->IsSet()) break;
        keypad->Reset();
        SensorHotSpotPressed(-1);
      }
      handle([&] { OnHotSpot(padIndex); });
      break;
    case PadSignal::kDisconnect:
      handle([&] { OnDisconnect(padIndex, true); });
      break;
    case PadSignal::kSignatureData:
      handle([&] { OnSign(padIndex); });
      break;
    case PadSignal::kPenScroll:
      // Hotspot changes that came first are handled before the scrolling.
      while (platform::Event* hotspot = PadEvent(padIndex, PadSignal::kHotspot)) {
        if (!hotspot->IsSet()) break;
        hotspot->Reset();
        handle([&] { OnHotSpot(padIndex); });
      }
      handle([&] { OnPenScroll(padIndex); });
      break;
    case PadSignal::kKeypad:
      handle([&] { OnKeypadHotSpot(padIndex); });
      break;
  }
}

int CVXPad::CreateTimers() {
  if (!timers_.Create()) return LogReturn(kCtlResource, "CVXPad::CreateTimer()", "returns", 0);
  return kOk;
}

int CVXPad::StartTimer(int id, uint32_t periodMs) {
  const int created = CreateTimers();
  if (created != kOk) return created;
  return timers_.Start(id, periodMs) ? kOk : kCtlResource;
}

void CVXPad::StopTimer(int id) { timers_.Stop(id); }

void CVXPad::ServeTimer(int id) {
  std::lock_guard events(eventLock_);
  std::lock_guard library(libraryLock_);
  const ControllerWork work;
  EventBatch raised(*this);
  if (id == kSensorTimer) {
    OnSensorTimeout();
  } else if (id >= kScrollTimerRight && id <= kScrollTimerUp) {
    OnScroll(id);
  } else if (id == kRedrawTimer) {
    OnRedrawTimer();
  }
}

}  // namespace vx::controller
