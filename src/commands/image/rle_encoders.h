#pragma once
#include <cstdint>
#include <span>

#include "commands/image/pad_image.h"

namespace vx::commands {

// Run-length encoders of the pad's transfer encodings. mode is
// kCompressNormal or kCompressShortRuns (small runs for pads that need them).
// Each fills out completely and returns 0, or -18 when memory runs out.

// Type 3: one byte 0 or 1 per pixel (non-zero counts as 1), packed 8 pixels
// to a byte, first pixel in the top bit; colour0/colour1 are the RGB565
// colours of 0 and 1 bits.
int Compress1bpprle(PadImage& out, std::span<const uint8_t> indices, uint16_t colour0, uint16_t colour1, int mode);

// Type 4: one palette index per pixel; the data starts with the palette.
int Compress8bpprle(PadImage& out, std::span<const uint8_t> indices, std::span<const uint16_t> palette, int mode);

// Type 2: RGB565 pixels as little-endian words (a trailing odd byte is ignored).
int Compress16bpprle(PadImage& out, std::span<const uint8_t> pixels, int mode);

}  // namespace vx::commands
