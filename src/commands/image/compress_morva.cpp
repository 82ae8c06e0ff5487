#include "commands/image/compress_morva.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/image/convert_bitmap.h"
#include "commands/image/rgb565_simd.h"
#include "commands/image/rle_encoders.h"
#include "commands/image/run_finder.h"
#include "platform/cpu_features.h"

namespace vx::commands {
namespace {

constexpr uint16_t kUnseen = 0xFFFF;
constexpr size_t kMaxPalette = 256;

// Colour -> palette index for every RGB565 value, one look-up per pixel.
// Kept per thread and handed back all unseen, so a call touches only the
// entries of the colours it met instead of refilling 128 KiB.
class ColourTable {
 public:
  ColourTable() : index_(65536, kUnseen) {}
  uint16_t* data() { return index_.data(); }
  void Forget(std::span<const uint16_t> colours) {
    for (uint16_t c : colours) index_[c] = kUnseen;
  }

 private:
  std::vector<uint16_t> index_;
};

ColourTable& ThreadColourTable() {
  thread_local ColourTable table;
  return table;
}

int CompressMono(PadImage& out, const BITMAP& bmp, int mode) {
  const size_t w = static_cast<size_t>(bmp.bmWidth), h = static_cast<size_t>(bmp.bmHeight);
  std::vector<uint8_t> indices(w * h);
  const auto* bits = static_cast<const uint8_t*>(bmp.bmBits);
  uint8_t* d = indices.data();
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = bits + y * static_cast<size_t>(bmp.bmWidthBytes);
    for (size_t x = 0; x < w; ++x) *d++ = (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
  // Clear bits are white, set bits black.
  return Compress1bpprle(out, indices, 0xFFFF, 0x0000, mode);
}

// Palette indices of the image, one per pixel, numbered in order of first
// appearance; false when it has more than 256 colours.
class Indexer {
 public:
  Indexer() : table_(ThreadColourTable()) {}
  ~Indexer() { table_.Forget(Palette()); }
  Indexer(const Indexer&) = delete;
  Indexer& operator=(const Indexer&) = delete;

  std::span<const uint16_t> Palette() const { return {palette_.data(), colours_}; }

  // The index of colour c; false on a 257th colour.
  bool Lookup(uint16_t* table, uint16_t c, uint8_t& index) {
    uint16_t slot = table[c];
    if (slot == kUnseen) [[unlikely]] {
      if (colours_ == kMaxPalette) return false;
      slot = static_cast<uint16_t>(colours_);
      table[c] = slot;
      palette_[colours_++] = c;
    }
    index = static_cast<uint8_t>(slot);
    return true;
  }

  // The index of pixel word i.
  bool IndexOne(uint16_t* table, const uint8_t* words, size_t i, uint8_t* indices) {
    return Lookup(table, static_cast<uint16_t>(words[2 * i] | (words[2 * i + 1] << 8)), indices[i]);
  }

  // RGB565 words. (The table's address is held in a local: the index
  // stores could alias the vector that owns it.)
  bool IndexWords(const uint8_t* words, size_t n, uint8_t* indices) {
    uint16_t* const table = table_.data();
    size_t i = 0;
#if defined(__SSE2__)
    // Eight pixels of the colour before them take one store: screens are
    // mostly flat areas.
    if (n > 0 && !IndexOne(table, words, 0, indices)) return false;
    for (i = 1; i + 8 <= n; i += 8) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * i));
      const __m128i before = _mm_set1_epi16(static_cast<short>(words[2 * i - 2] | (words[2 * i - 1] << 8)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, before)) == 0xFFFF) {
        std::memset(indices + i, indices[i - 1], 8);
        continue;
      }
      for (size_t k = i; k < i + 8; ++k) {
        if (!IndexOne(table, words, k, indices)) return false;
      }
    }
#endif
    for (; i < n; ++i) {
      if (!IndexOne(table, words, i, indices)) return false;
    }
    return true;
  }

  // 24- or 32-bpp rows, converted a row at a time.
  bool IndexRows(const BITMAP& bmp, uint8_t* indices) {
    const size_t w = static_cast<size_t>(bmp.bmWidth), h = static_cast<size_t>(bmp.bmHeight);
    const size_t stride = static_cast<size_t>(std::max(bmp.bmWidthBytes, 0));
    const auto* bits = static_cast<const uint8_t*>(bmp.bmBits);
#if defined(__x86_64__) && defined(__GNUC__)
    if (bmp.bmBitsPixel == 24 && platform::CpuHasSsse3()) {
      for (size_t y = 0; y < h; ++y, indices += w) {
        if (!IndexRow24(bits + y * stride, w, indices)) return false;
      }
      return true;
    }
#endif
    const auto row565 = std::make_unique_for_overwrite<uint8_t[]>(2 * w);
    for (size_t y = 0; y < h; ++y, indices += w) {
      RowTo565(bits + y * stride, bmp.bmBitsPixel, bmp.bmWidth, row565.get());
      if (!IndexWords(row565.get(), w, indices)) return false;
    }
    return true;
  }

 private:
#if defined(__x86_64__) && defined(__GNUC__)
  // One 24-bpp row straight from its bytes: eight pixels whose bytes repeat
  // the pixel before them (flat areas, most of a screen) take one store and
  // no conversion; other groups of eight are converted together and looked
  // up one by one.
  __attribute__((target("ssse3"))) bool IndexRow24(const uint8_t* row, size_t w, uint8_t* indices) {
    uint16_t* const table = table_.data();
    alignas(16) uint8_t words[16];
    size_t x = 0;
    // The first pixel and groups of eight from the second on, while the
    // conversion's loads (up to 28 bytes from a group's start) stay in the row.
    if (w > 0 && !Lookup(table, Bgr565(row), indices[0])) return false;
    // The last index as eight bytes, kept in a register: reading it back
    // from the store before would chain every group to the one before it.
    uint64_t last = w > 0 ? 0x0101010101010101ull * indices[0] : 0;
    for (x = 1; x + 10 <= w; x += 8) {
      const uint8_t* p = row + 3 * x;
      const __m128i same16 = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      const __m128i same8 = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 13)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16)));
      if ((_mm_movemask_epi8(same16) & (_mm_movemask_epi8(same8) | 0xFF00)) == 0xFFFF) {
        std::memcpy(indices + x, &last, 8);
        continue;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(words),
                      _mm_unpacklo_epi64(detail::FourTo565<3>(p), detail::FourTo565<3>(p + 12)));
      for (size_t k = 0; k < 8; ++k) {
        if (!IndexOne(table, words, k, indices + x)) return false;
      }
      last = 0x0101010101010101ull * indices[x + 7];
    }
    for (; x < w; ++x) {
      if (!Lookup(table, Bgr565(row + 3 * x), indices[x])) return false;
    }
    return true;
  }
#endif

  ColourTable& table_;
  std::array<uint16_t, kMaxPalette> palette_;
  size_t colours_ = 0;
};

// A buffer whose bytes are all written before they are read: no zero fill.
std::unique_ptr<uint8_t[]> Scratch(size_t n) { return std::make_unique_for_overwrite<uint8_t[]>(n); }

int CompressWords(PadImage& out, const BITMAP& bmp, int mode) {
  BITMAP rgb565;
  ConvertBitmap(&bmp, 16, &rgb565);
  const size_t n = static_cast<size_t>(rgb565.bmWidth) * static_cast<size_t>(rgb565.bmHeight);
  // The converter writes every word of 16-, 24- and 32-bpp images; other
  // depths it leaves alone, and they stay black as before.
  const bool written = bmp.bmBitsPixel == 16 || bmp.bmBitsPixel == 24 || bmp.bmBitsPixel == 32;
  const std::unique_ptr<uint8_t[]> pixels = written ? Scratch(2 * n) : std::make_unique<uint8_t[]>(2 * n);
  rgb565.bmBits = pixels.get();
  ConvertBitmap(&bmp, 16, &rgb565);
  return Compress16bpprle(out, {pixels.get(), 2 * n}, mode);
}

int CompressColour(PadImage& out, const BITMAP& bmp, int mode) {
  const size_t n = static_cast<size_t>(bmp.bmWidth) * static_cast<size_t>(bmp.bmHeight);
  const std::unique_ptr<uint8_t[]> indices = Scratch(n);
  Indexer indexer;
  bool fits;
  if (bmp.bmBitsPixel == 24 || bmp.bmBitsPixel == 32) {
    fits = indexer.IndexRows(bmp, indices.get());
  } else {
    // Other depths through the converter: 16 bpp is copied as it stands.
    BITMAP rgb565;
    ConvertBitmap(&bmp, 16, &rgb565);
    std::vector<uint8_t> pixels(2 * n);
    rgb565.bmBits = pixels.data();
    ConvertBitmap(&bmp, 16, &rgb565);
    fits = indexer.IndexWords(pixels.data(), n, indices.get());
  }
  if (!fits) return CompressWords(out, bmp, mode);  // a 257th colour: no palette encoding possible

  const std::span<const uint8_t> units(indices.get(), n);
  const std::span<const uint16_t> palette = indexer.Palette();
  if (palette.size() == 2) return Compress1bpprle(out, units, palette[0], palette[1], mode);
  return Compress8bpprle(out, units, palette, mode);
}

}  // namespace

int CompressMorva(PadImage& out, const BITMAP& bmp, int mode) {
  constexpr std::string_view kName = "CompressMorva";
  PadLogBegins(kName);
  int status;
  try {
    if (bmp.bmBits == nullptr || bmp.bmWidth <= 0 || bmp.bmHeight <= 0) {
      // Nothing to encode: an empty palette image.
      status = Compress8bpprle(out, {}, {}, mode);
    } else if (bmp.bmBitsPixel == 1) {
      status = CompressMono(out, bmp, mode);
    } else {
      status = CompressColour(out, bmp, mode);
    }
  } catch (const std::bad_alloc&) {
    status = kStatusOutOfMemory;
  } catch (const std::length_error&) {
    status = kStatusOutOfMemory;
  }
  if (status != kStatusOk) out.data = {};
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
