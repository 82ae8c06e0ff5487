// Drawing into the current target, choosing memories, erasing.
#include <algorithm>
#include <new>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/display_mirror.h"
#include "controller/display/mirror_steps.h"
#include "controller/display/pad_family.h"

namespace vx::controller {

namespace {

using mirror_steps::Done;
using mirror_steps::ToRECT;
using mirror_steps::kWhite;

Rect Intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool DrawingState(int cs) { return cs == 0 || cs == 1 || cs == 2 || cs == 5 || cs == 6; }
bool DisplaySwitchState(int cs) { return cs == 0 || cs == 5 || cs == 6; }

}  // namespace

// Crops `rect` in place; an empty rectangle is left as it is. During sign states 1 and 2, or when
// `forceVisible` is set, the limit is the visible screen, otherwise the whole current target.
int DisplayMirror::CropRect(Rect* rect, bool forceVisible) const {
  if (rect == nullptr) return kCtlNullPointer;
  if (rect->IsEmpty()) return 0;
  const bool visible = forceVisible || signState == 1 || signState == 2;
  const Rect limit = visible ? Rect{0, 0, VisibleWidth(), VisibleHeight()} : Rect{0, 0, TargetWidth(), TargetHeight()};
  *rect = Intersect(*rect, limit);
  return 0;
}

// Changes only the memory that takes drawing. The shown memory, its scroll position and the
// overlay are passed back unchanged, with (0, 0) when no shown buffer exists, so SetBuffers sends
// only what differs.
int DisplayMirror::SelectDrawBuffer(int buffer) {
  const CBufferBitmap* shown = Buffer(shown_);
  const Point scroll = shown ? shown->ScrollPos() : Point{};
  return SetBuffers(buffer, shown_, scroll.x, scroll.y, &overlay_);
}

int DisplayMirror::SetBuffers(int draw, int shown, int x, int y, const Rect* overlay) {
  LogScope scope(owner_, "CVXPad::SetBuffers()");
  if (!DisplaySwitchState(contentSigningState)) return Done(scope, kCtlContentSigning);
  // Offsets may equal the memory size; only values above it or below zero are refused.
  if (x > MemoryWidth() || y > MemoryHeight() || x < 0 || y < 0) return Done(scope, kCtlInvalidArgument);
  CBufferBitmap* shownBuffer = Buffer(shown);
  if (shownBuffer == nullptr || Buffer(draw) == nullptr) return Done(scope, kCtlInvalidArgument);

  Point offset{x, y};
  // On a turned pad the offset counts from the other corner, clamped at 0. Example: memory height
  // 960, visible height 480 and y 100 give 380; y 600 gives 0.
  if (shownBuffer->Rotation() == 180) {
    offset = Point{std::max(0, MemoryWidth() - VisibleWidth() - x), std::max(0, MemoryHeight() - VisibleHeight() - y)};
  }
  // A null or empty overlay becomes the empty Rect, so it compares equal to a stored "no overlay".
  const Rect wanted = overlay && !overlay->IsEmpty() ? *overlay : Rect{};
  const bool sameOverlay = wanted == overlay_;
  // Nothing differs from what the pad already has, so no command is sent.
  if (draw == draw_ && shown == shown_ && offset == padOffset_ && sameOverlay) return Done(scope, 0);

  // Unchanged coordinates go as kKeepOffset. The overlay goes as kKeepAll when unchanged, null to
  // remove it, or the new rectangle.
  const uint32_t sendX = offset.x == padOffset_.x ? commands::kKeepOffset : static_cast<uint32_t>(offset.x);
  const uint32_t sendY = offset.y == padOffset_.y ? commands::kKeepOffset : static_cast<uint32_t>(offset.y);
  const commands::RECT overlayRect = ToRECT(wanted);
  const commands::RECT* overlayArg = sameOverlay ? commands::kKeepAll : wanted.IsEmpty() ? nullptr : &overlayRect;
  const int status = commands::APISetDisplay(padIndex_, static_cast<uint32_t>(draw), static_cast<uint32_t>(shown),
                                             sendX, sendY, overlayArg);
  // On failure the mirror's draw, shown, overlay and offset fields keep their old values.
  if (status != 0) return Done(scope, status);

  const Point before = shownBuffer->ScrollPos();
  draw_ = draw;
  shown_ = shown;
  overlay_ = wanted;
  // The pad holds one pair of offsets; memories without scroll range ignore it.
  if (shownBuffer->MaxScroll().x > 0 || shownBuffer->MaxScroll().y > 0) padOffset_ = offset;
  // The mirror keeps the unturned position. The callback fires only when the buffer accepted it,
  // it differs from before and a callback is set.
  if (shownBuffer->SetScrollPoint(Point{x, y}) == 0 && !(before == Point{x, y}) && scrollPosChanged) {
    scrollPosChanged(x, y);
  }
  return Done(scope, 0);
}

// Records a scroll the pad itself reported. The buffer's position is set first, so a refused
// position leaves padOffset_ untouched. Unlike SetBuffers, padOffset_ is stored whatever the
// scroll range.
int DisplayMirror::PadScrolled(Point position) {
  CBufferBitmap* shownBuffer = Buffer(shown_);
  if (shownBuffer == nullptr) return kCtlInvalidArgument;
  const Point before = shownBuffer->ScrollPos();
  if (const int status = shownBuffer->SetScrollPoint(position); status != 0) return status;
  Point offset = position;
  if (shownBuffer->Rotation() == 180) {
    offset = Point{std::max(0, MemoryWidth() - VisibleWidth() - position.x),
                   std::max(0, MemoryHeight() - VisibleHeight() - position.y)};
  }
  padOffset_ = offset;
  if (!(before == position) && scrollPosChanged) scrollPosChanged(position.x, position.y);
  return 0;
}

int DisplayMirror::EraseBuffer(int buffer, Rect rect, int rotationDegrees) {
  LogScope scope(owner_, "CVXPad::EraseBuffer()", "begins; nBuffer =", buffer);
  if (buffer < 0 || buffer >= BufferCount()) return Done(scope, kCtlInvalidArgument);
  // Clipped to the memory; a rectangle wholly outside erases nothing and does not change the draw
  // memory.
  rect = Intersect(rect, Rect{0, 0, MemoryWidth(), MemoryHeight()});
  if (rect.IsEmpty()) return Done(scope, 0);
  // The pad erases in the draw memory, so `buffer` must be selected first.
  int status = SelectDrawBuffer(buffer);
  if (status != 0) return Done(scope, status);
  if (rotationDegrees == 180) {
    // Memories 2 and 3, and Morva1 memories during sign states 1 and 2, are mirrored within the
    // visible size. Example: w 800, h 480 and rect {0,0,100,50} give {700,430,800,480}.
    const bool visibleSize = buffer == 2 || buffer == 3 || (family::Morva1(info_) && (signState == 1 || signState == 2));
    const int w = visibleSize ? VisibleWidth() : MemoryWidth();
    const int h = visibleSize ? VisibleHeight() : MemoryHeight();
    rect = mirror_steps::Turned180(rect, w, h);
  }
  const commands::RECT r = ToRECT(rect);
  status = commands::APIEraseDisplay(padIndex_, kWhite, &r);
  return Done(scope, status);
}

// Sends the image to the pad's current draw memory only; the caller records it in the mirror.
int DisplayMirror::DrawInBuffer(int x, int y, const BITMAP* image) {
  LogScope scope(owner_, "CVXPad::DrawInBuffer()");
  if (image == nullptr) return Done(scope, kCtlNullPointer);
  // Turned content is placed within the screen-sized part of memories 2 and 3.
  const bool visibleSize = rotation == 180 && (draw_ == 2 || draw_ == 3);
  const int w = visibleSize ? VisibleWidth() : MemoryWidth();
  const int h = visibleSize ? VisibleHeight() : MemoryHeight();
  // Example: a 100x50 image at (-20, 10) in an 800-wide memory gives inside {0,10,80,60}. The part
  // copied from the image is {20,0,100,50}.
  const Rect wanted{x, y, x + image->bmWidth, y + image->bmHeight};
  const Rect inside = Intersect(wanted, Rect{0, 0, w, h});
  // The pad takes only images inside its memory: the visible part is sent.
  if (inside.IsEmpty()) return Done(scope, 0);
  // Allocation failures while cutting or turning the image are returned as kCtlOutOfMemory.
  try {
    platform::Dib part;
    BITMAP bm = *image;
    if (!(inside == wanted)) {
      CopyBitsPart(*image, Rect{inside.left - x, inside.top - y, inside.right - x, inside.bottom - y}, part);
      bm = DescribeDib(part);
    }
    if (rotation != 180) return Done(scope, commands::APIDrawImage(padIndex_, inside.left, inside.top, &bm));
    // Content is kept as drawn; the pad gets it turned, at the mirrored place.
    platform::Dib turned = Rotated180(bm);
    const BITMAP tb = DescribeDib(turned);
    // Example: with w 800 and inside.right 80, the turned image goes to x 720.
    return Done(scope, commands::APIDrawImage(padIndex_, w - inside.right, h - inside.bottom, &tb));
  } catch (const std::bad_alloc&) {
    return Done(scope, kCtlOutOfMemory);
  }
}

// Starts a fresh page in buffer n, in the mirror and on the pad. It returns 1 when an erase was
// sent, which leaves n selected for drawing. It returns 0 when nothing needed erasing, or the
// erase's nonzero status on failure.
int DisplayMirror::NewPage(int n, int imageBottom) {
  CBufferBitmap& buffer = *buffers_[static_cast<size_t>(n)];
  // Read before Clear, which is handed this same area.
  const Rect area = buffer.ChangedArea();
  // Content the library did not draw may lie anywhere in the memory, also
  // in the part the screen shows only when scrolled.
  const bool unknown = buffer.Sent();
  buffer.Clear(&area);
  Rect erase = Intersect(area, unknown ? Rect{0, 0, MemoryWidth(), MemoryHeight()}
                                       : Rect{0, 0, VisibleWidth(), VisibleHeight()});
  // An image reaching below the screen also gets its rows under the screen erased. Example:
  // visible height 480, image bottom 600 and erase bottom 300 give bottom 600.
  if (!unknown && imageBottom > VisibleHeight() && !erase.IsEmpty()) {
    erase.bottom = std::max(erase.bottom, imageBottom);
  }
  // The Sent mark is cleared here too, although no buffer was selected; callers then select it
  // themselves.
  if (erase.IsEmpty()) {
    buffer.SetSent(false);
    return 0;
  }
  const int status = EraseBuffer(n, erase, rotation);
  if (status != 0) return status;
  buffer.SetSent(false);
  return 1;
}

// Erases only content the library did not draw, and records the current rotation. Passing
// imageBottom 0 keeps the erase from growing.
int DisplayMirror::EraseUnknown(int n) {
  CBufferBitmap* buffer = Buffer(n);
  if (buffer == nullptr) return kCtlInvalidArgument;
  if (!buffer->Sent()) return 0;
  const int status = NewPage(n, 0);
  if (status < 0) return status;
  buffer->SetRotation(rotation);
  return 0;
}

// Mirror-only reset after the pad erased memory n by other means: no command is sent.
void DisplayMirror::MarkErased(int n) {
  CBufferBitmap* buffer = Buffer(n);
  if (buffer == nullptr) return;
  const Rect none{};
  buffer->Clear(&none);
  buffer->SetSent(false);
  buffer->SetRotation(rotation);
}

// Three routes: the host-only bitmap, a store (mirror only), or a display buffer, which is drawn
// on the pad first and then in the mirror.
int DisplayMirror::DrawInCurrentTarget(int x, int y, const BITMAP* image) {
  LogScope scope(owner_, "CVXPad::DrawInCurrentTarget()");
  if (!DrawingState(contentSigningState)) return Done(scope, kCtlContentSigning);
  if (image == nullptr) return Done(scope, kCtlNullPointer);
  // An image wholly outside the target is accepted and ignored. Example: x -100 with width 100
  // ends at 0, so it is skipped.
  if (x >= TargetWidth() || y >= TargetHeight() || x + image->bmWidth <= 0 || y + image->bmHeight <= 0) {
    return Done(scope, 0);
  }
  if (table_.hostOnly) return Done(scope, hostOnly_ ? hostOnly_->AddBitmap(x, y, image) : kCtlResource);
  if (table_.kind == TargetKind::kStore) {
    CStoreBitmap* store = Store(table_.storeIndex);
    return Done(scope, store ? store->AddBitmap(x, y, image) : kCtlInvalidArgument);
  }

  const int n = BufferOfTarget(table_.drawTarget);
  CBufferBitmap* buffer = Buffer(n);
  if (buffer == nullptr) return Done(scope, kCtlInvalidArgument);
  int status = 0;
  bool erased = false;
  // A new page is started when the buffer was drawn for the other rotation, holds foreign content,
  // or has no changed area recorded.
  if (buffer->Rotation() != rotation || buffer->Sent() || buffer->ChangedArea().IsEmpty()) {
    // What the pad may still show there belongs to content drawn otherwise.
    status = NewPage(n, y + image->bmHeight);
    if (status < 0) return Done(scope, status);
    erased = status == 1;
  }
  // After an erase, NewPage's EraseBuffer has already selected n.
  if (!erased) {
    status = SelectDrawBuffer(n);
    if (status != 0) return Done(scope, status);
  }
  status = DrawInBuffer(x, y, image);
  if (status != 0) return Done(scope, status);
  // The mirror takes the layer only after the pad drew it, so a pad failure leaves the mirror as
  // it was.
  status = buffer->AddBitmap(x, y, image);
  if (status < 0) return Done(scope, status);
  buffer->SetRotation(rotation);

  // Drawing to the foreground restates the buffer pair with this buffer's scroll position.
  // SetBuffers sends nothing when no value differs.
  if (table_.drawTarget == kTargetForeground) {
    const Point scroll = buffer->ScrollPos();
    status = SetBuffers(n, shown_, scroll.x, scroll.y, &overlay_);
  }
  return Done(scope, status);
}

int DisplayMirror::ToggleScrolling() {
  // Only Trell pads for which Fw(info_, 1, 4) is false need this, and only while memory 2 takes
  // drawing under an overlay.
  if (!family::Trell(info_) || family::Fw(info_, 1, 4)) return 0;
  if (BufferOfTarget(table_.drawTarget) != 2 || overlay_.IsEmpty()) return 0;
  LogScope scope(owner_, "CVXPad::ToggleScrolling()");
  const CBufferBitmap* shown = Buffer(shown_);
  const Point p = shown ? shown->ScrollPos() : Point{};
  // Moving the screen by one pixel and back makes this firmware redraw.
  int status = SetBuffers(draw_, shown_, p.x, p.y == 0 ? 1 : p.y - 1, &overlay_);
  if (status == 0) status = SetBuffers(draw_, shown_, p.x, p.y, &overlay_);
  return Done(scope, status);
}

}  // namespace vx::controller
