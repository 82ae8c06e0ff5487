// Windows bitmap files, written and read by our own code: the format is a
// header and the DIB rows, bottom-up.
#include <cstring>

#include "platform/codecs/codec_internal.h"

namespace vx::platform::codec {
namespace {

// Little-endian, low byte first, as every BMP header field is stored.
void Put16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

uint32_t Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Value of a masked field scaled to 8 bits.
uint8_t Field(uint32_t v, uint32_t mask) {
  // Finds the field's shift and width from the mask, then scales it to 8 bits. A field of 8 or
  // more bits keeps its top 8 bits. A narrower field is stretched: for a 5-bit field, 31 gives 255
  // and 16 gives 16*255/31 = 131.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  int bits = 0;
  while (mask & 1) {
    mask >>= 1;
    ++bits;
  }
  const uint32_t f = (v >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
  if (bits >= 8) return static_cast<uint8_t>(f >> (bits - 8));
  return static_cast<uint8_t>(f * 255 / ((1u << bits) - 1));
}

}  // namespace

CodecStatus EncodeBmp(const ImageView& image, std::vector<uint8_t>& out) {
  // 16-bpp images carry opacity, so they are flattened onto white and written as 24-bpp rows.
  const int bpp = image.bpp == 16 ? 24 : image.bpp;
  const size_t stride = DibStride(image.width, bpp);
  const uint32_t paletteEntries = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
  // File header (14) plus info header (40) plus 4 bytes per palette entry; for 8 bpp that is 14 +
  // 40 + 1024 = 1078.
  const uint32_t offset = 14 + 40 + paletteEntries * 4;
  const size_t imageSize = stride * static_cast<size_t>(image.height);
  // The file size field is 32 bits, so larger images are refused rather than written with a
  // wrapped size.
  if (imageSize + offset > 0xFFFFFFFFu) return CodecStatus::kInvalidParameter;
  out.reserve(offset + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(offset + imageSize));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  Put32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up rows
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bpp));
  Put32(out, 0);  // BI_RGB
  Put32(out, static_cast<uint32_t>(imageSize));
  Put32(out, PixelsPerMetre(image));
  Put32(out, PixelsPerMetre(image));
  Put32(out, paletteEntries);
  Put32(out, 0);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    // For 1 bpp, index 0 is ink and index 1 is paper. For 8 bpp, entry i is the grey i*0x010101,
    // so 128 gives 0x808080.
    const uint32_t c = bpp == 1 ? (i ? image.paper : image.ink) : (i * 0x010101u);
    const Bgra p = BgraOf(c);
    out.push_back(p.b);
    out.push_back(p.g);
    out.push_back(p.r);
    out.push_back(0);
  }
  const size_t start = out.size();
  out.resize(start + imageSize, 0);
  std::vector<uint8_t> packed;
  const uint8_t* base = image.rows;
  size_t srcStride = image.stride;
  if (image.bpp == 16) {
    packed = BgrRowsOnWhite(image);
    base = packed.data();
    srcStride = static_cast<size_t>(image.width) * 3;
  }
  // Only the pixel bytes of each row are copied; the padding up to the 4-byte stride keeps the
  // zeros from the resize above.
  const size_t rowBytes = (static_cast<size_t>(image.width) * bpp + 7) / 8;
  for (int y = 0; y < image.height; ++y) {
    // Source rows are top-down, so source row y lands at file row height-1-y.
    std::memcpy(&out[start + stride * static_cast<size_t>(image.height - 1 - y)],
                base + srcStride * static_cast<size_t>(y), rowBytes);
  }
  return CodecStatus::kOk;
}

CodecStatus DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out) {
  // Room for the file header and the smallest (12-byte) info header.
  if (size < 14 + 12) return CodecStatus::kUnknownImageFormat;
  const uint32_t offBits = Get32(data + 10);
  const uint32_t headerSize = Get32(data + 14);
  const uint8_t* h = data + 14;
  // The declared header must lie inside the data before any of its fields is read.
  if (headerSize < 12 || 14 + static_cast<size_t>(headerSize) > size) return CodecStatus::kUnknownImageFormat;
  long long width, height;
  unsigned bpp, compression = 0, colours = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  // The 12-byte header has 16-bit sizes and no compression field; its palette entries are 3 bytes,
  // not 4.
  if (headerSize == 12) {  // OS/2 core header
    width = Get16(h + 4);
    height = static_cast<int16_t>(Get16(h + 6));
    bpp = Get16(h + 10);
  } else {
    if (headerSize < 40) return CodecStatus::kUnknownImageFormat;
    width = static_cast<int32_t>(Get32(h + 4));
    height = static_cast<int32_t>(Get32(h + 8));
    bpp = Get16(h + 14);
    compression = Get32(h + 16);
    colours = Get32(h + 32);
    if (compression == 3 || compression == 6) {  // BI_BITFIELDS, BI_ALPHABITFIELDS
      const size_t at = 14 + 40;
      const size_t count = compression == 6 ? 4 : 3;
      // Headers of 52 bytes or more hold the masks themselves; a 40-byte header is followed by
      // them, which also shifts the palette below.
      if (headerSize >= 52) {
        for (size_t i = 0; i < count && 40 + 4 * i + 4 <= headerSize; ++i) masks[i] = Get32(h + 40 + 4 * i);
      } else {
        if (at + 4 * count > size) return CodecStatus::kUnknownImageFormat;
        for (size_t i = 0; i < count; ++i) masks[i] = Get32(data + at + 4 * i);
      }
      if (headerSize >= 56) masks[3] = Get32(h + 52);
    } else if (compression != 0) {
      return CodecStatus::kUnknownImageFormat;  // run-length and embedded formats
    }
  }
  // A negative height marks top-down rows; the magnitude is the height.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) {
    return CodecStatus::kUnknownImageFormat;
  }
  // A zero or negative size is treated as an unreadable file, while a size too large for the pixel
  // limit is reported as overflow.
  if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      !CheckedSize(static_cast<int>(width), static_cast<int>(height))) {
    return width < 1 || height < 1 ? CodecStatus::kUnknownImageFormat : CodecStatus::kValueOverflow;
  }
  // Colour table.
  const size_t entry = headerSize == 12 ? 3 : 4;
  size_t paletteSize = 0;
  // A colour count of 0, or one above 2^bpp, means the full table: 8 bpp with 0 gives 256 entries.
  if (bpp <= 8) paletteSize = colours && colours <= (1u << bpp) ? colours : (1u << bpp);
  size_t palAt = 14 + static_cast<size_t>(headerSize);
  if (compression == 3 && headerSize == 40) palAt += 12;
  if (compression == 6 && headerSize == 40) palAt += 16;
  Bgra palette[256];
  for (size_t i = 0; i < paletteSize; ++i) {
    const size_t at = palAt + i * entry;
    if (at + 3 > size) return CodecStatus::kUnknownImageFormat;
    palette[i] = Bgra{data[at], data[at + 1], data[at + 2], 255};
  }
  // BI_RGB 16-bpp is 5-5-5, and BI_RGB 32-bpp ignores its top byte; the alpha mask stays 0, so
  // pixels come out opaque.
  if (compression == 0 && bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (compression == 0 && bpp == 32) {  // the fourth byte of BI_RGB is unused
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  const size_t stride = DibStride(static_cast<int>(width), static_cast<int>(bpp));
  // offBits is checked first so that size - offBits cannot wrap.
  if (offBits > size || stride * static_cast<size_t>(height) > size - offBits) {
    return CodecStatus::kGenericError;  // truncated
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (long long y = 0; y < height; ++y) {
    // Output rows are always top-down, whichever order the file uses.
    const uint8_t* row = data + offBits + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
    uint8_t* d = &out.bgra[static_cast<size_t>(y * width * 4)];
    for (long long x = 0; x < width; ++x, d += 4) {
      Bgra p;
      if (bpp <= 8) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // Pixels are packed from the high bits down. At 4 bpp, pixel 1 is at bit 4, shifted by
        // 8-4-4 = 0, so it is the low nibble of byte 0.
        const unsigned idx = (row[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1u << bpp) - 1);
        // Indices past the colour table read as opaque black.
        p = idx < paletteSize ? palette[idx] : Bgra{0, 0, 0, 255};
      } else if (bpp == 24) {
        p = Bgra{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
      } else {
        const uint32_t v = bpp == 16 ? Get16(row + 2 * x) : Get32(row + 4 * x);
        p = Bgra{Field(v, masks[2]), Field(v, masks[1]), Field(v, masks[0]),
                 masks[3] ? Field(v, masks[3]) : static_cast<uint8_t>(255)};
      }
      d[0] = p.b;
      d[1] = p.g;
      d[2] = p.r;
      d[3] = p.a;
    }
  }
  return CodecStatus::kOk;
}

}  // namespace vx::platform::codec
