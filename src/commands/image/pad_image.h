#pragma once
#include <cstdint>
#include <vector>

namespace vx::commands {

// Transfer encodings the pad understands.
enum PadImageType : int32_t {
  kPadImageAligned1bpp = 0,  // 1-bpp rows shifted onto the pad's byte grid
  kPadImageEmpty = 1,        // no data; clears a store
  kPadImageRle16 = 2,        // 16-bit run-length of RGB565 words
  kPadImageRle1 = 3,         // 1-bit run-length with two colours
  kPadImageRle8 = 4,         // palette plus 8-bit index run-length
};

// Encoding modes of the run-length encoders: normal, or short runs for pads
// that cannot take long ones.
inline constexpr int kCompressNormal = 0;
inline constexpr int kCompressShortRuns = 1;

// An encoded image ready for transfer to the pad.
struct PadImage {
  int32_t type = kPadImageEmpty;
  // Data-message layout: 1 = up to 62 data bytes per message, 2 = up to 60.
  int32_t chunkLayout = 2;
  std::vector<uint8_t> data;
  // Palette entry count for type 4; 2 for types 0 and 3; 0 for type 2.
  int32_t parameter = 0;
  // Type 3: RGB565 colour of 0 bits and of 1 bits.
  uint16_t colour0 = 0;
  uint16_t colour1 = 0;

  uint32_t length() const { return static_cast<uint32_t>(data.size()); }
};

}  // namespace vx::commands
