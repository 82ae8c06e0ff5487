// The display's properties: scroll speed and position, rotation,
// backlight, the pad's pen ink, the overlay rectangle.
#include <algorithm>
#include <cmath>
#include <string>

#include "commands/display/display_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/content/area.h"
#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "controller/device/capabilities.h"
#include "controller/status.h"

namespace vx::controller {

namespace {

constexpr int kCtlCapturing = -112;
constexpr int kCtlHotspotOutside = -195;

// The parts of `area` outside `keep` (at most four strips).
std::vector<Rect> Outside(const Rect& area, const Rect& keep) {
  if (area.IsEmpty()) return {};
  const Rect in = Intersect(area, keep);
  if (in.IsEmpty()) return {area};
  std::vector<Rect> parts = {
      Rect{area.left, area.top, area.right, in.top},          // above
      Rect{area.left, in.bottom, area.right, area.bottom},    // below
      Rect{area.left, in.top, in.left, in.bottom},            // left
      Rect{in.right, in.top, area.right, in.bottom},          // right
  };
  std::erase_if(parts, [](const Rect& r) { return r.IsEmpty(); });
  return parts;
}

// Pixels per second for `step` pixels every `tick` ms, rounded to nearest. Step 2 every 20 ms
// gives 100.
int SpeedOf(int step, int tick) { return static_cast<int>(std::floor(1000.0 / tick * step + 0.5)); }

}  // namespace

int CVXPad::DisplaySetScrollSpeed(int speed) {
  LogScope scope(*this, "CVXPad::DisplaySetScrollSpeed()", "begins; nSpeed =", speed);
  // The returned speed is the one the rounded step and tick achieve, and it may differ from the
  // request. 65 gives an interval of 15.38 ms, step 1, tick 15, and reports 67; 300 gives step 6,
  // tick 20, and reports 300.
  speed = std::clamp(speed, 1, 1000);
  // Ticks shorter than 20 ms are not kept up with: move more pixels per tick.
  const double interval = 1000.0 / speed;
  scrollStep_ = interval < 20 ? static_cast<int>(std::floor(20 / interval + 0.5)) : 1;
  scrollTick_ = static_cast<int>(std::floor(scrollStep_ * interval + 0.5));
  return scope.Return(SpeedOf(scrollStep_, scrollTick_));
}

int CVXPad::DisplayGetScrollSpeed() {
  LogScope scope(*this, "CVXPad::DisplayGetScrollSpeed()");
  return scope.Return(SpeedOf(scrollStep_, scrollTick_));
}

int CVXPad::DisplaySetRotation(int value) {
  constexpr std::string_view kName = "CVXPad::DisplaySetRotation()";
  LogScope scope(*this, kName, "begins; nRotation =", value);
  const SignState state = GetSignState();
  // Rotation changes only in these four signing states. Otherwise the call is logged and ignored,
  // and the returned CurrentRotation() tells the caller whether it took effect.
  if (state == SignState::kIdle || state == SignState::kStopped || state == SignState::kConfirmed ||
      state == SignState::kCancelled) {
    // Any value other than 180 means 0.
    rotation_ = value == 180 ? 180 : 0;
    // The mirror exists only once content is set up; without it only rotation_ holds the value.
    if (display_) display_->rotation = *rotation_;
  } else {
    LogValue(kName, "couldn't change property because signing state is", std::to_string(static_cast<int>(state)));
  }
  return scope.Return(CurrentRotation());
}

int CVXPad::DisplayGetRotation() {
  LogScope scope(*this, "CVXPad::DisplayGetRotation()");
  return scope.Return(CurrentRotation());
}

int CVXPad::DisplaySetBacklight(int mode) {
  LogScope scope(*this, "CVXPad::DisplaySetBacklight()", "begins; nMode =", mode);
  if (mode < 0 || mode >= 4) return scope.Return(kCtlInvalidArgument);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapBacklight)) return scope.Return(kCtlNotSupported);
  uint32_t value = 0;
  switch (mode) {
    case 1: value = commands::kBacklightDefault; break;
    // Mode 2 gives a lower level on Bryla pads than on others.
    case 2: value = family::Bryla(*openRecord_) ? 25 : 122; break;
    case 3: value = 255; break;
    default: value = 0; break;
  }
  // backlightSent_ remembers the last level the pad accepted, so repeating it sends no command.
  if (backlightSent_ == value) return scope.Return(kOk);
  uint32_t sent = value;
  // The command gets its own copy, and backlightSent_ is updated only after it succeeds, so a
  // failed call is retried on the next request.
  if (const int status = commands::APISetDisplayBacklight(openIndex_, &sent)) return scope.Return(status);
  backlightSent_ = value;
  return scope.Return(kOk);
}

int CVXPad::DisplayConfigPen(int width, uint32_t colour) {
  LogScope scope(*this, "CVXPad::DisplayConfigPen()", "begins; nWidth =", width);
  if (width < 0) return scope.Return(kCtlInvalidArgument);
  if (const int status = CheckOpen()) return scope.Return(status);
  // A negative width is refused before the pad is checked; a width of zero or more is passed to
  // the pad as given.
  return scope.Return(commands::APISetSignatureDrawMode(openIndex_, 0, 0, width, colour));
}

void CVXPad::ContentAfterOpen() {
  // Forgetting the sent level makes the first DisplaySetBacklight after opening always send its
  // command.
  backlightSent_.reset();
  if ((BacklightMode() & 1) && HasCapability(kCapBacklight)) {
    uint32_t value = commands::kBacklightDefault;
    // On failure 0xFFFFFFFF is recorded rather than the default, so a later request for the
    // default is not taken as already sent.
    backlightSent_ = commands::APISetDisplayBacklight(openIndex_, &value) == 0 ? commands::kBacklightDefault
                                                                                : 0xFFFFFFFFu;
  }
  // Varen and Quil pads get a 20-point default font, all others 40.
  const int size = IsPadVaren() || IsPadQuil() ? 20 : 40;
  DisplaySetFont(u"Arial", size, 0);
}

void CVXPad::ContentBeforeClose() {
  // Bit 1 of the backlight mode switches the light off before closing, as bit 0 switches it on
  // after opening.
  if ((BacklightMode() & 2) && openRecord_ && HasCapability(kCapBacklight)) {
    uint32_t value = 0;
    if (commands::APISetDisplayBacklight(openIndex_, &value) == 0) backlightSent_ = 0;
  }
}

int CVXPad::ScrollDisplay(int x, int y) {
  if (!display_) return kCtlResource;
  DisplayMirror& m = *display_;
  // Keeps the current draw and shown memories and the overlay, and changes only the scroll
  // position.
  return m.SetBuffers(m.DrawBuffer(), m.ShownBuffer(), x, y, &m.Overlay());
}

int CVXPad::DisplaySetScrollPos(int x, int y) {
  LogScope scope(*this, "CVXPad::DisplaySetScrollPos()");
  if (const int status = ContentCheck(true)) return scope.Return(status);
  DisplayMirror& m = *display_;
  const int rangeX = m.TargetWidth() - m.VisibleWidth(), rangeY = m.TargetHeight() - m.VisibleHeight();
  // The valid range is 0 up to the target size minus the visible size; a target no larger than the
  // screen allows only 0,0.
  if (x < 0 || y < 0 || x > rangeX || y > rangeY) return scope.Return(kCtlInvalidArgument);
  if (rangeX == 0 && rangeY == 0) return scope.Return(kOk);
  const DisplayTargetTable& t = m.Table();
  if (t.hostOnly) return scope.Return(kOk);
  if (t.kind == TargetKind::kStore) {
    CStoreBitmap* store = m.Store(t.storeIndex);
    // Only stores below fullStores keep a scroll position; setting it on other stores succeeds
    // without effect.
    if (store && t.storeIndex < t.fullStores) return scope.Return(store->SetScrollPos(x, y));
    return scope.Return(kOk);
  }
  if (t.drawTarget == kTargetForeground) return scope.Return(ScrollDisplay(x, y));
  // Another memory keeps the position until it is shown.
  CBufferBitmap* buffer = m.Buffer(m.BufferOfTarget(t.drawTarget));
  if (buffer == nullptr) return scope.Return(kCtlInvalidArgument);
  const Point max = buffer->MaxScroll();
  // A position beyond this memory's own scroll limit is ignored, yet still reports success.
  if (x <= max.x && y <= max.y) {
    buffer->SetScrollPos(x, y);
    // The pad-side position is reset so that showing the memory later scrolls the pad to the new
    // position.
    buffer->SetPadScrollPos(Point{});
  }
  return scope.Return(kOk);
}

int CVXPad::DisplayGetScrollPos(int* x, int* y) {
  LogScope scope(*this, "CVXPad::DisplayGetScrollPos()");
  if (x == nullptr || y == nullptr) return scope.Return(kCtlNullPointer);
  if (const int status = ContentCheck(false)) return scope.Return(status);
  DisplayMirror& m = *display_;
  const DisplayTargetTable& t = m.Table();
  Point p;
  if (t.hostOnly) {
    p = Point{};
  } else if (t.kind == TargetKind::kStore) {
    // A host-only target, and stores at or above fullStores, report 0,0.
    if (CStoreBitmap* store = m.Store(t.storeIndex); store && t.storeIndex < t.fullStores) p = store->ScrollPos();
  } else if (CBufferBitmap* buffer = m.Buffer(m.BufferOfTarget(t.drawTarget))) {
    p = buffer->ScrollPos();
  }
  *x = p.x;
  *y = p.y;
  return scope.Return(kOk);
}

int CVXPad::CheckScrolling(const Rect& rect) {
  LogScope scope(*this, "CVXPad::CheckScrolling()");
  // Unlike scope.Return alone, this also hands the status back to the caller, for use as an
  // internal step.
  auto Return = [&](int status) {
    scope.Return(status);
    return status;
  };
  const SignState state = GetSignState();
  if (state == SignState::kCapturing || state == SignState::kRetrying) return Return(kCtlCapturing);
  // Hotspots that do not scroll must stay inside the (non-empty) rectangle.
  if (!rect.IsEmpty() && !Hotspots().AllInside(rect)) return Return(kCtlHotspotOutside);
  return Return(kOk);
}

int CVXPad::CheckAndEraseArea(int right, int bottom) {
  LogScope scope(*this, "CVXPad::CheckAndEraseArea()");
  auto Return = [&](int status) {
    scope.Return(status);
    return status;
  };
  if (const int status = ContentCheck(true)) return Return(status);
  DisplayMirror& m = *display_;
  const int n = m.DrawBuffer();
  CBufferBitmap* buffer = m.Buffer(n);
  if (buffer == nullptr) return Return(kCtlInvalidArgument);
  const Rect changed = buffer->ChangedArea();
  // Nothing to do when the changed area already reaches `right` and `bottom`.
  if (changed.right >= right && changed.bottom >= bottom) return Return(kOk);
  // Strips right of and below the changed area may still show old content.
  const Rect rightStrip{changed.right, 0, right, std::max(bottom, changed.bottom)};
  const Rect bottomStrip{0, changed.bottom, std::max(right, changed.right), bottom};
  for (const Rect& strip : {rightStrip, bottomStrip}) {
    if (strip.IsEmpty()) continue;
    if (const int status = m.EraseBuffer(n, strip, buffer->Rotation())) return Return(status);
  }
  buffer->SetChangedArea(Rect{std::min(changed.left, 0), std::min(changed.top, 0), std::max(changed.right, right),
                              std::max(changed.bottom, bottom)});
  return Return(kOk);
}

int CVXPad::DisplaySetOverlayRect(int left, int top, int width, int height) {
  LogScope scope(*this, "CVXPad::DisplaySetOverlayRect()");
  if (const int status = ContentCheck(false)) return scope.Return(status);
  DisplayMirror& m = *display_;
  const DisplayTargetTable& t = m.Table();
  const int displays = DisplayMemoryCount();
  // An overlay needs either an overlay memory, or stores and at most two display memories that
  // together give at least three memories.
  const bool possible = t.overlayBuffer || (t.stores && displays <= 2 && displays + t.totalStores >= 3);
  if (!possible) return scope.Return(kCtlNotSupported);
  // Support is decided before this stricter check, so a pad without overlay support gets
  // kCtlNotSupported even when that check would fail.
  if (const int status = ContentCheck(true)) return scope.Return(status);
  if (family::Morva1(m.Info())) {
    // This firmware places the overlay on 8-pixel columns and rows.
    left = left / 8 * 8;
    top = top / 8 * 8;
    width = width / 8 * 8;
    height = height / 8 * 8;
  }
  Rect overlay{left, top, left + width, top + height};
  // An empty rectangle becomes Rect{}, which means no overlay.
  if (overlay.IsEmpty()) overlay = Rect{};
  // On Bryla pads for which Fw(…, 1, 8) does not hold, the overlay may not cross the signature
  // rectangle.
  if (family::Bryla(m.Info()) && !family::Fw(m.Info(), 1, 8) && overlay.Intersects(signRect_)) {
    return scope.Return(kCtlNotSupported);
  }
  if (t.drawTarget == kTargetForeground && Hotspots().Count() > 0) {
    // The buttons must stay where the pen can reach them once the rest of
    // the screen scrolls.
    if (const int status = CheckScrolling(overlay)) return scope.Return(status);
  }
  if (!overlay.IsEmpty() && m.Buffer(kTargetOverlay) != nullptr) {
    // The screen shows the overlay memory from now on: nothing the library
    // did not draw may be in it.
    if (const int status = m.EraseUnknown(kTargetOverlay)) return scope.Return(status);
  }
  if (t.drawTarget == kTargetForeground && t.overlayBuffer) {
    // What the overlay memory holds outside the new rectangle would show
    // through once the rectangle grows again: erase it now.
    if (CBufferBitmap* buffer = m.Buffer(kTargetOverlay)) {
      const Rect changed = buffer->ChangedArea();
      for (const Rect& part : Outside(changed, overlay)) {
        if (const int status = m.EraseBuffer(kTargetOverlay, part, CurrentRotation())) return scope.Return(status);
        if (const int status = AddBlankLayer(*buffer, part)) return scope.Return(status);
      }
      // After the erasing, only the part inside the new overlay still counts as changed.
      buffer->SetChangedArea(overlay.IsEmpty() ? Rect{} : Intersect(changed, overlay));
    }
  }
  const CBufferBitmap* shown = m.Buffer(m.ShownBuffer());
  // The shown memory keeps its scroll position while only the overlay rectangle changes.
  const Point scroll = shown ? shown->ScrollPos() : Point{};
  return scope.Return(m.SetBuffers(m.DrawBuffer(), m.ShownBuffer(), scroll.x, scroll.y, &overlay));
}

}  // namespace vx::controller
