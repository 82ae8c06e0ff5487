#pragma once
// Shared between the codec files: per-format entry points and pixel access.
#include "platform/codecs/image_codec.h"
#include "platform/dib.h"

namespace vx::platform::codec {

CodecStatus EncodePng(const ImageView& image, std::vector<uint8_t>& out);
CodecStatus EncodeJpeg(const ImageView& image, int quality, std::vector<uint8_t>& out);
CodecStatus EncodeBmp(const ImageView& image, std::vector<uint8_t>& out);
CodecStatus EncodeGif(const ImageView& image, std::vector<uint8_t>& out);
CodecStatus EncodeTiff(const ImageView& image, TiffCompression compression, int depth,
                       std::vector<uint8_t>& out);

CodecStatus DecodePng(const uint8_t* data, size_t size, DecodedImage& out);
CodecStatus DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out);
CodecStatus DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out);
CodecStatus DecodeGif(const uint8_t* data, size_t size, DecodedImage& out);
CodecStatus DecodeTiff(const uint8_t* data, size_t size, DecodedImage& out);

// Pixel (x, y) of the image with the 1-bpp ink and paper applied.
inline Bgra PixelOf(const ImageView& image, int x, int y) {
  const uint8_t* row = image.rows + image.stride * static_cast<size_t>(y);
  if (image.bpp == 1) {
    return BgraOf((row[x >> 3] & (0x80 >> (x & 7))) ? image.paper : image.ink);
  }
  return ReadPixel(row, x, image.bpp);
}

// Packed top-down rows of 3 bytes (blue, green, red) per pixel; opacity is
// applied over white.
std::vector<uint8_t> BgrRowsOnWhite(const ImageView& image);
// Packed top-down rows of one grey byte per pixel.
std::vector<uint8_t> GreyRows(const ImageView& image);

bool CheckedSize(int width, int height);
// The image's resolution, or 96 dpi when it states none.
double DotsPerInch(const ImageView& image);
// The same in pixels per metre, rounded.
uint32_t PixelsPerMetre(const ImageView& image);

}  // namespace vx::platform::codec
