/*
 * Splits a 24-bpp picture into rectangles of non-white pixels. Segment scans vertical bands of the
 * given width and grows one rectangle over each band's non-white pixels. It closes that rectangle
 * when more than kGapRows rows pass without content, or at the last row, and widens to the full
 * width any run wider than the picture minus the band. It then joins side-by-side rectangles with
 * equal top and bottom and drops empty ones. SegmentBitmap starts with the memory width as band
 * and halves it until Segment yields at least kWantedPieces rectangles, falling back to one
 * whole-image rectangle.
 */
#include "controller/display/segment_bitmap.h"

#include <algorithm>

#include "controller/status.h"

namespace vx::controller {

using platform::Rect;

namespace {

// Rows this far below a content rectangle without new content close it.
constexpr int kGapRows = 16;
constexpr size_t kWantedPieces = 7;

// A pixel counts as blank only when all three bytes are 0xFF, so any off-white pixel is content.
bool Blank(const uint8_t* px) { return px[0] == 0xFF && px[1] == 0xFF && px[2] == 0xFF; }

void Segment(const commands::BITMAP& image, int band, int memoryWidth, int memoryHeight, std::vector<Rect>& list) {
  const int w = image.bmWidth, h = image.bmHeight;
  // The start rectangle is inverted (left and top at the memory size, right and bottom at 0), so
  // the first content pixel's min/max sets every edge and a band without content stays empty.
  const Rect none{memoryWidth, memoryHeight, 0, 0};
  for (int x0 = 0; x0 < w; x0 += band) {
    Rect run = none;
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(image.bmBits) + static_cast<size_t>(image.bmWidthBytes) * y;
      for (int x = x0; x < x0 + band; ++x) {
        if (Blank(row + 3 * static_cast<size_t>(x))) continue;
        run.left = std::min(run.left, x);
        run.top = std::min(run.top, y);
        run.right = std::max(run.right, x + 1);
        run.bottom = std::max(run.bottom, y + 1);
      }
      // The gap is measured from the rectangle's bottom, so content rows keep pushing the close
      // further down.
      const bool gap = !run.IsEmpty() && y - run.bottom > kGapRows;
      if (gap || y == h - 1) {
        if (run.Width() > w - band + 1) {
          run.left = 0;
          run.right = w;
        }
        list.push_back(run);
        run = none;
      }
    }
  }
  // Pieces that continue one another become one; empty ones go.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].IsEmpty()) continue;
    for (size_t j = i + 1; j < list.size(); ++j) {
      Rect& next = list[j];
      if (!next.IsEmpty() && next.left == list[i].right && next.top == list[i].top && next.bottom == list[i].bottom) {
        list[i].right = next.right;
        next = Rect{};
      }
    }
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const Rect& r) { return r.IsEmpty(); }), list.end());
}

}  // namespace

int SegmentBitmap(const commands::BITMAP* image, int memoryWidth, int memoryHeight, std::vector<Rect>* out) {
  if (image == nullptr || out == nullptr || image->bmBits == nullptr) return kCtlNullPointer;
  if (!out->empty()) return kCtlInvalidArgument;
  const Rect whole{0, 0, image->bmWidth, image->bmHeight};
  // Example: a picture 640 wide with a memory width of 800 gives 640 % 800 != 0, so the
  // whole-image rectangle is returned at once; with width 800 the bands go 800, 400, 200 and so on
  // while they still divide the width.
  for (int band = memoryWidth;; band /= 2) {
    if (image->bmBitsPixel != 24 || band <= 1 || image->bmWidth % band != 0) {
      *out = {whole};
      return 1;
    }
    std::vector<Rect> list;
    Segment(*image, band, memoryWidth, memoryHeight, list);
    // Too few pieces means trying again with half the band; the list from the failed try is
    // discarded.
    if (list.size() >= kWantedPieces) {
      *out = std::move(list);
      return static_cast<int>(out->size());
    }
  }
}

}  // namespace vx::controller
