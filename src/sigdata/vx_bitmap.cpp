/*
 * Implements VXBitmap's operations on a platform Dib plus a status code. The editing operations
 * and ToHBitmap do nothing while the status is nonzero and report it, so a failed creation or load
 * carries through later calls. Allocation failures are caught and become kBitmapNoMemory.
 * Conversions and crops build a temporary bitmap that replaces the stored pixels only on success.
 * FillArea and non-32-bpp Crop create a fresh bitmap and copy through Draw, so Draw's clipping and
 * blending rules apply to them too.
 */
#include "sigdata/vx_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vx::sigdata {

using platform::Bgra;
using platform::BgraOf;
using platform::Dib;

namespace {

// Largest row store a bitmap may ask for; beyond it creation reports no memory.
constexpr size_t kMaxBitmapBytes = size_t{1} << 31;

// Rounds half up, e.g. 2.5 to 3 and -2.5 to -2, and clamps to the int range so Draw's later casts
// to int stay in range.
long long RoundHalfUp(double v) {
  const double r = std::floor(v + 0.5);
  constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<long long>(std::clamp(r, -kLimit, kLimit));
}

}  // namespace

// The status becomes 0 whatever the Dib holds; the caller vouches for it.
VXBitmap VXBitmap::Adopt(Dib dib) {
  VXBitmap b;
  b.dib_ = std::move(dib);
  b.status_ = 0;
  return b;
}

VXBitmap VXBitmap::Create(int width, int height, int bpp, uint32_t colour) {
  VXBitmap b;
  if (width < 1 || height < 1 || !platform::IsSupportedDepth(bpp)) {
    b.status_ = kBitmapInvalidValue;
    return b;
  }
  // Compares stride with the limit divided by height, so stride times height is never computed and
  // cannot overflow: width 40000 at 32 bpp gives stride 160000, and height 20000 allows only
  // 107374.
  if (platform::DibStride(width, bpp) > kMaxBitmapBytes / static_cast<size_t>(height)) {
    b.status_ = kBitmapNoMemory;
    return b;
  }
  try {
    b.dib_ = Dib::Make(width, height, bpp);
  } catch (const std::bad_alloc&) {
    b.status_ = kBitmapNoMemory;
    return b;
  }
  std::vector<uint8_t>& bits = b.dib_.bits;
  // The colour is 0x00BBGGRR: red in the low byte, blue in the third.
  const auto blue = static_cast<uint8_t>(colour >> 16);
  const auto green = static_cast<uint8_t>(colour >> 8);
  const auto red = static_cast<uint8_t>(colour);
  // A 32-bpp bitmap ignores the colour and starts opaque white; FillArea repaints it when it needs
  // the colour.
  if (bpp == 32) {
    std::fill(bits.begin(), bits.end(), 0xFF);
  } else if (bpp == 24 && !(blue == green && green == red)) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = b.dib_.Row(y);
      for (int x = 0; x < width; ++x) {
        row[3 * x] = blue;
        row[3 * x + 1] = green;
        row[3 * x + 2] = red;
      }
    }
  } else {
    std::fill(bits.begin(), bits.end(), red);
  }
  b.status_ = 0;
  return b;
}

VXBitmap VXBitmap::FromHBitmap(const VXBitmapHandle* handle) {
  VXBitmap b;
  // The default status kBitmapNoSource is what a null handle reports.
  if (handle == nullptr) return b;  // kBitmapNoSource
  const Dib* dib = platform::DibOfHandle(handle);
  if (dib == nullptr) {
    b.status_ = kBitmapGdiFailure;
    return b;
  }
  try {
    b.dib_ = *dib;
    b.status_ = 0;
  } catch (const std::bad_alloc&) {
    b.dib_ = Dib{};
    b.status_ = kBitmapNoMemory;
  }
  return b;
}

int VXBitmap::FromHBitmap(const VXBitmapHandle* handle, int bpp, const ColourPair* pairs, int count) {
  if (handle == nullptr) return kBitmapNoSource;
  const Dib* dib = platform::DibOfHandle(handle);
  if (dib == nullptr) return kBitmapGdiFailure;
  if (!platform::IsSupportedDepth(bpp)) return kBitmapInvalidValue;
  // A null table is treated as no replacements, whatever count says.
  if (pairs == nullptr) count = 0;
  try {
    // Converting into a local keeps this record unchanged if anything throws; it is moved in only
    // at the end.
    Dib converted = platform::ConvertDib(*dib, bpp);
    if (count > 0) {
      for (int y = 0; y < converted.height; ++y) {
        uint8_t* row = converted.Row(y);
        for (int x = 0; x < converted.width; ++x) {
          const Bgra p = platform::ReadPixel(row, x, bpp);
          // Matching compares the pixel as read at the target depth, so `from` must equal the
          // converted colour; the first matching pair wins and the pixel's opacity is kept.
          const uint32_t c = platform::ColorrefOf(p);
          for (int i = 0; i < count; ++i) {
            if (pairs[i].from == c) {
              Bgra to = BgraOf(pairs[i].to);
              to.a = p.a;
              platform::WritePixel(row, x, bpp, to);
              break;
            }
          }
        }
      }
    }
    dib_ = std::move(converted);
    status_ = 0;
    return 0;
  } catch (const std::bad_alloc&) {
    return kBitmapNoMemory;
  }
}

int VXBitmap::CopyFrom(const VXBitmap& src) {
  // Copying onto itself changes nothing and reports the current status.
  if (&src == this) return status_;
  try {
    dib_.width = src.dib_.width;
    dib_.height = src.dib_.height;
    dib_.bpp = src.dib_.bpp;
    dib_.stride = src.dib_.stride;
    dib_.bits.assign(src.dib_.bits.begin(), src.dib_.bits.end());
    status_ = src.status_;
    return 0;
  } catch (const std::bad_alloc&) {
    // A failed row copy leaves an empty record with kBitmapNoMemory, not a half-copied one.
    dib_ = Dib{};
    status_ = kBitmapNoMemory;
    return kBitmapNoMemory;
  }
}

int VXBitmap::Draw(int x, int y, const VXBitmap* source, double scale, int rotation) {
  if (source == nullptr) return kBitmapNoSource;
  if (status_ != 0) return status_;
  if (source->status_ != 0) return source->status_;
  // The negated comparison also rejects a NaN scale.
  if ((rotation != 0 && rotation != 180) || !(scale >= 0)) return kBitmapInvalidValue;

  // E.g. x 10 at scale 1.5 lands at 15, and a source width of 101 becomes 151.5, rounded to 152.
  const long long px = RoundHalfUp(x * scale);
  const long long py = RoundHalfUp(y * scale);
  const long long pw = RoundHalfUp(source->Width() * scale);
  const long long ph = RoundHalfUp(source->Height() * scale);
  // A source entirely outside this bitmap, or scaled to nothing, is not an error: nothing is drawn
  // and 0 is returned.
  if (px > Width() || py > Height() || px + pw <= 0 || py + ph <= 0) return 0;
  if (pw < 1 || ph < 1) return 0;

  // Only the part of the scaled source that lands inside this bitmap.
  const long long ix0 = std::max(0LL, -px), iy0 = std::max(0LL, -py);
  // Clips to the target: px -5, pw 20 and width 10 give columns 5 to 15 of the scaled source,
  // drawn from column 0.
  const long long ix1 = std::min(pw, Width() - px), iy1 = std::min(ph, Height() - py);
  if (ix0 >= ix1 || iy0 >= iy1) return 0;
  try {
    const Dib part = platform::StretchDibPart(
        source->dib_, static_cast<int>(pw), static_cast<int>(ph), rotation == 180,
        static_cast<int>(ix0), static_cast<int>(iy0), static_cast<int>(ix1 - ix0),
        static_cast<int>(iy1 - iy0));
    const int dx = static_cast<int>(px + ix0), dy = static_cast<int>(py + iy0);
    if (source->BitsPerPixel() == 32) {
      platform::AlphaBlendDib(dib_, dx, dy, part);
    } else {
      const bool invert = source->BitsPerPixel() == 1 && BitsPerPixel() > 1;
      platform::BlitDib(dib_, dx, dy, part,
                        invert ? platform::RasterOp::kNotSrcCopy : platform::RasterOp::kSrcCopy);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kBitmapNoMemory;
  }
}

// A null rect means the whole bitmap; Draw clips a rect that reaches outside it.
int VXBitmap::FillArea(uint32_t colour, const Rect* rect) {
  if (status_ != 0) return status_;
  const Rect area = rect ? *rect : Rect{0, 0, Width(), Height()};
  if (area.IsEmpty()) return 0;
  VXBitmap fill = Create(area.Width(), area.Height(), BitsPerPixel(), colour);
  if (fill.status_ != 0) return fill.status_;
  if (BitsPerPixel() == 32) {
    // Create paints 32-bpp bitmaps opaque white; a fill wants its colour.
    const Bgra c = BgraOf(colour);
    for (size_t i = 0; i + 3 < fill.dib_.bits.size(); i += 4) {
      std::memcpy(&fill.dib_.bits[i], &c, 4);
    }
  }
  return Draw(area.left, area.top, &fill, 1.0, 0);
}

int VXBitmap::Crop(const Rect& rect) {
  if (status_ != 0) return status_;
  // A rect covering the whole image leaves the bitmap untouched.
  if (rect.left < 1 && rect.top <= 0 && rect.right >= Width() && rect.bottom >= Height()) return 0;
  if (rect.IsEmpty()) return kBitmapInvalidValue;
  // Created with colour 0, so areas outside the source end up zero at every depth once the 32-bpp
  // store is cleared below.
  VXBitmap cropped = Create(rect.Width(), rect.Height(), BitsPerPixel(), 0);
  if (cropped.status_ != 0) return cropped.status_;
  if (BitsPerPixel() == 32) {
    // Drawing would blend the pixels onto the white fill and lose their
    // opacity: copy them, and leave the parts outside transparent.
    std::fill(cropped.dib_.bits.begin(), cropped.dib_.bits.end(), 0);
    // Copies only the overlap of rect and image; source row y goes to row y - rect.top, and
    // rect.left -3 places source column 0 at column 3.
    const int x0 = std::max(0, rect.left), x1 = std::min(Width(), rect.right);
    for (int y = std::max(0, rect.top); y < std::min(Height(), rect.bottom) && x0 < x1; ++y) {
      std::memcpy(cropped.Row(y - rect.top) + 4 * (x0 - rect.left), Row(y) + 4 * x0,
                  static_cast<size_t>(x1 - x0) * 4);
    }
  } else {
    // Drawing this bitmap at the negated corner puts the rect's top-left at the origin of the new
    // one.
    const int st = cropped.Draw(-rect.left, -rect.top, this, 1.0, 0);
    if (st != 0) return st;
  }
  *this = std::move(cropped);
  return 0;
}

int VXBitmap::Invert() {
  if (status_ != 0) return status_;
  if (BitsPerPixel() == 32) {
    // The fourth byte of each pixel, its opacity, is skipped.
    for (size_t i = 0; i + 3 < dib_.bits.size(); i += 4) {
      dib_.bits[i] = static_cast<uint8_t>(~dib_.bits[i]);
      dib_.bits[i + 1] = static_cast<uint8_t>(~dib_.bits[i + 1]);
      dib_.bits[i + 2] = static_cast<uint8_t>(~dib_.bits[i + 2]);
    }
  } else {
    // At other depths every stored byte is complemented, row padding included.
    for (uint8_t& b : dib_.bits) b = static_cast<uint8_t>(~b);
  }
  return 0;
}

int VXBitmap::FlipRows() {
  if (status_ != 0) return status_;
  // Swaps rows from both ends towards the middle; the middle row of an odd height stays put.
  for (int top = 0, bottom = Height() - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(Row(top), Row(top) + dib_.stride, Row(bottom));
  }
  return 0;
}

int VXBitmap::ColourForTransparency(uint32_t colour) {
  if (status_ != 0) return status_;
  try {
    if (BitsPerPixel() != 32) dib_ = platform::ConvertDib(dib_, 32);
  } catch (const std::bad_alloc&) {
    return kBitmapNoMemory;
  }
  const Bgra c = BgraOf(colour);
  for (int y = 0; y < Height(); ++y) {
    uint8_t* p = Row(y);
    for (int x = 0; x < Width(); ++x, p += 4) {
      // Opacity is 255 minus the rounded mean: white gives 0, black 255, and a mean of 128 gives
      // 127; the colour bytes are then overwritten.
      const double mean = (p[0] + p[1] + p[2]) / 3.0;
      p[3] = static_cast<uint8_t>(255 - static_cast<int>(std::floor(mean + 0.5)));
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  return 0;
}

platform::UniqueBitmapHandle VXBitmap::ToHBitmap() const {
  // A failed record yields a null handle.
  if (status_ != 0) return nullptr;
  try {
    return platform::UniqueBitmapHandle(platform::NewBitmapHandle(dib_));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace vx::sigdata
