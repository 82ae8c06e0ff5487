#include "commands/image/compress_morva.h"

#include <array>
#include <span>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/image/convert_bitmap.h"
#include "commands/image/rle_encoders.h"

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
  uint16_t& operator[](uint16_t colour) { return index_[colour]; }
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

int CompressColour(PadImage& out, const BITMAP& bmp, int mode) {
  BITMAP rgb565;
  ConvertBitmap(&bmp, 16, &rgb565);
  const size_t n = static_cast<size_t>(rgb565.bmWidth) * static_cast<size_t>(rgb565.bmHeight);
  std::vector<uint8_t> pixels(2 * n);
  rgb565.bmBits = pixels.data();
  ConvertBitmap(&bmp, 16, &rgb565);

  std::vector<uint8_t> indices(n);
  std::array<uint16_t, kMaxPalette> palette;
  size_t colours = 0;
  bool overflow = false;
  ColourTable& table = ThreadColourTable();
  const uint8_t* p = pixels.data();
  for (size_t i = 0; i < n; ++i, p += 2) {
    const uint16_t c = static_cast<uint16_t>(p[0] | (p[1] << 8));
    uint16_t& slot = table[c];
    if (slot == kUnseen) {
      if (colours == kMaxPalette) {
        overflow = true;  // a 257th colour: no palette encoding possible
        break;
      }
      slot = static_cast<uint16_t>(colours);
      palette[colours++] = c;
    }
    indices[i] = static_cast<uint8_t>(slot);
  }
  const std::span<const uint16_t> used(palette.data(), colours);
  table.Forget(used);

  if (overflow) return Compress16bpprle(out, pixels, mode);
  if (colours == 2) return Compress1bpprle(out, indices, palette[0], palette[1], mode);
  return Compress8bpprle(out, indices, used, mode);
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
