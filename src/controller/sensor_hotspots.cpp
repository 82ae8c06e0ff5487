// Hotspots: touch areas registered with the pad as buttons, and the handler
// that turns the pad's button states into events.
#include <vector>

#include "commands/display/display_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/buffer_bitmap.h"
#include "controller/display/display_targets.h"
#include "controller/status.h"
#include "platform/tick_count.h"

namespace vx::controller {

namespace {

// Returned when hotspots_.Overlaps finds the new rectangle clashing with an existing hotspot for
// the given type.
constexpr int kCtlOverlap = -114;
// Returned when a plain hotspot would lie outside the overlay while the screen is scrolled or the
// pen scrolls it.
constexpr int kCtlOutsideOverlay = -194;
// The pad reported no change or a failed exchange: an inversion that did not
// happen is not worth failing a touch for.
constexpr int kErrPadExchange = -20;

// Pad button states: 1 pressed, 2 left, 3 re-entered, 4 released. Others are
// taken as a release.
constexpr int kStatePressed = 1;
// Only kStatePressed and kStateReentered keep a hotspot shown as held. Left, released and any
// unknown state count as letting go.
constexpr int kStateLeft = 2;
constexpr int kStateReentered = 3;
constexpr int kStateReleased = 4;

// Copies the four edges one by one into the command layer's RECT.
commands::RECT ToPadRect(const platform::Rect& r) { return commands::RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Yields the rectangle in the pad's coordinates. Only at rotation 180 with an open pad is it
// mirrored. Types in HotspotList::KeypadGroup are mirrored over displaywidth/displayheight, all
// others over displaywidth2/displayheight2.
platform::Rect CVXPad::HotspotRectOnPad(const HotspotRecord& h) const {
  if (CurrentRotation() != 180 || !openRecord_) return h.rect;
  const bool memory = HotspotList::KeypadGroup(h.type);
  const int w = static_cast<int>(memory ? openRecord_->displaywidth : openRecord_->displaywidth2);
  const int ht = static_cast<int>(memory ? openRecord_->displayheight : openRecord_->displayheight2);
  return HotspotList::Mirrored(h.rect, w, ht);
}

// Registers the hotspot with the pad under id via kButtonSet, using its type's button code. It
// returns the command status, where 0 means success.
int CVXPad::SendHotSpot(int id, const HotspotRecord& h) {
  commands::RECT rect = ToPadRect(HotspotRectOnPad(h));
  int32_t code = HotspotList::ButtonCode(h.type);
  return commands::APIAdvancedButton(openIndex_, commands::kButtonSet, id, &rect, &code);
}

// Returns the new id (zero or more) or a negative status. The overlap test runs before the type
// check, so an overlapping rectangle of an invalid type reports kCtlOverlap.
int CVXPad::AddHotSpot(const platform::Rect& rect, int type) {
  LogScope scope(*this, "CVXPad::AddHotSpot()", "begins; nType =", type);
  if (hotspots_.Overlaps(rect, type)) return scope.Return(kCtlOverlap);
  if (!HotspotList::ValidType(type)) return scope.Return(kCtlInvalidArgument);
  // The id is the index the record gets once appended: with three hotspots the new one is id 3.
  const int id = hotspots_.Count();
  // The pad is told first. If it refuses, the list is left unchanged and the ids stay in step with
  // the pad's buttons.
  if (const int status = SendHotSpot(id, HotspotRecord{rect, type}); status != 0) return scope.Return(status);
  hotspots_.Append(rect, type);
  return scope.Return(id);
}

// Clips the area to displaywidth2/displayheight2, then adds it as a kHotspotPlain hotspot.
int CVXPad::SensorAddHotSpot(int left, int top, int width, int height) {
  LogScope scope(*this, "CVXPad::SensorAddHotSpot()", "begins; nLeft =", left);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (left < 0 || top < 0) return scope.Return(kCtlInvalidArgument);
  const int w = static_cast<int>(openRecord_->displaywidth2), h = static_cast<int>(openRecord_->displayheight2);
  // Computed wide so that huge caller values cannot wrap.
  const int64_t right = static_cast<int64_t>(left) + width, bottom = static_cast<int64_t>(top) + height;
  // A zero size, or an edge at or past the display, stretches to the edge. With w = 320, left 300
  // and width 50, right is 350 and becomes 320.
  const platform::Rect rect{left, top, width == 0 || right >= w ? w : static_cast<int32_t>(right),
                            height == 0 || bottom >= h ? h : static_cast<int32_t>(bottom)};
  if (display_ && !display_->Overlay().Intersects(rect)) {
    // On a scrolled screen only the overlay stays in place under the pen.
    CBufferBitmap* active = display_->Buffer(display_->ShownBuffer());
    // Only refused when the rectangle misses the overlay and the shown buffer is scrolled or pen
    // scrolling is on.
    if ((active && active->IsScrolled()) || scroll_.PenScrolling()) return scope.Return(kCtlOutsideOverlay);
  }
  return scope.Return(AddHotSpot(rect, kHotspotPlain));
}

// Clears the pad's buttons first. If that fails, the local list is kept as it was.
int CVXPad::SensorClearHotSpots() {
  LogScope scope(*this, "CVXPad::SensorClearHotSpots()");
  if (const int status = CheckOpen()) return scope.Return(status);
  if (const int status = commands::APIClearAllButtons(openIndex_); status != 0) return scope.Return(status);
  // Each record is released (scroll timer stopped, inversion undone) before the list is emptied.
  for (HotspotRecord& h : hotspots_.Records()) ReleaseHotSpot(h);
  hotspots_.Clear();
  // With no keys left, the host no longer inverts keypad keys.
  if (display_) display_->keypadInversionActive = false;
  return scope.Return(kOk);
}

// A disabled hotspot is removed from the pad but keeps its record, so its id stays valid and a
// later mode call can register it again. The new mode is stored only when every step succeeded.
int CVXPad::SensorSetHotspotMode(int mode, int id) {
  LogScope scope(*this, "CVXPad::SensorSetHotspotMode()", "begins; nMode =", mode);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (const int status = DisplayCheck()) return scope.Return(status);
  HotspotRecord* h = hotspots_.Find(id);
  if (!h) return scope.Return(kCtlInvalidArgument);
  if (mode == kHotspotDisabled) {
    if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonRemove, id, nullptr, nullptr);
        status != 0) {
      return scope.Return(status);
    }
    ReleaseHotSpot(*h);
  } else if (mode == kHotspotInverting || mode == kHotspotPlainMode) {
    if (h->type == kHotspotPlain && scroll_.PenScrolling() && !display_->Overlay().Intersects(h->rect)) {
      return scope.Return(kCtlOutsideOverlay);
    }
    // When the host inverts keypad keys, re-enabling a key is refused unless drawing goes to the
    // foreground memory.
    if (h->type == kHotspotKeypadKey && display_->keypadInversionActive &&
        display_->Table().drawTarget != kTargetForeground) {
      return scope.Return(kCtlKeypadTarget);
    }
    // Re-registers the same id with the pad, which turns the button back on.
    if (const int status = SendHotSpot(id, *h); status != 0) return scope.Return(status);
  } else {
    return scope.Return(kCtlInvalidArgument);
  }
  h->mode = mode;
  return scope.Return(kOk);
}

int CVXPad::InvertHotSpot(const HotspotRecord& h) {
  const commands::RECT rect = ToPadRect(HotspotRectOnPad(h));
  return commands::APIInvertImage(openIndex_, &rect);
}

// The flag is cleared even for non-inverting modes, so a released hotspot never stays marked as
// held.
void CVXPad::RestoreHotSpot(HotspotRecord& h) {
  // Only areas this library inverted are inverted back.
  if (h.mode == kHotspotInverting) InvertHotSpot(h);
  h.inverted = false;
}

void CVXPad::ReleaseHotSpot(HotspotRecord& h) {
  // A scroll button going away while held stops scrolling.
  if (HotspotList::IsScroll(h.type)) StopTimer(ScrollState::TimerOf(h.type));
  if (h.inverted) RestoreHotSpot(h);
}

// Ignores reports for another pad or when no hotspots exist. The pad fills one state per hotspot,
// and count goes in as the buffer size and comes back as the number reported.
void CVXPad::OnHotSpot(int padIndex) {
  LogScope scope(*this, "CVXPad::OnHotSpot()", "begins; nIndex =", padIndex);
  if (padIndex != openIndex_ || hotspots_.Count() == 0) return void(scope.Return(kOk));
  std::vector<int32_t> states(static_cast<size_t>(hotspots_.Count()), 0);
  int32_t count = hotspots_.Count();
  if (const int status = commands::APIIsButtonPressed(openIndex_, states.data(), &count); status != 0) {
    return void(scope.Return(status));
  }
  // Only hotspots with a nonzero state are handled, each by its id.
  for (int id = 0; id < count; ++id) {
    if (states[static_cast<size_t>(id)] != 0) HandleHotSpot(id, states[static_cast<size_t>(id)]);
  }
  scope.Return(kOk);
}

void CVXPad::HandleHotSpot(int id, int state) {
  LogScope scope(*this, "CVXPad::HandleHotSpot()", "begins; nState =", state);
  HotspotRecord* h = hotspots_.Find(id);
  // Unknown ids and disabled hotspots are ignored without error.
  if (!h || h->mode == kHotspotDisabled) return void(scope.Return(kOk));
  const bool restore = state != kStatePressed && state != kStateReentered;
  switch (h->type) {
    case kHotspotPlain:
    case kHotspotMemoryButton: {
      penTouched_ = true;
      timeoutStartTick_ = platform::TickCount();
      // Toggles only on a change. On a press, restore is false and inverted is false, so it
      // inverts and the flag becomes true. A release has restore true and inverted true, so it
      // flips back. A second press while inverted matches nothing.
      if (h->inverted == restore) {
        const int status = h->mode == kHotspotInverting ? InvertHotSpot(*h) : 0;
        // An out-of-memory or pad-exchange failure still flips the flag, so the visual state is
        // treated as done.
        if (status != 0 && status != kErrOutOfMemory && status != kErrPadExchange) return void(scope.Return(status));
        h->inverted = !h->inverted;
      }
      // The application hears of a hotspot only on release. Sliding off (kStateLeft) undoes the
      // inversion without an event.
      if (state == kStateReleased) SensorHotSpotPressed(id);
      break;
    }
    case kHotspotScrollDown:
    case kHotspotScrollUp:
    case kHotspotScrollRight:
    case kHotspotScrollLeft:
      return void(scope.Return(HandleScrollHotSpot(*h, state)));
    default:
      // Keypad keys are reported through the keypad signal.
      break;
  }
  scope.Return(kOk);
}

int CVXPad::HandleScrollHotSpot(HotspotRecord& h, int state) {
  // Leave and release always pass the overlay test, so a timer started earlier can still be
  // stopped after the screen moved.
  const bool touch = state == kStatePressed || state == kStateReentered;
  // A scroll button works only from the part of the screen that stays put.
  if (state != kStateLeft && state != kStateReleased &&
      (!display_ || display_->Overlay().IsEmpty() || !h.rect.Intersects(display_->Overlay()))) {
    LogText("CVXPad::HandleHotSpot()", "scroll button outside the overlay rectangle ignored");
    return kOk;
  }
  penTouched_ = true;
  timeoutStartTick_ = platform::TickCount();
  // The scroll timers must exist before StopTimer or StartTimer can act on them.
  if (const int status = CreateTimers(); status != kOk) return status;
  const int timer = ScrollState::TimerOf(h.type);
  if (!touch) {
    StopTimer(timer);
    if (h.inverted) RestoreHotSpot(h);
    return kOk;
  }
  if (!h.inverted) {
    const int status = h.mode == kHotspotInverting ? InvertHotSpot(h) : 0;
    if (status != 0 && status != kErrOutOfMemory && status != kErrPadExchange) return status;
    h.inverted = true;
  }
  // Each touch (press or re-entry) starts this button's timer with the current scrollTick_ period.
  // OnScroll then moves the screen each tick until release.
  return StartTimer(timer, static_cast<uint32_t>(scrollTick_));
}

}  // namespace vx::controller
