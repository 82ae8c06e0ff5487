/*
 * Copies a 1-bpp image row by row into a PadImage of type kPadImageAligned1bpp. Each row is
 * shifted right by x mod 8 bits and stored in as many whole bytes as the shifted pixels span.
 */
#include "commands/image/convert_1bpp_aligned.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

#include "commands/command_log.h"
#include "commands/command_status.h"

namespace vx::commands {

int Convert1bppaligned(PadImage& out, const BITMAP& bmp, int x) {
  constexpr std::string_view kName = "Convert1bppaligned";
  PadLogBegins(kName);
  // Resets the output first, so an empty image gives the header fields with no data.
  out = PadImage{};
  out.type = kPadImageAligned1bpp;
  out.chunkLayout = 1;
  out.parameter = 2;
  if (bmp.bmWidth <= 0 || bmp.bmHeight <= 0 || bmp.bmBits == nullptr) return PadLogReturns(kName, kStatusOk);

  const size_t width = static_cast<size_t>(bmp.bmWidth);
  const size_t height = static_cast<size_t>(bmp.bmHeight);
  const size_t stride = bmp.bmWidthBytes > 0 ? static_cast<size_t>(bmp.bmWidthBytes) : 0;
  // The double modulo keeps the shift in 0..7 for negative x: x = -3 gives s = 5.
  const unsigned s = static_cast<unsigned>(((x % 8) + 8) % 8);
  // Index of the last output byte: width 10 with s = 5 gives (9+5)/8 = 1, so rowOut is 2.
  const size_t last = (width - 1 + s) / 8;
  const size_t rowOut = last + 1;
  try {
    // Allocation failure becomes kStatusOutOfMemory instead of an exception.
    out.data.resize(rowOut * height);
  } catch (const std::bad_alloc&) {
    return PadLogReturns(kName, kStatusOutOfMemory);
  } catch (const std::length_error&) {
    return PadLogReturns(kName, kStatusOutOfMemory);
  }

  const auto* bits = static_cast<const uint8_t*>(bmp.bmBits);
  uint8_t* d = out.data.data();
  for (size_t y = 0; y < height; ++y, d += rowOut) {
    const uint8_t* src = bits + y * stride;
    // With a shift the last output byte can take bits from one byte past the
    // pixels; that byte is read only while it is still part of this row.
    auto at = [&](size_t k) -> unsigned { return k < stride ? src[k] : 0u; };
    if (s == 0) {
      for (size_t k = 0; k <= last; ++k) d[k] = static_cast<uint8_t>(at(k));
      continue;
    }
    d[0] = static_cast<uint8_t>(at(0) >> s);
    // Each byte takes the low s bits of the byte before and the high 8-s bits of its own byte.
    // With s = 5, d[1] = src[0]<<3 | src[1]>>5; the uint8_t cast drops the bits shifted out.
    for (size_t k = 1; k <= last; ++k) d[k] = static_cast<uint8_t>((at(k - 1) << (8 - s)) | (at(k) >> s));
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
