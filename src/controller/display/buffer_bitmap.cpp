/*
 * Extends the layered memory mirror with what a pad display memory needs: the store the first
 * layer came from, the area an erase must cover, the scroll last sent to the pad, and the sent
 * flag. Adding a layer grows the changed area and clears the sent flag. Clear resets the changed
 * area. Copying from another buffer bitmap keeps the base store's layer first and shares the rest.
 */
#include "controller/display/buffer_bitmap.h"

#include <algorithm>

#include "controller/status.h"

namespace vx::controller {

namespace {

// An empty rectangle adds nothing, so a cleared changed area grows from the first layer's bounds
// alone.
Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

CBufferBitmap::~CBufferBitmap() = default;

// Returning 1 makes AddBitmap's loop step past layer 0 unchanged, so new layers are appended over
// the base picture instead of cutting it.
int CBufferBitmap::SubtractArea(const Rect& area, int n) {
  // The base store's picture stays whole: the pad copies it as one piece.
  if (n == 0 && baseStore_ != -1 && ValidLayer(0)) return 1;
  return CMemoryBitmap::SubtractArea(area, n);
}

bool CBufferBitmap::SameContentAs(const CBufferBitmap& other) const {
  return baseStore_ == other.baseStore_ && changed_ == other.changed_ && SameLayers(other);
}

int CBufferBitmap::CopyContent(const CMemoryBitmap& other) {
  const auto* source = dynamic_cast<const CBufferBitmap*>(&other);
  if (source == nullptr) return CMemoryBitmap::CopyContent(other);
  // On equal content nothing is copied, not even the pad scroll position.
  if (source == this || SameContentAs(*source)) return 0;

  Clear();
  int first = 0;
  if (source->baseStore_ != -1) {
    if (source->LayerCount() == 0) return kCtlNullPointer;
    const LayerRef& base = source->Layer(0);
    // Lands the store's picture at the origin, as the pad copies stores.
    const int status = AddBitmap(-base->x, -base->y, &base->bm);
    if (status < 0) return status;
    baseStore_ = source->baseStore_;
    changed_ = Rect{0, 0, base->bm.bmWidth, base->bm.bmHeight};
  }
  // The base layer re-added above is skipped. A failing layer is recorded, the rest are still
  // shared, and the first failure is returned.
  for (int n = source->baseStore_ != -1 ? 1 : 0; n < source->LayerCount(); ++n) {
    const int status = AddShared(source->Layer(n));
    if (status < 0 && first == 0) first = status;
  }
  padScroll_ = source->padScroll_;
  return first;
}

void CBufferBitmap::Clear(const Rect* base) {
  CMemoryBitmap::Clear(base);
  baseStore_ = -1;
  changed_ = base ? *base : Rect{0, 0, Width(kWhole), Height(kWhole)};
}

int CBufferBitmap::AddBitmap(int x, int y, const BITMAP* image) {
  if (image == nullptr) return kCtlNullPointer;
  return CMemoryBitmap::AddBitmap(x, y, image);
}

void CBufferBitmap::LayerAdded(const Rect& bounds) {
  changed_ = Union(changed_, bounds);
  sent_ = false;
}

bool CBufferBitmap::IsEmpty() const { return baseStore_ == -1 && CMemoryBitmap::IsEmpty(); }

int CBufferBitmap::SetScrollPos(int x, int y) {
  if (x > MaxScroll().x || y > MaxScroll().y) return kCtlInvalidArgument;
  scroll_ = Point{x, y};
  // The position set here is also taken as the pad's, so PadScrollPos follows it.
  padScroll_ = scroll_;
  modified_ = true;
  return 0;
}

int CBufferBitmap::SetScrollPoint(Point p) {
  const int status = CMemoryBitmap::SetScrollPoint(p);
  // Only an accepted position is recorded as the pad's.
  if (status == 0) padScroll_ = p;
  return status;
}

}  // namespace vx::controller
