/*
 * Implements GDI-style pixel operations over Dib. ReadPixel and WritePixel translate between each
 * supported depth and a Bgra value, and conversion, blitting and blending are loops over those
 * two. Overlap clips a source placed at an offset to the part that lands inside the target.
 * Stretching maps each target pixel to one source pixel by integer scaling, with no averaging.
 */
#include "platform/dib.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vx::platform {

bool IsSupportedDepth(int bpp) {
  return bpp == 1 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

size_t DibStride(int width, int bpp) {
  // Example: 10 pixels at 24 bpp are 240 bits; (240 + 31) >> 5 gives 8 words, so each row takes 32
  // bytes.
  return ((static_cast<size_t>(bpp) * static_cast<size_t>(width) + 31) >> 5) * 4;
}

Dib Dib::Make(int width, int height, int bpp) {
  Dib d;
  d.width = width;
  d.height = height;
  d.bpp = bpp;
  d.stride = DibStride(width, bpp);
  d.bits.assign(d.stride * static_cast<size_t>(height), 0);
  return d;
}

Bgra ReadPixel(const uint8_t* row, int x, int bpp) {
  switch (bpp) {
    case 1: {
      // Pixel x sits in byte x / 8 at bit 7 - x % 8, so x = 9 tests mask 0x40 of byte 1.
      const uint8_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      return Bgra{v, v, v, 255};
    }
    case 8:
      return Bgra{row[x], row[x], row[x], 255};
    case 16: {
      const unsigned w = row[2 * x] | (row[2 * x + 1] << 8);
      // Widens 5 bits to 8 by repeating the top bits in the low ones: 31 becomes 255, and 16
      // becomes 128 | 4 = 132.
      auto expand = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
      return Bgra{expand(w & 31), expand((w >> 5) & 31), expand((w >> 10) & 31), 255};
    }
    case 24:
      return Bgra{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
    default:
      return Bgra{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  }
}

namespace {

// GetDIBits' choice of the nearer of black and white.
bool NearerToWhite(Bgra p) { return p.b + p.g + p.r > 382; }

// Rounded mean of the three channels: 10, 10 and 11 give (31 + 1) / 3 = 10.
uint8_t GreyOf(Bgra p) { return static_cast<uint8_t>((p.b + p.g + p.r + 1) / 3); }

void SetBit(uint8_t* row, int x, bool on) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  if (on) {
    row[x >> 3] |= mask;
  } else {
    row[x >> 3] &= static_cast<uint8_t>(~mask);
  }
}

// Clipped overlap of src placed at (x, y) in dst, in source coordinates.
struct Span {
  int sx0, sy0, sx1, sy1;
  bool empty() const { return sx0 >= sx1 || sy0 >= sy1; }
};

Span Overlap(const Dib& dst, int x, int y, const Dib& src) {
  Span s;
  s.sx0 = std::max(0, -x);
  s.sy0 = std::max(0, -y);
  // Computed in long long so a large offset cannot overflow the subtraction. Example: a 10-wide
  // source at x = 15 in a 20-wide target keeps columns 0 to 4, and at x = -3 it keeps columns 3 to
  // 9.
  s.sx1 = static_cast<int>(std::min<long long>(src.width, static_cast<long long>(dst.width) - x));
  s.sy1 = static_cast<int>(std::min<long long>(src.height, static_cast<long long>(dst.height) - y));
  return s;
}

}  // namespace

void WritePixel(uint8_t* row, int x, int bpp, Bgra p) {
  switch (bpp) {
    case 1:
      SetBit(row, x, NearerToWhite(p));
      break;
    case 8:
      row[x] = GreyOf(p);
      break;
    case 16: {
      // The low 3 bits of each channel are dropped, so 255 is stored as 31 and reads back as 255.
      const unsigned w = (p.b >> 3) | ((p.g >> 3) << 5) | ((p.r >> 3) << 10);
      row[2 * x] = static_cast<uint8_t>(w);
      row[2 * x + 1] = static_cast<uint8_t>(w >> 8);
      break;
    }
    case 24:
      row[3 * x] = p.b;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.r;
      break;
    default:
      row[4 * x] = p.b;
      row[4 * x + 1] = p.g;
      row[4 * x + 2] = p.r;
      row[4 * x + 3] = p.a;
      break;
  }
}

Dib ConvertDib(const Dib& src, int bpp) {
  // At the same depth the result is a plain copy.
  if (src.bpp == bpp) return src;
  Dib out = Dib::Make(src.width, src.height, bpp);
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* s = src.Row(y);
    uint8_t* d = out.Row(y);
    for (int x = 0; x < src.width; ++x) WritePixel(d, x, bpp, ReadPixel(s, x, src.bpp));
  }
  return out;
}

Dib StretchDibPart(const Dib& src, int fullWidth, int fullHeight, bool mirrored, int x0, int y0,
                   int width, int height) {
  Dib out = Dib::Make(width, height, src.bpp);
  // An empty source or target size leaves the zeroed bitmap.
  if (src.width == 0 || src.height == 0 || fullWidth < 1 || fullHeight < 1) return out;
  auto source_of = [](long long i, long long full, long long srcSize, bool mirror) {
    if (mirror) i = full - 1 - i;
    // Integer scaling picks the source pixel. With a 4-wide source stretched to 8, i = 5 maps to
    // 20 / 8 = 2; mirrored, i becomes 8 - 1 - 5 = 2, which maps to 1.
    return static_cast<int>((i * srcSize) / full);
  };
  std::vector<int> xs(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    xs[static_cast<size_t>(x)] = source_of(x0 + x, fullWidth, src.width, mirrored);
  }
  const int bytes = src.bpp / 8;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src.Row(source_of(y0 + y, fullHeight, src.height, mirrored));
    uint8_t* d = out.Row(y);
    if (src.bpp == 1) {
      for (int x = 0; x < width; ++x) {
        const int sx = xs[static_cast<size_t>(x)];
        SetBit(d, x, s[sx >> 3] & (0x80 >> (sx & 7)));
      }
    } else {
      for (int x = 0; x < width; ++x) {
        std::memcpy(d + x * bytes, s + xs[static_cast<size_t>(x)] * bytes, static_cast<size_t>(bytes));
      }
    }
  }
  return out;
}

Dib StretchDib(const Dib& src, int width, int height) {
  return StretchDibPart(src, width, height, false, 0, 0, width, height);
}

void MirrorDib(Dib& dib) {
  dib = StretchDibPart(dib, dib.width, dib.height, true, 0, 0, dib.width, dib.height);
}

void BlitDib(Dib& dst, int x, int y, const Dib& src, RasterOp op) {
  const Span s = Overlap(dst, x, y, src);
  if (s.empty()) return;
  const bool invert = op == RasterOp::kNotSrcCopy;
  for (int sy = s.sy0; sy < s.sy1; ++sy) {
    const uint8_t* srow = src.Row(sy);
    uint8_t* drow = dst.Row(sy + y);
    // When both depths match at 8 bpp or more and there is no inversion, the row's bytes are
    // copied directly; every other case goes pixel by pixel.
    if (src.bpp == dst.bpp && src.bpp >= 8 && !invert) {
      const int bytes = src.bpp / 8;
      std::memcpy(drow + (s.sx0 + x) * bytes, srow + s.sx0 * bytes,
                  static_cast<size_t>((s.sx1 - s.sx0) * bytes));
      continue;
    }
    for (int sx = s.sx0; sx < s.sx1; ++sx) {
      Bgra p = ReadPixel(srow, sx, src.bpp);
      if (invert) {
        p.b = static_cast<uint8_t>(~p.b);
        p.g = static_cast<uint8_t>(~p.g);
        p.r = static_cast<uint8_t>(~p.r);
      }
      // Forced opaque so that pixel-by-pixel copies onto 32 bpp do not take on the source's
      // opacity.
      p.a = 255;
      if (dst.bpp == 1) {
        SetBit(drow, sx + x, p.b == 255 && p.g == 255 && p.r == 255);
      } else {
        WritePixel(drow, sx + x, dst.bpp, p);
      }
    }
  }
}

void AlphaBlendDib(Dib& dst, int x, int y, const Dib& src) {
  const Span s = Overlap(dst, x, y, src);
  if (s.empty()) return;
  auto mix = [](unsigned fg, unsigned bg, unsigned a) {
    // A rounded weighted mean: foreground 255 over background 0 at opacity 128 gives (32640 + 127)
    // / 255 = 128.
    return static_cast<uint8_t>((fg * a + bg * (255 - a) + 127) / 255);
  };
  for (int sy = s.sy0; sy < s.sy1; ++sy) {
    const uint8_t* srow = src.Row(sy);
    uint8_t* drow = dst.Row(sy + y);
    for (int sx = s.sx0; sx < s.sx1; ++sx) {
      const Bgra p = ReadPixel(srow, sx, src.bpp);
      const Bgra q = ReadPixel(drow, sx + x, dst.bpp);
      Bgra o{mix(p.b, q.b, p.a), mix(p.g, q.g, p.a), mix(p.r, q.r, p.a),
             static_cast<uint8_t>(p.a + (q.a * (255u - p.a) + 127) / 255)};
      if (dst.bpp == 1) {
        SetBit(drow, sx + x, o.b == 255 && o.g == 255 && o.r == 255);
      } else {
        WritePixel(drow, sx + x, dst.bpp, o);
      }
    }
  }
}

}  // namespace vx::platform
