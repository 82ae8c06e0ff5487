/*
 * Decodes an image through the platform codec into BGRA pixels, copies it row by row into a
 * platform Dib of 32 or 24 bpp and hands that to a VXBitmap. LoadImageFile only reads the file's
 * bytes and delegates. Codec failures pass through unchanged, and an allocation failure becomes
 * kOutOfMemory.
 */
#include "sigdata/image_decoder.h"

#include <cstring>
#include <new>

namespace vx::sigdata {

using platform::CodecStatus;

CodecStatus DecodeImageToBitmap(const uint8_t* data, size_t size, VXBitmap& out,
                                std::optional<uint32_t> background) {
  platform::DecodedImage decoded;
  const CodecStatus st = platform::DecodeImage(data, size, decoded);
  if (st != CodecStatus::kOk) return st;
  try {
    const int bpp = background ? 24 : 32;
    platform::Dib dib = platform::Dib::Make(decoded.width, decoded.height, bpp);
    const platform::Bgra bg = platform::BgraOf(background.value_or(0xFFFFFF));
    for (int y = 0; y < decoded.height; ++y) {
      // Source rows are packed at width × 4 bytes, so row y starts at y × width × 4.
      const uint8_t* s = &decoded.bgra[static_cast<size_t>(y) * decoded.width * 4];
      uint8_t* d = dib.Row(y);
      if (!background) {
        // Without a background, each BGRA row is copied as is, alpha included.
        std::memcpy(d, s, static_cast<size_t>(decoded.width) * 4);
        continue;
      }
      for (int x = 0; x < decoded.width; ++x, s += 4, d += 3) {
        // Each channel is blended with rounding: source 200, alpha 128 over 255 gives (25600 +
        // 32385 + 127) / 255 = 227. Alpha 255 keeps the source value and alpha 0 gives the
        // background; the output is B, G, R with no alpha.
        const unsigned a = s[3];
        d[0] = static_cast<uint8_t>((s[0] * a + bg.b * (255 - a) + 127) / 255);
        d[1] = static_cast<uint8_t>((s[1] * a + bg.g * (255 - a) + 127) / 255);
        d[2] = static_cast<uint8_t>((s[2] * a + bg.r * (255 - a) + 127) / 255);
      }
    }
    // Adopt takes over the Dib, so its pixels are not copied again.
    out = VXBitmap::Adopt(std::move(dib));
    return CodecStatus::kOk;
  } catch (const std::bad_alloc&) {
    return CodecStatus::kOutOfMemory;
  }
}

CodecStatus LoadImageFile(const std::string& path, VXBitmap& out, std::optional<uint32_t> background,
                          int* sysError) {
  std::vector<uint8_t> bytes;
  // A read failure returns its status, and sysError receives errno as described in the header.
  const CodecStatus st = platform::ReadFileBytes(path, bytes, sysError);
  if (st != CodecStatus::kOk) return st;
  return DecodeImageToBitmap(bytes.data(), bytes.size(), out, background);
}

}  // namespace vx::sigdata
