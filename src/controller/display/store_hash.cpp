/*
 * Computes the MD5 of a picture row by row, top first, in the pad's layout. 1-bpp rows are copied
 * with the unused trailing bits cleared, and 24-bpp rows become two bytes per pixel in RGB565, low
 * byte first. Finish copies the 16-byte digest into the store hash, returning kCtlResource if the
 * digest has another size.
 */
#include "controller/display/store_hash.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "controller/status.h"
#include "platform/hash.h"

namespace vx::controller {

namespace {

int Finish(platform::Hash& md5, StoreHash* out) {
  std::vector<uint8_t> digest;
  if (!md5.Value(&digest) || digest.size() != out->size()) return kCtlResource;
  std::copy(digest.begin(), digest.end(), out->begin());
  return 0;
}

}  // namespace

int PadPictureHash(const sigdata::VXBitmap& picture, StoreHash* out) {
  const int bpp = picture.BitsPerPixel();
  // A picture whose status is non-zero returns that status before any hashing.
  if (picture.Status() != 0) return picture.Status();
  if (bpp != 1 && bpp != 24) return kCtlInvalidArgument;
  auto md5 = platform::Hash::Create(platform::HashAlgorithm::kMd5);
  if (!md5) return kCtlResource;
  const int width = picture.Width();
  try {
    // Row buffer size: 1 bpp rounds up to whole bytes (width 10 gives 2), 24 bpp takes 2 bytes per
    // pixel.
    std::vector<uint8_t> row(bpp == 1 ? (static_cast<size_t>(width) + 7) / 8 : 2 * static_cast<size_t>(width));
    for (int y = 0; y < picture.Height(); ++y) {
      const uint8_t* src = picture.Row(y);
      if (bpp == 1) {
        std::memcpy(row.data(), src, row.size());
        // Example: width 10 leaves 2 pixels in the last byte; 0xFF00 >> 2 is 0x3FC0, cast to 0xC0,
        // which keeps only the two high bits.
        if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF00 >> (width % 8));
      } else {
        for (int x = 0; x < width; ++x) {
          const uint16_t p = PadRgb565(src + 3 * static_cast<size_t>(x));
          row[2 * static_cast<size_t>(x)] = static_cast<uint8_t>(p);
          row[2 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(p >> 8);
        }
      }
      // A failed update returns kCtlResource at once, leaving out unchanged.
      if (!md5->Update(row.data(), row.size())) return kCtlResource;
    }
  } catch (const std::bad_alloc&) {
    return kCtlOutOfMemory;
  }
  return Finish(*md5, out);
}

}  // namespace vx::controller
