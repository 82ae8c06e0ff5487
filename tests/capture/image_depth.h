#pragma once
// Bits per pixel as an image file states them in its own header, read here
// independently of the library's codecs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::test {

inline uint32_t ImageField(const std::vector<uint8_t>& b, size_t at, int size, bool little) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    uint32_t byte = b.at(at + i);
    v |= little ? byte << (8 * i) : byte << (8 * (size - 1 - i));
  }
  return v;
}

// fileType: 0 TIFF, 1 PNG, 2 BMP, 3 JPEG; -1 for anything else.
inline int FileDepth(const std::vector<uint8_t>& b, int fileType) {
  switch (fileType) {
    case 0: {  // TIFF: BitsPerSample x SamplesPerPixel of the first IFD
      bool little = b.at(0) == 'I';
      size_t ifd = ImageField(b, 4, 4, little);
      int bits = 1, samples = 1;
      for (uint32_t n = ImageField(b, ifd, 2, little), i = 0; i < n; ++i) {
        size_t e = ifd + 2 + 12 * i;
        uint32_t tag = ImageField(b, e, 2, little), count = ImageField(b, e + 4, 4, little);
        uint32_t value = ImageField(b, e + 8, 2, little);
        if (tag == 258) bits = count == 1 ? int(value) : int(ImageField(b, ImageField(b, e + 8, 4, little), 2, little));
        if (tag == 277) samples = int(value);
      }
      return bits * samples;
    }
    case 1: {  // PNG IHDR: bit depth and colour type
      static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
      int type = b.at(25);
      return b.at(24) * (type == 3 ? 1 : kChannels[type]);
    }
    case 2:
      return int(ImageField(b, 28, 2, true));
    case 3:  // JPEG: components of the frame header
      for (size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) return 8 * b[i + 9];
      return -1;
    default:
      return -1;
  }
}

}  // namespace vx::test
