#include "commands/image/convert_bitmap.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/image/rgb565_simd.h"
#include "platform/cpu_features.h"

namespace vx::commands {
namespace {

struct Rows {
  const uint8_t* src;
  size_t srcStride;
  uint8_t* dst;
  size_t dstStride;
  int32_t width;
  int32_t height;

  const uint8_t* SrcRow(int32_t y) const { return src + static_cast<size_t>(y) * srcStride; }
  uint8_t* DstRow(int32_t y) const { return dst + static_cast<size_t>(y) * dstStride; }
};

inline bool BitSet(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Little-endian store; one 16-bit write on little-endian hosts.
inline void PutWord(uint8_t* p, uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 2);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
}

void CopySameDepth(const Rows& r, uint16_t depth) {
  const size_t copy = std::min(r.srcStride, r.dstStride);
  for (int32_t y = 0; y < r.height; ++y) {
    uint8_t* d = r.DstRow(y);
    if (r.dstStride > r.srcStride) std::memset(d, 0, r.dstStride);
    std::memcpy(d, r.SrcRow(y), copy);
    // Bits past the width in a 1-bpp row's last byte would otherwise show
    // as stray pixels.
    if (depth == 1 && (r.width & 7) != 0) {
      const size_t last = static_cast<size_t>(r.width - 1) >> 3;
      if (last < r.dstStride) d[last] &= static_cast<uint8_t>(0xFF00 >> (r.width & 7));
    }
  }
}

void Mono1ToColour(const Rows& r, uint16_t depth) {
  for (int32_t y = 0; y < r.height; ++y) {
    const uint8_t* s = r.SrcRow(y);
    uint8_t* d = r.DstRow(y);
    std::memset(d, 0, r.dstStride);  // row padding stays 0
    for (int32_t x = 0; x < r.width; ++x) {
      const bool black = BitSet(s, x);
      if (depth == 16) {
        PutWord(d + 2 * static_cast<size_t>(x), black ? 0x0000 : 0xFFFF);
      } else {
        std::memset(d + 3 * static_cast<size_t>(x), black ? 0x00 : 0xFF, 3);
      }
    }
  }
}

void ColourToMono1(const Rows& r, unsigned srcBytes) {
  for (int32_t y = 0; y < r.height; ++y) {
    const uint8_t* s = r.SrcRow(y);
    uint8_t* d = r.DstRow(y);
    std::memset(d, 0, r.dstStride);
    for (int32_t x = 0; x < r.width; ++x, s += srcBytes) {
      // Only pure black becomes a set bit; the unused fourth byte of a
      // 32-bpp pixel does not count.
      const bool black = srcBytes == 2 ? (s[0] | s[1]) == 0 : (s[0] | s[1] | s[2]) == 0;
      if (black) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
}

void Rgb565To24(const Rows& r) {
  for (int32_t y = 0; y < r.height; ++y) {
    const uint8_t* s = r.SrcRow(y);
    uint8_t* d = r.DstRow(y);
    std::memset(d + 3 * static_cast<size_t>(r.width), 0, r.dstStride - 3 * static_cast<size_t>(r.width));
    for (int32_t x = 0; x < r.width; ++x, s += 2, d += 3) {
      const unsigned p = s[0] | (s[1] << 8);
      const unsigned b = p & 0x1F, g = (p >> 5) & 0x3F, rd = p >> 11;
      d[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
      d[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
      d[2] = static_cast<uint8_t>((rd << 3) | (rd >> 2));
    }
  }
}

// The pixel stride is a template argument so that the per-pixel loop has
// constant offsets; this loop dominates the encoding of large images. Each
// pixel but a row's last is read as one 32-bit word (its bytes and the next
// pixel's first, which the shifts drop), the last byte by byte so that no
// read passes the row.
template <unsigned kSrcBytes>
void ColourTo565Pixels(const uint8_t* s, uint8_t* d, int32_t x, int32_t width) {
  s += kSrcBytes * static_cast<size_t>(x);
  d += 2 * static_cast<size_t>(x);
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 1 < width; ++x, s += kSrcBytes, d += 2) {
      uint32_t v;
      std::memcpy(&v, s, 4);
      const uint32_t p = ((v >> 8) & 0xF800u) | ((v >> 5) & 0x07E0u) | ((v >> 3) & 0x001Fu);
      PutWord(d, static_cast<uint16_t>(p == 0x0001 ? 0 : p));
    }
  }
  for (; x < width; ++x, s += kSrcBytes, d += 2) PutWord(d, Bgr565(s));
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels a step with SSSE3; returns the first pixel not converted.
template <unsigned kSrcBytes>
__attribute__((target("ssse3"))) int32_t ColourTo565Ssse3(const uint8_t* s, uint8_t* d, int32_t width) {
  // A 16-byte load of four pixels reads past them: stop where it would pass
  // the row.
  const int32_t lastStart = width - static_cast<int32_t>((16 + kSrcBytes - 1) / kSrcBytes) - 4;
  int32_t x = 0;
  for (; x <= lastStart; x += 8, s += 8 * kSrcBytes, d += 16) {
    const __m128i both = _mm_unpacklo_epi64(detail::FourTo565<kSrcBytes>(s), detail::FourTo565<kSrcBytes>(s + 4 * kSrcBytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), both);
  }
  return x;
}

#endif

template <unsigned kSrcBytes>
void ColourRowTo565(const uint8_t* s, uint8_t* d, int32_t width) {
  int32_t x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (platform::CpuHasSsse3()) x = ColourTo565Ssse3<kSrcBytes>(s, d, width);
#endif
  ColourTo565Pixels<kSrcBytes>(s, d, x, width);
}

template <unsigned kSrcBytes>
void ColourTo565(const Rows& r) {
  for (int32_t y = 0; y < r.height; ++y) ColourRowTo565<kSrcBytes>(r.SrcRow(y), r.DstRow(y), r.width);
}

void Colour32To24(const Rows& r) {
  for (int32_t y = 0; y < r.height; ++y) {
    const uint8_t* s = r.SrcRow(y);
    uint8_t* d = r.DstRow(y);
    std::memset(d + 3 * static_cast<size_t>(r.width), 0, r.dstStride - 3 * static_cast<size_t>(r.width));
    for (int32_t x = 0; x < r.width; ++x, s += 4, d += 3) std::memcpy(d, s, 3);
  }
}

}  // namespace

void RowTo565(const uint8_t* src, uint16_t bpp, int32_t width, uint8_t* dst) {
  if (bpp == 24) {
    ColourRowTo565<3>(src, dst, width);
  } else {
    ColourRowTo565<4>(src, dst, width);
  }
}

int32_t ConvertedRowBytes(int32_t width, uint16_t depth) {
  if (depth == 16) return width * 2;
  return ((depth * width + 31) >> 5) * 4;
}

int ConvertBitmap(const BITMAP* src, uint16_t depth, BITMAP* dst) {
  constexpr std::string_view kName = "ConvertBitmap";
  PadLogBegins(kName);
  if (src == nullptr || dst == nullptr) return PadLogReturns(kName, kStatusNullPointer);

  dst->bmType = 0;
  dst->bmWidth = src->bmWidth;
  dst->bmHeight = src->bmHeight;
  dst->bmPlanes = 1;
  dst->bmBitsPixel = depth;
  dst->bmWidthBytes = ConvertedRowBytes(src->bmWidth, depth);
  if (dst->bmBits == nullptr || src->bmBits == nullptr || src->bmWidth <= 0 || src->bmHeight <= 0) {
    return PadLogReturns(kName, kStatusOk);
  }

  const Rows rows{static_cast<const uint8_t*>(src->bmBits), static_cast<size_t>(std::max(src->bmWidthBytes, 0)),
                  static_cast<uint8_t*>(dst->bmBits),       static_cast<size_t>(dst->bmWidthBytes),
                  src->bmWidth,                              src->bmHeight};
  const uint16_t from = src->bmBitsPixel;

  if (from == depth) {
    CopySameDepth(rows, depth);
  } else if (from == 1 && (depth == 16 || depth == 24)) {
    Mono1ToColour(rows, depth);
  } else if ((from == 16 || from == 24 || from == 32) && depth == 1) {
    ColourToMono1(rows, from / 8u);
  } else if (from == 16 && depth == 24) {
    Rgb565To24(rows);
  } else if ((from == 24 || from == 32) && depth == 16) {
    if (from == 24) {
      ColourTo565<3>(rows);
    } else {
      ColourTo565<4>(rows);
    }
  } else if (from == 32 && depth == 24) {
    Colour32To24(rows);
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
