// Copying one display buffer into another, on the pad and in the mirror.
#include <algorithm>

#include "commands/display/display_commands.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/display_mirror.h"
#include "controller/display/mirror_steps.h"
#include "controller/display/pad_family.h"

namespace vx::controller {

namespace {

using mirror_steps::Done;
using mirror_steps::kWhite;

}  // namespace

// Logical copy numbers: 0 the shown buffer, 1 the hidden one of 0 and 1,
// 2 the overlay buffer, 3 the buffer that keeps the screen during a
// signature (the hidden one where there is none).
int DisplayMirror::ResolveCopyBuffer(int logical) const {
  // Any logical number other than 0 to 3 stays invalid.
  int buffer = kCtlInvalidArgument;
  switch (logical) {
    case 0: buffer = BufferOfTarget(kTargetForeground); break;
    case 1: buffer = BufferOfTarget(kTargetBackground); break;
    // The overlay copy exists only when the target table has an overlay buffer.
    case 2: buffer = table_.overlayBuffer ? 2 : kCtlInvalidArgument; break;
    case 3:
      if (!table_.secondDisplay) {
        buffer = BufferOfTarget(kTargetBackground);
      } else {
        // On Quil the keeping buffer is memory 2, on other models with a second display it is
        // memory 3.
        buffer = family::Quil(info_) ? 2 : 3;
      }
      break;
    default: break;
  }
  // Memories at or beyond displays_ are refused, so a model with fewer memories rejects the higher
  // numbers.
  return buffer >= 0 && buffer < displays_ ? buffer : kCtlInvalidArgument;
}

Point DisplayMirror::KeepingOrigin(const CBufferBitmap& source) {
  // The pad is asked for its scroll position only when the pen may have moved it. If the request
  // fails, the mirror's position is used.
  if (!owner_.PenMayHaveScrolled()) return source.ScrollPos();
  commands::RECT position{};
  int32_t unused = 0;
  if (commands::APIAdvancedButton(padIndex_, commands::kButtonScrollPos, 0, &position, &unused) != 0) {
    return source.ScrollPos();
  }
  Point origin{position.left, position.top};
  // The reported position is turned like the offsets in SetBuffers, and clamped at 0.
  if (source.Rotation() == 180) {
    origin = Point{std::max(0, MemoryWidth() - VisibleWidth() - origin.x),
                   std::max(0, MemoryHeight() - VisibleHeight() - origin.y)};
  }
  const Point max = source.MaxScroll();
  // A position outside the source's scroll range falls back to the mirror's own.
  return origin.x <= max.x && origin.y <= max.y ? origin : source.ScrollPos();
}

int DisplayMirror::CopyOnPad(int source, int target, int logicalTarget, Point origin) {
  CBufferBitmap& src = *buffers_[static_cast<size_t>(source)];
  CBufferBitmap& dst = *buffers_[static_cast<size_t>(target)];
  const bool toScreenSized = logicalTarget == 2 || logicalTarget == 3;
  const Point scroll = origin;

  // An empty source needs no copy: the target is erased and its mirror cleared.
  if (src.IsEmpty()) {
    int status = SelectDrawBuffer(target);
    if (status == 0) status = commands::APIEraseDisplay(padIndex_, kWhite, nullptr);
    if (status == 0) dst.Clear();
    return status;
  }

  // The pad copies itself except on Morva1, and on Varen while points are pending.
  const bool padCopies = !family::Morva1(info_) && !(family::Varen(info_) && pointsPending);
  if (padCopies) {
    // The screen-sized buffers take what the screen shows of the source.
    commands::RECT area{0, 0, MemoryWidth(), MemoryHeight()};
    if (toScreenSized) {
      // Example: scroll (0, 240) and a visible 800x480 give {0,240,800,720}.
      area = commands::RECT{scroll.x, scroll.y, scroll.x + VisibleWidth(), scroll.y + VisibleHeight()};
      // The overlay of a turned source takes the memory's last screen. Example: memory 800x960
      // with visible 800x480 gives {0,480,800,960}.
      if (logicalTarget == 2 && src.Rotation() == 180) {
        area = commands::RECT{MemoryWidth() - VisibleWidth(), MemoryHeight() - VisibleHeight(), MemoryWidth(),
                              MemoryHeight()};
      }
    }
    return commands::APICopyDisplay(padIndex_, static_cast<uint32_t>(target), static_cast<uint32_t>(source), 0, 0,
                                    &area);
  }

  // Pads that cannot copy get the source's content drawn again.
  int status = SelectDrawBuffer(target);
  if (status != 0) return status;
  int firstLayer = 0;
  // With a base store, layer 0 is drawn from that store and the layer loop starts at 1.
  if (src.BaseStore() != -1) {
    status = DrawFromStoreInBuffer(src.BaseStore(), 0, nullptr);
    firstLayer = 1;
  } else {
    status = commands::APIEraseDisplay(padIndex_, kWhite, nullptr);
  }
  if (status != 0) return status;
  const Rect window = toScreenSized ? Rect{0, 0, VisibleWidth(), VisibleHeight()} : Rect{0, 0, MemoryWidth(), MemoryHeight()};
  // Only the keeping target (3) is shifted by the scroll position. Layers wholly outside the
  // window are skipped, and DrawInBuffer crops the rest.
  const Point shift = logicalTarget == 3 ? scroll : Point{};
  for (int n = firstLayer; n < src.LayerCount(); ++n) {
    const LayerRef& layer = src.Layer(n);
    const Rect at{layer->x - shift.x, layer->y - shift.y, layer->x - shift.x + layer->bm.bmWidth,
                  layer->y - shift.y + layer->bm.bmHeight};
    if (!at.Intersects(window)) continue;
    status = DrawInBuffer(at.left, at.top, &layer->bm);
    if (status != 0) return status;
  }
  return 0;
}

int DisplayMirror::CopyBetweenBuffers(int source, int target) {
  LogScope scope(owner_, "CVXPad::CopyBetweenBuffers()", "begins; nSource =", source);
  // Copies are allowed only in content-signing states 0, 5 and 6.
  if (contentSigningState != 0 && contentSigningState != 5 && contentSigningState != 6) {
    return Done(scope, kCtlContentSigning);
  }
  // Accepted pairs: source 0 or 1 into 1, into 2 when an overlay buffer exists, or source 0 into
  // 3. Source 1 into 1 resolves to one memory and returns 0 below.
  const bool validPair = (source == 0 || source == 1) &&
                         (target == 1 || (target == 2 && table_.overlayBuffer) || (target == 3 && source == 0));
  if (!validPair) return Done(scope, kCtlInvalidArgument);
  const int from = ResolveCopyBuffer(source);
  if (from < 0) {
    owner_.LogReturn(from, scope.Name(), "nSource is invalid, error =", 0);
    return Done(scope, from);
  }
  const int to = ResolveCopyBuffer(target);
  if (to < 0) {
    owner_.LogReturn(to, scope.Name(), "nTarget is invalid, error =", 0);
    return Done(scope, to);
  }
  CBufferBitmap& src = *buffers_[static_cast<size_t>(from)];
  CBufferBitmap& dst = *buffers_[static_cast<size_t>(to)];
  // A target holding content the library did not draw is never "the same".
  if (from == to || (dst.SameContentAs(src) && !dst.Sent())) return Done(scope, 0);

  // The keeping buffer takes what the screen shows now.
  const Point origin = target == 3 ? KeepingOrigin(src) : src.ScrollPos();
  // The mirror is updated only after the pad's copy succeeded.
  int status = CopyOnPad(from, to, target, origin);
  if (status != 0) return Done(scope, status);

  // Screen-sized targets keep only the layers meeting the screen window, moved so the window
  // starts at (0, 0). Example: origin (0, 240) puts a layer at y 300 to y 60. Failed adds are
  // logged, not returned.
  if (target == 2 || target == 3) {
    const Point scroll = origin;
    const Rect window{scroll.x, scroll.y, scroll.x + VisibleWidth(), scroll.y + VisibleHeight()};
    const Rect screen{0, 0, VisibleWidth(), VisibleHeight()};
    dst.Clear(&screen);
    for (int n = 0; n < src.LayerCount(); ++n) {
      const LayerRef& layer = src.Layer(n);
      if (!layer->Bounds().Intersects(window)) continue;
      const int added = dst.AddBitmap(layer->x - scroll.x, layer->y - scroll.y, &layer->bm);
      if (added < 0) owner_.LogReturn(added, scope.Name(), "CBufferBitmap::AddBitmap() returned", 0);
    }
    // The whole screen counts as changed, so the next drawing there starts a new page.
    dst.SetChangedArea(screen);
  } else {
    // Other targets share the source's layers. The scroll position is taken over only when it lies
    // within the target's range.
    const int copied = dst.CopyContent(src);
    if (copied < 0) owner_.LogReturn(copied, scope.Name(), "CBufferBitmap::CopyContent() returned", 0);
    const Point p = src.ScrollPos();
    if (p.x <= dst.MaxScroll().x && p.y <= dst.MaxScroll().y) dst.SetScrollPoint(p);
  }
  // The pad copied or erased the target: it holds what the mirror says.
  dst.SetSent(false);
  // The target now holds content drawn for the source's rotation. ToggleScrolling's status becomes
  // the result.
  dst.SetRotation(src.Rotation());
  return Done(scope, ToggleScrolling());
}

}  // namespace vx::controller
