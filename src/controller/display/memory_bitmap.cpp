/*
 * Mirrors a pad display memory or store as an ordered list of layers, each an image copy or a
 * shared copy at a position; later layers lie over earlier ones. AddBitmap clips an image to the
 * bitmap, cuts away the parts of existing layers it covers, and appends it. The composed image is
 * built lazily: Composed paints only the layers not yet painted onto a white page. Appending
 * therefore keeps it, while removing a layer discards it. Layer pixels are first turned into the
 * pad's look, 24 bpp or pad-sense monochrome.
 */
#include "controller/display/memory_bitmap.h"

#include <algorithm>
#include <new>

#include "controller/status.h"

namespace vx::controller {

using platform::Dib;
using sigdata::VXBitmap;

// Bits per pixel by model number: 1 or 24, or 0 for a model outside the list, which Init refuses.
int DisplayDepthOfModel(uint32_t modelNumber) {
  switch (modelNumber) {
    case 1: case 2: case 5: case 6:
      return 1;
    case 11: case 12: case 15: case 16: case 21: case 22: case 23: case 31: case 32: case 33:
      return 24;
    default:
      return 0;
  }
}

namespace {

// The layer's pixels in a form VXBitmap::Draw puts on `targetDepth` as the
// pad shows them.
Dib PadView(const BMDESC& layer, int targetDepth) {
  const Dib& src = layer.pixels;
  Dib out;
  // 16 and 32 bpp layers are widened to 24 bpp; other depths are drawn as they are.
  if (src.bpp == 16 || src.bpp == 32) {
    out = Dib::Make(src.width, src.height, 24);
    for (int y = 0; y < src.height; ++y) {
      const uint8_t* s = src.Row(y);
      uint8_t* d = out.Row(y);
      for (int x = 0; x < src.width; ++x, d += 3) {
        if (src.bpp == 32) {
          // DIB bytes run blue, green, red; the fourth byte of a 32 bpp pixel is dropped.
          d[0] = s[4 * x];
          d[1] = s[4 * x + 1];
          d[2] = s[4 * x + 2];
        } else {
          const unsigned p = s[2 * x] | (s[2 * x + 1] << 8);
          const unsigned b = p & 0x1F, g = (p >> 5) & 0x3F, r = p >> 11;
          // Each field is widened by repeating its top bits. Blue 31 gives (31<<3)|(31>>2) = 255,
          // 0 stays 0, and green 63 gives 252|3 = 255, so full scale stays full.
          d[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
          d[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
          d[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
        }
      }
    }
  } else {
    out = src;
  }
  if (targetDepth == 1 && out.bpp != 1) {
    // A monochrome pad shows ink only for black; the mirror keeps the pad's
    // bit sense (a set bit is black).
    Dib mono = Dib::Make(out.width, out.height, 1);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const platform::Bgra p = platform::ReadPixel(out.Row(y), x, out.bpp);
        // Only pure black sets a bit, and any other colour shows as blank. Bits are packed from
        // the high bit: x = 10 sets 0x20 in byte 1.
        if ((p.r | p.g | p.b) == 0) mono.Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    return mono;
  }
  return out;
}

}  // namespace

int DrawLayerPixels(VXBitmap& target, int x, int y, const BMDESC& layer, double scale) {
  // A layer whose copy failed is not drawn; its stored status is returned instead.
  if (layer.status != 0) return layer.status;
  try {
    const VXBitmap source = VXBitmap::Adopt(PadView(layer, target.BitsPerPixel()));
    return target.Draw(x, y, &source, scale, 0);
  } catch (const std::bad_alloc&) {
    return kCtlOutOfMemory;
  }
}

CMemoryBitmap::~CMemoryBitmap() = default;

int CMemoryBitmap::Init(int width, int height, int visibleWidth, int visibleHeight, uint32_t modelNumber) {
  const int depth = DisplayDepthOfModel(modelNumber);
  if (depth == 0) return kCtlInvalidArgument;
  width_ = width;
  height_ = height;
  visibleWidth_ = visibleWidth;
  visibleHeight_ = visibleHeight;
  depth_ = depth;
  // Rows are padded to 4 bytes. At 24 bpp and width 100, (2400 + 31) >> 3 = 303, rounded down to
  // 300. At 1 bpp and width 641 the result is 84.
  rowLength_ = ((depth * width + 31) >> 3) & ~3;
  // The scroll range is how far the memory exceeds the visible area: 800 wide with 640 visible
  // gives 160, and 0 when it does not exceed it.
  maxScroll_ = Point{visibleWidth < width ? width - visibleWidth : 0, visibleHeight < height ? height - visibleHeight : 0};
  scroll_ = Point{};
  modified_ = true;
  return 0;
}

void CMemoryBitmap::DropComposed() {
  composed_ = VXBitmap();
  haveComposed_ = false;
  composedDesc_ = BITMAP{};
  // Zeroing the drawn count makes the next Composed paint every layer again.
  drawnLayers_ = 0;
}

// Returns how many layers now stand at position n in place of layer n: 1 when untouched, 0 when
// wholly covered, otherwise the number of pieces.
int CMemoryBitmap::SubtractArea(const Rect& area, int n) {
  if (!ValidLayer(n)) return kCtlInvalidArgument;
  const LayerRef old = layers_[static_cast<size_t>(n)];
  const Rect l = old->Bounds();
  if (!l.Intersects(area)) return 1;

  std::vector<Rect> pieces;
  // The cut leaves up to four pieces: full-width bands above and below the area, and left and
  // right parts limited to the overlap rows. Layer (0,0,100,100) cut by (20,30,60,50) leaves
  // (0,0,100,30), (0,30,20,50), (60,30,100,50) and (0,50,100,100), so 4 is returned.
  if (area.top > l.top) pieces.push_back(Rect{l.left, l.top, l.right, area.top});
  const int midTop = std::max(l.top, area.top), midBottom = std::min(l.bottom, area.bottom);
  if (area.left > l.left) pieces.push_back(Rect{l.left, midTop, area.left, midBottom});
  if (area.right < l.right) pieces.push_back(Rect{area.right, midTop, l.right, midBottom});
  if (area.bottom < l.bottom) pieces.push_back(Rect{l.left, area.bottom, l.right, l.bottom});

  if (pieces.empty()) {
    RemoveLayer(n);
    return 0;
  }
  // A single piece equal to the whole layer means nothing was cut.
  if (pieces.size() == 1 && pieces[0] == l) return 1;

  std::vector<LayerRef> made;
  made.reserve(pieces.size());
  for (const Rect& p : pieces) {
    const Rect part{p.left - l.left, p.top - l.top, p.right - l.left, p.bottom - l.top};
    LayerRef piece = BMDESC::Make(p.left, p.top, old->bm, &part);
    // A failed copy returns before layer n is removed, so the list stays as it was.
    if (piece->status != 0) return piece->status;
    made.push_back(std::move(piece));
  }
  // Replacing a layer changes pixels already painted, so RemoveLayer drops the composed image.
  RemoveLayer(n);
  layers_.insert(layers_.begin() + n, made.begin(), made.end());
  return static_cast<int>(made.size());
}

int CMemoryBitmap::DrawLayer(int x, int y, int n) {
  if (!ValidLayer(n)) return kCtlInvalidArgument;
  if (!haveComposed_) return kCtlResource;
  const int status = DrawLayerPixels(composed_, x, y, *layers_[static_cast<size_t>(n)], 1.0);
  // The count advances only on success, which is what moves Composed's loop forward.
  if (status == 0) ++drawnLayers_;
  return status;
}

int CMemoryBitmap::MakeComposedImage() {
  if (haveComposed_) return 0;
  // Blank is white on the pad: 0 bits in the pad's monochrome sense.
  VXBitmap blank = VXBitmap::Create(width_, height_, depth_, depth_ == 1 ? 0 : 0xFFFFFF);
  if (blank.Status() != 0) return kCtlOutOfMemory;
  composed_ = std::move(blank);
  haveComposed_ = true;
  drawnLayers_ = 0;
  composedDesc_ = BITMAP{};
  composedDesc_.bmWidth = width_;
  composedDesc_.bmHeight = height_;
  composedDesc_.bmWidthBytes = rowLength_;
  composedDesc_.bmPlanes = 1;
  composedDesc_.bmBitsPixel = static_cast<uint16_t>(depth_);
  // The description points into composed_'s rows, so it holds only until the composed image is
  // dropped or replaced.
  composedDesc_.bmBits = composed_.Row(0);
  return 0;
}

int CMemoryBitmap::CopyContent(const CMemoryBitmap& other) {
  if (&other == this || SameLayers(other)) return 0;
  Clear();
  int first = 0;
  for (const LayerRef& layer : other.layers_) {
    const int status = AddShared(layer);
    if (status < 0 && first == 0) first = status;
  }
  return first;
}

int CMemoryBitmap::AddShared(const LayerRef& layer) {
  if (layer->status != 0) return layer->status;
  const Rect b = layer->Bounds();
  // A layer that does not fit wholly is clipped and copied through AddBitmap. One that fits is
  // shared without copying pixels and without cutting the layers already present.
  if (b.left < 0 || b.top < 0 || b.right > width_ || b.bottom > height_) {
    return AddBitmap(layer->x, layer->y, &layer->bm);
  }
  modified_ = true;
  AppendLayer(layer);
  LayerAdded(b);
  return 0;
}

void CMemoryBitmap::LayerAdded(const Rect&) {}

void CMemoryBitmap::Clear(const Rect*) {
  DropComposed();
  layers_.clear();
  modified_ = true;
}

int CMemoryBitmap::AddBitmap(int x, int y, const BITMAP* image) {
  // A null image adds nothing and is not an error in this class.
  if (image == nullptr) return 0;
  const Rect whole{0, 0, width_, height_};
  const Rect wanted{x, y, x + image->bmWidth, y + image->bmHeight};
  const Rect visible{std::max(wanted.left, 0), std::max(wanted.top, 0), std::min(wanted.right, whole.right),
                     std::min(wanted.bottom, whole.bottom)};
  // An image wholly outside the bitmap leaves every layer untouched.
  if (visible.IsEmpty()) return 0;

  for (int n = 0; n < LayerCount();) {
    const int standing = SubtractArea(visible, n);
    if (standing < 0) return standing;
    // Stepping by the returned count skips the pieces that replaced layer n, which all lie outside
    // the new image.
    n += standing;
  }
  modified_ = true;

  LayerRef layer;
  if (visible == wanted) {
    layer = BMDESC::Make(x, y, *image);
  } else {
    // Clipping example: a 100x50 image at (-20, 10) on a 640-wide bitmap gives visible
    // (0,10,80,60) and part (20,0,100,50) of the image, with the layer placed at (0,10).
    const Rect part{visible.left - x, visible.top - y, visible.right - x, visible.bottom - y};
    layer = BMDESC::Make(visible.left, visible.top, *image, &part);
  }
  if (layer->status != 0) return layer->status;
  const Rect bounds = layer->Bounds();
  // Appending keeps any composed image; Composed paints the new layer over it on the next call.
  AppendLayer(std::move(layer));
  LayerAdded(bounds);
  return 0;
}

void CMemoryBitmap::AppendLayer(LayerRef layer) { layers_.push_back(std::move(layer)); }

int CMemoryBitmap::RemoveLayer(int n) {
  if (!ValidLayer(n)) return kCtlInvalidArgument;
  layers_.erase(layers_.begin() + n);
  DropComposed();
  modified_ = true;
  return 0;
}

bool CMemoryBitmap::TestAndClearModified() {
  // Each change is reported once: a second call returns false until something changes again.
  const bool was = modified_;
  modified_ = false;
  return was;
}

bool CMemoryBitmap::IsEmpty() const { return layers_.empty(); }

int CMemoryBitmap::LayerCount() const { return static_cast<int>(layers_.size()); }

int CMemoryBitmap::DrawLayersInto(VXBitmap& target, int dx, int dy, double scale) {
  int first = 0;
  for (const LayerRef& layer : layers_) {
    // A failing layer does not stop the others; the first failure is returned.
    const int status = DrawLayerPixels(target, layer->x + dx, layer->y + dy, *layer, scale);
    if (status != 0 && first == 0) first = status;
  }
  return first;
}

const VXBitmap* CMemoryBitmap::Composed() {
  if (MakeComposedImage() != 0) return nullptr;
  // Layers are painted in list order starting at drawnLayers_, so later layers cover earlier ones.
  while (drawnLayers_ < LayerCount()) {
    const LayerRef& layer = layers_[static_cast<size_t>(drawnLayers_)];
    if (DrawLayer(layer->x, layer->y, drawnLayers_) != 0) return nullptr;
  }
  return &composed_;
}

const BITMAP* CMemoryBitmap::GetImage(int n) {
  // The whole bitmap's description is returned only once every layer has been painted into it.
  if (n == kWhole) return Composed() ? &composedDesc_ : nullptr;
  if (!ValidLayer(n)) return nullptr;
  return &layers_[static_cast<size_t>(n)]->bm;
}

const BITMAP* CMemoryBitmap::GetImageAgain(int n) { return GetImage(n); }

platform::UniqueBitmapHandle CMemoryBitmap::GetHBitmap(int n) {
  if (GetImage(n) == nullptr) return nullptr;
  if (n == kWhole) return composed_.ToHBitmap();
  try {
    return VXBitmap::Adopt(layers_[static_cast<size_t>(n)]->pixels).ToHBitmap();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* CMemoryBitmap::GetBits(int n) {
  const BITMAP* bm = GetImage(n);
  return bm ? bm->bmBits : nullptr;
}

int CMemoryBitmap::BitsPerPixel(int n) const {
  if (n == kWhole) return depth_;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->bm.bmBitsPixel : kCtlInvalidArgument;
}

int CMemoryBitmap::X(int n) const {
  if (n == kWhole) return 0;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->x : kCtlInvalidArgument;
}

int CMemoryBitmap::Y(int n) const {
  if (n == kWhole) return 0;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->y : kCtlInvalidArgument;
}

int CMemoryBitmap::Right(int n) const {
  // Right and Bottom also take -2, answering the bitmap's own edge as for kWhole.
  if (n == kWhole || n == -2) return width_;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->Bounds().right : kCtlInvalidArgument;
}

int CMemoryBitmap::Bottom(int n) const {
  if (n == kWhole || n == -2) return height_;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->Bounds().bottom : kCtlInvalidArgument;
}

int CMemoryBitmap::Width(int n) const {
  if (n == kWhole) return width_;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->bm.bmWidth : kCtlInvalidArgument;
}

int CMemoryBitmap::Height(int n) const {
  if (n == kWhole) return height_;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->bm.bmHeight : kCtlInvalidArgument;
}

int CMemoryBitmap::RowLength(int n) const {
  if (n == kWhole) return rowLength_;
  return ValidLayer(n) ? layers_[static_cast<size_t>(n)]->bm.bmWidthBytes : kCtlInvalidArgument;
}

int CMemoryBitmap::SetScrollPos(int x, int y) { return SetScrollPoint(Point{x, y}); }

int CMemoryBitmap::SetScrollPoint(Point p) {
  // A position past maxScroll_ on either axis is refused and leaves the position unchanged.
  if (p.x > maxScroll_.x || p.y > maxScroll_.y) return kCtlInvalidArgument;
  scroll_ = p;
  modified_ = true;
  return 0;
}

Point CMemoryBitmap::ScrollPos() const { return scroll_; }

bool CMemoryBitmap::IsScrolled() const { return scroll_.x > 0 || scroll_.y > 0; }

void CMemoryBitmap::SetRotation(int degrees) { rotation_ = degrees; }

int CMemoryBitmap::Rotation() const { return rotation_; }

}  // namespace vx::controller
