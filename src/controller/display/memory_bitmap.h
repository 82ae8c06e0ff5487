#pragma once
// CMemoryBitmap: the host-side mirror of one pad display memory or image
// store, kept as a list of layers (the images drawn into it, oldest first).
// A new layer cuts the parts it covers out of the older ones, so the list
// never holds hidden pixels; the composed picture is only made when asked
// for, and only the layers added since are drawn into it then.
//
// Layer numbers count from 0; -1 stands for the whole bitmap.
#include <cstdint>
#include <vector>

#include "controller/display/bm_desc.h"
#include "platform/bitmap_handle.h"
#include "sigdata/vx_bitmap.h"

namespace vx::controller {

struct Point {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const Point&, const Point&) = default;
};

class CMemoryBitmap {
 public:
  static constexpr int kWhole = -1;

  CMemoryBitmap() = default;
  virtual ~CMemoryBitmap();
  CMemoryBitmap(const CMemoryBitmap&) = delete;
  CMemoryBitmap& operator=(const CMemoryBitmap&) = delete;

  // Size, visible part and colour depth of the model (1 bpp for Varen and
  // Quil, 24 bpp for the colour models); kCtlInvalidArgument for an unknown
  // model number.
  int Init(int width, int height, int visibleWidth, int visibleHeight, uint32_t modelNumber);

  // Cuts `area` out of layer n: the uncovered parts (at most four) replace
  // it at its place in the list. Returns how many layers now stand there.
  virtual int SubtractArea(const Rect& area, int n);
  // Draws layer n into the composed image at (x, y).
  virtual int DrawLayer(int x, int y, int n);
  // Makes the composed image (blank) when there is none.
  virtual int MakeComposedImage();
  // Takes the content of `other` (shares its layers).
  virtual int CopyContent(const CMemoryBitmap& other);
  // Drops all layers. `base` is used by display buffers only.
  virtual void Clear(const Rect* base = nullptr);
  // Adds a copy of `image` as the newest layer at (x, y).
  virtual int AddBitmap(int x, int y, const BITMAP* image);
  virtual int RemoveLayer(int n);
  virtual bool TestAndClearModified();
  virtual bool IsEmpty() const;
  virtual int LayerCount() const;
  // Draws every layer into `target` at (x + dx, y + dy), scaled.
  virtual int DrawLayersInto(sigdata::VXBitmap& target, int dx, int dy, double scale);
  // Layer n's image, or for kWhole the composed image; null for a bad n.
  virtual const BITMAP* GetImage(int n);
  virtual const BITMAP* GetImageAgain(int n);
  virtual platform::UniqueBitmapHandle GetHBitmap(int n);
  virtual void* GetBits(int n);
  // Geometry of layer n (kWhole: the bitmap); kCtlInvalidArgument for a bad n.
  virtual int BitsPerPixel(int n) const;
  virtual int X(int n) const;
  virtual int Y(int n) const;
  virtual int Right(int n) const;
  virtual int Bottom(int n) const;
  virtual int Width(int n) const;
  virtual int Height(int n) const;
  virtual int RowLength(int n) const;
  virtual int SetScrollPos(int x, int y);
  virtual int SetScrollPoint(Point p);
  virtual Point ScrollPos() const;
  virtual bool IsScrolled() const;
  virtual void SetRotation(int degrees);
  virtual int Rotation() const;

  // Not operations of their own: what the controller reads.
  int VisibleWidth() const { return visibleWidth_; }
  int VisibleHeight() const { return visibleHeight_; }
  int Depth() const { return depth_; }
  Point MaxScroll() const { return maxScroll_; }
  const LayerRef& Layer(int n) const { return layers_[static_cast<size_t>(n)]; }
  // True when both hold the very same layers.
  bool SameLayers(const CMemoryBitmap& other) const { return layers_ == other.layers_; }
  // The composed image with every layer drawn (null when it cannot be made).
  const sigdata::VXBitmap* Composed();

 protected:
  // Appends a layer that is already inside the bitmap (no occlusion).
  void AppendLayer(LayerRef layer);
  // Takes another bitmap's layer: shared when it fits, else as a copy cut
  // to this bitmap (AddBitmap). For content copies into a cleared bitmap,
  // whose incoming layers never overlap one another.
  int AddShared(const LayerRef& layer);
  // Called after a layer (its rectangle given) became the newest.
  virtual void LayerAdded(const Rect& bounds);
  void DropComposed();
  bool ValidLayer(int n) const { return n >= 0 && n < LayerCount(); }

  std::vector<LayerRef> layers_;
  sigdata::VXBitmap composed_;
  bool haveComposed_ = false;
  BITMAP composedDesc_{};
  int drawnLayers_ = 0;
  int width_ = 0;
  int height_ = 0;
  int visibleWidth_ = 0;
  int visibleHeight_ = 0;
  int depth_ = 24;
  int rowLength_ = 0;
  Point scroll_;
  Point maxScroll_;
  bool modified_ = true;
  int rotation_ = 0;
};

// Colour depth of a model's display (1 or 24), 0 for an unknown model.
int DisplayDepthOfModel(uint32_t modelNumber);

// Draws one layer into `target` at (x, y) and scale as the pad would show
// it: 16-bpp layers are RGB565, 32-bpp layers are opaque (the pad ignores
// the fourth byte), and onto a monochrome target only pure black sets ink.
int DrawLayerPixels(sigdata::VXBitmap& target, int x, int y, const BMDESC& layer, double scale);

}  // namespace vx::controller
