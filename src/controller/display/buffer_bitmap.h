#pragma once
// CBufferBitmap: the mirror of one pad display memory. Besides the layers it
// remembers which store its first layer came from, which area may hold
// content on the pad (what an erase must cover), and the scroll offsets last
// sent to the pad for it.
//
// The sent flag says that the pad's memory holds content the layers do not
// describe: whatever it held at power-on, or the page left behind when an
// erase swapped the memories. Such a memory is erased (its changed area)
// before it is drawn into or shown.
#include "controller/display/memory_bitmap.h"

namespace vx::controller {

class CBufferBitmap : public CMemoryBitmap {
 public:
  ~CBufferBitmap() override;

  int SubtractArea(const Rect& area, int n) override;
  int CopyContent(const CMemoryBitmap& other) override;
  // Clears; the changed area becomes `base`, or the whole bitmap.
  void Clear(const Rect* base = nullptr) override;
  int AddBitmap(int x, int y, const BITMAP* image) override;
  bool IsEmpty() const override;
  int SetScrollPos(int x, int y) override;
  int SetScrollPoint(Point p) override;

  int BaseStore() const { return baseStore_; }
  void SetBaseStore(int store) { baseStore_ = store; }
  const Rect& ChangedArea() const { return changed_; }
  void SetChangedArea(const Rect& r) { changed_ = r; }
  Point PadScrollPos() const { return padScroll_; }
  void SetPadScrollPos(Point p) { padScroll_ = p; }
  bool Sent() const { return sent_; }
  void SetSent(bool sent) { sent_ = sent; }
  // Same base store, same changed area and the very same layers.
  bool SameContentAs(const CBufferBitmap& other) const;

 protected:
  void LayerAdded(const Rect& bounds) override;

 private:
  int baseStore_ = -1;
  Rect changed_{};
  Point padScroll_;
  bool sent_ = false;
};

}  // namespace vx::controller
