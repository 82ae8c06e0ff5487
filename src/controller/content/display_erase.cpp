// Erasing the display or a rectangle of the current target, on the pad and
// in the mirror.
#include <algorithm>

#include "controller/content/area.h"
#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"

namespace vx::controller {

int AddBlankLayer(CMemoryBitmap& bitmap, const Rect& rect) {
  const int depth = bitmap.Depth();
  sigdata::VXBitmap blank = sigdata::VXBitmap::Create(rect.Width(), rect.Height(), depth, depth == 1 ? 0 : 0xFFFFFF);
  if (blank.Status() != 0) return blank.Status();
  platform::Dib rows = blank.Pixels();
  const BITMAP bm = DescribeDib(rows);
  const int status = bitmap.AddBitmap(rect.left, rect.top, &bm);
  return status < 0 ? status : 0;
}

int CVXPad::DisplayErase() {
  LogScope scope(*this, "CVXPad::DisplayErase()");
  if (const int status = ContentCheck(true)) return scope.Return(status);
  DisplayMirror& m = *display_;
  const int rotation = CurrentRotation();
  const int shownIndex = m.ShownBuffer();
  CBufferBitmap* shown = m.Buffer(shownIndex);
  if (shown == nullptr) return scope.Return(kCtlResource);

  if (shown->IsEmpty() && !shown->Sent() && !m.pointsPending && !shown->IsScrolled() && m.Overlay().IsEmpty() &&
      shown->Rotation() == rotation) {
    shown->Clear();
    return scope.Return(kOk);
  }
  // The hidden one of memories 0 and 1 is made blank and then shown, so the
  // screen never shows a half-erased picture.
  const int hiddenIndex = m.BufferCount() > 1 ? (shownIndex == 0 ? 1 : 0) : shownIndex;
  CBufferBitmap* hidden = m.Buffer(hiddenIndex);
  const Rect area = Intersect(hidden->ChangedArea(), Rect{0, 0, m.MemoryWidth(), m.MemoryHeight()});
  if (!area.IsEmpty()) {
    if (const int status = m.EraseBuffer(hiddenIndex, area, rotation)) return scope.Return(status);
  }
  hidden->Clear(&area);
  hidden->SetSent(false);
  hidden->SetRotation(rotation);
  if (const int status = m.SetBuffers(hiddenIndex, hiddenIndex, 0, 0, nullptr)) return scope.Return(status);
  if (hiddenIndex != shownIndex) {
    // Whatever the formerly shown memory holds is still on the pad: its
    // changed area (the whole memory after Clear) and the sent flag say so,
    // and the next drawing there erases it first.
    shown->Clear();
    shown->SetSent(true);
    shown->SetScrollPoint(Point{});
    shown->SetPadScrollPos(Point{});
  }
  return scope.Return(kOk);
}

int CVXPad::DisplayEraseRect(int x, int y, int width, int height) {
  LogScope scope(*this, "CVXPad::DisplayEraseRect()");
  if (const int status = ContentCheck(true)) return scope.Return(status);
  DisplayMirror& m = *display_;
  if (width < 1) width = m.MemoryWidth() - x;
  if (height < 1) height = m.MemoryHeight() - y;
  const DisplayTargetTable& t = m.Table();

  if (t.hostOnly || t.kind == TargetKind::kStore) {
    // Only the mirror changes; the store reaches the pad when next written.
    CMemoryBitmap* target = t.hostOnly ? static_cast<CMemoryBitmap*>(m.HostOnlyBitmap())
                                       : static_cast<CMemoryBitmap*>(m.Store(t.storeIndex));
    if (target == nullptr) return scope.Return(kCtlResource);
    sigdata::VXBitmap white = sigdata::VXBitmap::Create(width, height, 24, 0xFFFFFF);
    if (white.Status() != 0) return scope.Return(white.Status());
    platform::Dib rows = white.Pixels();
    const BITMAP bm = DescribeDib(rows);
    const int status = target->AddBitmap(x, y, &bm);
    return scope.Return(status < 0 ? status : kOk);
  }

  const Rect wanted{x, y, x + width, y + height};
  Rect rect = wanted;
  if (const int status = m.CropRect(&rect, false)) return scope.Return(status);
  if (rect.IsEmpty()) return scope.Return(kOk);
  const int rotation = CurrentRotation();
  const int n = m.BufferOfTarget(t.drawTarget);
  CBufferBitmap* buffer = m.Buffer(n);
  if (buffer == nullptr) return scope.Return(kCtlInvalidArgument);

  // Blanks `r` of buffer `index` in the mirror after the pad erased it.
  auto blankInMirror = [&](CBufferBitmap& b, const Rect& r) {
    if (b.Rotation() == rotation) return AddBlankLayer(b, r);
    // Content drawn for the other rotation is not kept piecewise.
    b.Clear(&r);
    b.SetBaseStore(-1);
    b.SetChangedArea(r);
    b.SetRotation(rotation);
    return 0;
  };

  // A blank layer would make a memory of unknown content look known.
  if (const int status = m.EraseUnknown(n)) return scope.Return(status);
  if (buffer->Rotation() != rotation) rect.left = rect.top = 0;
  if (const int status = m.EraseBuffer(n, rect, rotation)) return scope.Return(status);
  if (const int status = blankInMirror(*buffer, rect)) return scope.Return(status);

  const SignState state = GetSignState();
  if (t.drawTarget == kTargetForeground && state == SignState::kConfirmed) DeleteSignatureData(true);

  const bool capturing =
      state == SignState::kCapturing || state == SignState::kRetrying || state == SignState::kStopped;
  if (capturing && t.drawTarget == kTargetForeground) {
    // The copy of the screen kept for restoring after the signature must
    // lose the rectangle too.
    Rect visible = wanted;
    if (const int status = m.CropRect(&visible, true)) return scope.Return(status);
    if (!visible.IsEmpty()) {
      int copy = m.ShownBuffer() == 0 ? 1 : 0;
      if (t.secondDisplay) copy = family::Quil(m.Info()) ? 2 : 3;
      if (CBufferBitmap* b = m.Buffer(copy)) {
        if (const int status = m.EraseUnknown(copy)) return scope.Return(status);
        if (b->Rotation() != rotation) visible.left = visible.top = 0;
        if (const int status = m.EraseBuffer(copy, visible, rotation)) return scope.Return(status);
        if (const int status = blankInMirror(*b, visible)) return scope.Return(status);
      }
    }
  }
  return scope.Return(kOk);
}

}  // namespace vx::controller
