// Display targets: which memory or store the Display functions draw into,
// the display's size and resolution, and the mirror's life with the pad.
#include <cstdio>
#include <new>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/segment_bitmap.h"
#include "controller/status.h"

namespace vx::controller {

// Requires an open pad and a mirror whose table has a display; a missing mirror or display gives
// kCtlResource.
int CVXPad::DisplayCheck() const {
  if (const int status = CheckOpen()) return status;
  if (!display_ || !display_->Table().display) return kCtlResource;
  return 0;
}

// The mirror replaces display_ only after Build succeeds, so on failure display_ keeps its old
// value.
int CVXPad::OpenDisplay(int padIndex, const PadInfo& info, int displays, int fullStores, int displayStores) {
  try {
    auto mirror = std::make_unique<DisplayMirror>(*this, padIndex, info, displays, fullStores, displayStores);
    const int status = mirror->Build();
    if (status != 0) return status;
    mirror->rotation = CurrentRotation();
    mirror->scrollPosChanged = [this](int x, int y) { DisplayScrollPosChanged(x, y); };
    display_ = std::move(mirror);
    return 0;
  } catch (const std::bad_alloc&) {
    return kCtlOutOfMemory;
  }
}

void CVXPad::CloseDisplay() { display_.reset(); }

// Displays are always read back; only eraseDisplay == 1 shows the draw buffer, erases it to white
// and marks it erased.
int CVXPad::DisplayAfterOpen(int eraseDisplay) {
  if (!display_) return kCtlResource;
  DisplayMirror& m = *display_;
  int status = m.ReadPadDisplays();
  if (status != 0 || eraseDisplay != 1) return status;
  status = m.SetBuffers(m.DrawBuffer(), m.DrawBuffer(), 0, 0, nullptr);
  if (status == 0) status = commands::APIEraseDisplay(m.PadIndex(), 0xFFFFFF, nullptr);
  if (status == 0) m.MarkErased(m.DrawBuffer());
  return status;
}

int CVXPad::CopyTargetToDisplay() {
  // Without a display, or when drawing already goes to the foreground, there is nothing to copy
  // and 0 is returned.
  if (!display_ || !display_->Table().display) return 0;
  DisplayMirror& m = *display_;
  const DisplayTargetTable t = m.Table();
  if (t.drawTarget == kTargetForeground) return 0;
  LogScope scope(*this, "CVXPad::CopyTargetToDisplay()", "begins; nTarget =", t.drawTarget);
  int status = 0;
  if (t.hostOnly) {
    // The host-only picture goes onto the screen as one image.
    const BITMAP* picture = m.HostOnlyBitmap() ? m.HostOnlyBitmap()->GetImage(CMemoryBitmap::kWhole) : nullptr;
    // The target is switched first so the picture is drawn onto the foreground.
    m.SetTarget(kTargetForeground);
    status = picture ? m.DrawInCurrentTarget(0, 0, picture) : kCtlOutOfMemory;
  } else if (t.kind == TargetKind::kStore) {
    // Store pictures reach the pad only when written; a store nothing was
    // drawn into keeps what the pad holds (an earlier session's picture).
    const CStoreBitmap* store = m.Store(t.storeIndex);
    // Touched stores are uploaded without protection before being shown.
    if (store != nullptr && store->Touched()) status = m.DrawFromLocalInPadStore(t.storeIndex, false);
    m.SetTarget(kTargetForeground);
    if (status == 0) status = m.DrawStoreInTarget(t.storeIndex);
  } else {
    // The buffer is looked up before SetTarget changes the table.
    const int buffer = m.BufferOfTarget(t.drawTarget);
    m.SetTarget(kTargetForeground);
    // Only when the old target's buffer is the background buffer is it erased where unknown and
    // shown at its scroll position with the overlay.
    if (buffer == m.BufferOfTarget(kTargetBackground)) {
      status = m.EraseUnknown(buffer);
      const Point p = m.Buffer(buffer)->ScrollPos();
      if (status == 0) status = m.SetBuffers(buffer, buffer, p.x, p.y, &m.Overlay());
    }
  }
  return scope.Return(status);
}

// Copies pending drawing to the screen, erases the shown buffer to white, then always shows buffer
// 0. The first error is returned.
int CVXPad::DisplayBeforeClose() {
  if (!display_ || !display_->Table().display) return 0;
  DisplayMirror& m = *display_;
  int status = 0;
  if (m.Table().drawTarget != kTargetForeground) {
    status = CopyTargetToDisplay();
    const int shown = m.ShownBuffer();
    // The erase still runs when the copy failed.
    int erased = m.SetBuffers(shown, shown, 0, 0, nullptr);
    if (erased == 0) erased = commands::APIEraseDisplay(m.PadIndex(), 0xFFFFFF, nullptr);
    if (status == 0) status = erased;
  }
  const int shown0 = m.SetBuffers(0, 0, 0, 0, nullptr);
  return status != 0 ? status : shown0;
}

int CVXPad::DisplaySetTarget(int target) {
  LogScope scope(*this, "CVXPad::DisplaySetTarget()", "begins; nTarget =", target);
  if (const int status = DisplayCheck()) return scope.Return(status);
  return scope.Return(display_->SetTarget(target));
}

int CVXPad::DisplayGetWidth() {
  LogScope scope(*this, "CVXPad::DisplayGetWidth()");
  if (const int status = DisplayCheck()) return scope.Return(status);
  return scope.Return(display_->VisibleWidth());
}

int CVXPad::DisplayGetHeight() {
  LogScope scope(*this, "CVXPad::DisplayGetHeight()");
  if (const int status = DisplayCheck()) return scope.Return(status);
  return scope.Return(display_->VisibleHeight());
}

int CVXPad::DisplayGetTargetWidth() {
  LogScope scope(*this, "CVXPad::DisplayGetTargetWidth()");
  if (const int status = DisplayCheck()) return scope.Return(status);
  return scope.Return(display_->TargetWidth());
}

int CVXPad::DisplayGetTargetHeight() {
  LogScope scope(*this, "CVXPad::DisplayGetTargetHeight()");
  if (const int status = DisplayCheck()) return scope.Return(status);
  return scope.Return(display_->TargetHeight());
}

double CVXPad::DisplayGetResolution() {
  constexpr std::string_view kName = "CVXPad::DisplayGetResolution()";
  LogBegin(kName);
  if (const int status = DisplayCheck()) return LogReturn(status, kName);
  const double dpi = DisplayDotsPerInch();
  if (dpi <= 0) return LogReturn(kCtlResource, kName);
  char text[64];
  std::snprintf(text, sizeof text, "%f", dpi);
  LogValue(kName, "returns", std::string_view(text), -1);
  return dpi;
}

// Example: 800 pixels across 101600 µm (4 in) give 200, and 480 pixels down 60960 µm (2.4 in) give
// 200, so the mean is 200. A missing mirror or non-positive size gives 0, and the caller reports
// that as kCtlResource.
double CVXPad::DisplayDotsPerInch() const {
  if (!display_) return 0;
  // Physical size in micrometres; pixels per inch, the mean of both axes.
  const PadInfo& p = display_->Info();
  const double widthUm = p.info49[0], heightUm = p.info49[1];
  if (widthUm <= 0 || heightUm <= 0) return 0;
  return (display_->VisibleHeight() / (heightUm / 25400.0) + display_->VisibleWidth() / (widthUm / 25400.0)) / 2;
}

// The display memory width is the first band width, and the memory height bounds the inverted
// start rectangle.
int CVXPad::SegmentBitmap(const commands::BITMAP* image, std::vector<platform::Rect>* rects) {
  LogScope scope(*this, "CVXPad::SegmentBitmap()");
  if (const int status = DisplayCheck()) return scope.Return(status);
  return scope.Return(
      vx::controller::SegmentBitmap(image, display_->MemoryWidth(), display_->MemoryHeight(), rects));
}

int CVXPad::ShownDisplayBuffer() { return display_ ? display_->ShownBuffer() : 0; }

int CVXPad::RecreateHostOnlyTarget() {
  if (!display_ || display_->RecreateHostOnly() != 0) LogReturn(kCtlResource, "CVXPad::RecreateHostOnlyTarget()", "returns", 0);
  return LastResult();
}

// Without a mirror both store-mode calls return kCtlResource.
int CVXPad::SetStoreMode(int store, int mode) {
  if (!display_) return kCtlResource;
  return display_->SetStoreMode(store, mode);
}

int CVXPad::GetStoreMode(int store, int* mode) {
  if (!display_) return kCtlResource;
  return display_->StoreMode(store, mode);
}

}  // namespace vx::controller
