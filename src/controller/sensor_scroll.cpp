// Scrolling: the area of the display memory the screen may move over, pen
// scrolling on the pad, the scroll buttons that move the screen while held,
// and the handler of the pad's pen-scroll reports.
#include <cmath>

#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/display/buffer_bitmap.h"
#include "controller/status.h"
#include "platform/tick_count.h"

namespace vx::controller {

namespace {

constexpr int kCtlHotspotOutside = -195;
// The pad's pen-scroll options (pad parameter 47): what it takes to let the
// pen drag the screen, and nothing.
constexpr int32_t kPenScrollOptions = 15;
constexpr int32_t kPenScrollOff = 0;

Point Turned(Point p, const DisplayMirror& m) {
  return Point{std::max(0, m.MemoryWidth() - m.VisibleWidth() - p.x),
               std::max(0, m.MemoryHeight() - m.VisibleHeight() - p.y)};
}

}  // namespace

platform::Rect CVXPad::ScrollLimits() const {
  if (!display_) return {};
  const platform::Rect memory{0, 0, display_->MemoryWidth(), display_->MemoryHeight()};
  return scroll_.area.IsEmpty() ? memory : scroll_.area;
}

int CVXPad::PadScrollOrigin(Point* origin) {
  commands::RECT position{};
  int32_t unused = 0;
  if (const int status =
          commands::APIAdvancedButton(openIndex_, commands::kButtonScrollPos, 0, &position, &unused);
      status != 0) {
    return status;
  }
  *origin = Point{position.left, position.top};
  // The pad counts from the memory's corner it shows first; content drawn
  // turned counts from the opposite one.
  const CBufferBitmap* shown = display_ ? display_->Buffer(display_->ShownBuffer()) : nullptr;
  if (shown && shown->Rotation() == 180) *origin = Turned(*origin, *display_);
  return kOk;
}

int CVXPad::SensorSetScrollArea(int left, int top, int width, int height) {
  LogScope scope(*this, "CVXPad::SensorSetScrollArea()", "begins; nLeft =", left);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (const int status = DisplayCheck()) return scope.Return(status);
  DisplayMirror& m = *display_;
  const int w = m.MemoryWidth(), h = m.MemoryHeight();
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  const int64_t right = static_cast<int64_t>(left) + width, bottom = static_cast<int64_t>(top) + height;
  const platform::Rect area{left, top, width < 1 || right > w ? w : static_cast<int32_t>(right),
                            height < 1 || bottom > h ? h : static_cast<int32_t>(bottom)};
  // The screen as it stands must lie inside the area.
  const CBufferBitmap* shown = m.Buffer(m.ShownBuffer());
  const Point scroll = shown ? shown->ScrollPos() : Point{};
  const platform::Rect visible{scroll.x, scroll.y, scroll.x + m.VisibleWidth(), scroll.y + m.VisibleHeight()};
  if (visible.left < area.left || visible.top < area.top || visible.right > area.right ||
      visible.bottom > area.bottom) {
    return scope.Return(kCtlInvalidArgument);
  }
  if (area == scroll_.area) return scope.Return(kOk);
  // The pad's scroll offsets are turned exactly when the shown content is
  // (see SetBuffers); the area goes in the same coordinates, or the pad
  // would find its own screen outside it.
  const bool turned = shown && shown->Rotation() == 180;
  const platform::Rect sent = turned ? HotspotList::Mirrored(area, w, h) : area;
  commands::RECT rect{sent.left, sent.top, sent.right, sent.bottom};
  if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonScrollArea, 0, &rect, nullptr);
      status != 0) {
    return scope.Return(status);
  }
  if (scroll_.PenScrolling()) {
    // While the pen scrolls, the command layer only keeps the area: switching
    // pen scrolling on again hands it to the pad.
    int32_t on = 1;
    if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonPenScroll, 0, nullptr, &on);
        status != 0) {
      return scope.Return(status);
    }
  }
  scroll_.area = area;
  return scope.Return(kOk);
}

int CVXPad::SensorAddScrollHotSpot(int left, int top, int width, int height, int type) {
  LogScope scope(*this, "CVXPad::SensorAddScrollHotSpot()", "begins; nType =", type);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapScrollButtons) && !HasCapability(kCapSideScrollButtons) &&
      !HasCapability(kCapPenScrolling)) {
    return scope.Return(kCtlNotSupported);
  }
  switch (type) {
    case kHotspotScrollDown:
    case kHotspotScrollUp:
      break;
    case kHotspotScrollRight:
    case kHotspotScrollLeft:
      if (!HasCapability(kCapSideScrollButtons)) return scope.Return(kCtlNotSupported);
      break;
    case kHotspotMemoryButton:
      if ((openRecord_->capabilities & kMfgPenScroll) == 0) return scope.Return(kCtlNotSupported);
      break;
    default:
      return scope.Return(kCtlInvalidArgument);
  }
  if (left < 0 || top < 0) return scope.Return(kCtlInvalidArgument);
  const int w = static_cast<int>(openRecord_->displaywidth), h = static_cast<int>(openRecord_->displayheight);
  const int64_t right = static_cast<int64_t>(left) + width, bottom = static_cast<int64_t>(top) + height;
  const platform::Rect rect{left, top, width < 1 || right > w ? w : static_cast<int32_t>(right),
                            height < 1 || bottom > h ? h : static_cast<int32_t>(bottom)};
  return scope.Return(AddHotSpot(rect, type));
}

int CVXPad::SensorSetPenScrollingEnabled(bool enable) {
  LogScope scope(*this, "CVXPad::SensorSetPenScrollingEnabled()", "begins; bEnable =", enable ? 1 : 0);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapPenScrolling)) return scope.Return(enable ? kCtlNotSupported : kOk);
  if (const int status = DisplayCheck()) return scope.Return(status);
  if (enable) {
    // The buttons must stay in the part of the screen that does not move.
    if (!hotspots_.AllInside(display_->Overlay())) return scope.Return(kCtlHotspotOutside);
    if (!scroll_.PadSetUp()) {
      int32_t options = kPenScrollOptions;
      if (const int status =
              commands::APIAdvancedButton(openIndex_, commands::kButtonWriteOption, 0, nullptr, &options);
          status != 0) {
        return scope.Return(status);
      }
      scroll_.SetPadSetUp(true);
    }
  }
  if (enable == scroll_.PenScrolling()) return scope.Return(kOk);
  // Switching on hands the pad the scroll area (the limits of the drag).
  int32_t on = enable ? 1 : 0;
  if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonPenScroll, 0, nullptr, &on);
      status != 0) {
    return scope.Return(status);
  }
  if (!enable) {
    // Without pad-side buttons nothing else tells the pad to stop dragging
    // the screen: its pen-scroll options are taken back.
    int32_t options = kPenScrollOff;
    if (const int status =
            commands::APIAdvancedButton(openIndex_, commands::kButtonWriteOption, 0, nullptr, &options);
        status != 0) {
      return scope.Return(status);
    }
    scroll_.SetPadSetUp(false);
  }
  scroll_.SetPenScrolling(enable);
  return scope.Return(kOk);
}

void CVXPad::OnScroll(int timerId) {
  LogScope scope(*this, "CVXPad::OnScroll()", "begins; nTimer =", timerId);
  DisplayMirror* m = display_.get();
  CBufferBitmap* shown = m ? m->Buffer(m->ShownBuffer()) : nullptr;
  if (shown == nullptr) {
    StopTimer(timerId);
    return void(scope.Return(kOk));
  }
  bool atEdge = false;
  const Point from = shown->ScrollPos();
  const Point to =
      ScrollState::Step(timerId, from, scrollStep_, ScrollLimits(), m->VisibleWidth(), m->VisibleHeight(), &atEdge);
  if (to == from) {
    StopTimer(timerId);
    return void(scope.Return(kOk));
  }
  const uint32_t started = platform::TickCount();
  if (const int status = ScrollDisplay(to.x, to.y); status != 0) {
    // A pad that does not scroll is not asked again every tick.
    StopTimer(timerId);
    return void(scope.Return(status));
  }
  if (atEdge) {
    StopTimer(timerId);
    return void(scope.Return(kOk));
  }
  // A link slower than the tick: fewer, larger steps keep the speed.
  const uint32_t took = platform::TickCount() - started;
  if (scrollTick_ > 0 && took > static_cast<uint32_t>(scrollTick_)) {
    const int k = static_cast<int>(std::lround(static_cast<double>(took) / scrollTick_));
    if (k > 1) {
      scrollTick_ *= k;
      scrollStep_ *= k;
      StartTimer(timerId, static_cast<uint32_t>(scrollTick_));
    }
  }
  scope.Return(kOk);
}

void CVXPad::OnPenScroll(int padIndex) {
  LogScope scope(*this, "CVXPad::OnPenScroll()", "begins; nIndex =", padIndex);
  if (padIndex != openIndex_ || !display_) return void(scope.Return(kOk));
  Point origin;
  if (const int status = PadScrollOrigin(&origin); status != 0) return void(scope.Return(status));
  DisplayMirror& m = *display_;
  CBufferBitmap* shown = m.Buffer(m.ShownBuffer());
  if (shown == nullptr || origin == shown->ScrollPos()) return void(scope.Return(kOk));
  const Point max = shown->MaxScroll();
  if (origin.x < 0 || origin.y < 0 || origin.x > max.x || origin.y > max.y) {
    LogText(scope.Name(), "the pad's scroll position lies outside the memory");
    return void(scope.Return(kOk));
  }
  scope.Return(m.PadScrolled(origin));
}

void CVXPad::OnRedrawTimer() {
  LogScope scope(*this, "CVXPad::OnSensorTimer()", "begins; nTimer =", kRedrawTimer);
  // Timer 5 redraws an attached event sink; this build attaches none, so
  // the timer has nothing to do and is not left running.
  StopTimer(kRedrawTimer);
  scope.Return(kOk);
}

}  // namespace vx::controller
