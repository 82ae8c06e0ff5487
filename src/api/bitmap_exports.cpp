// VXCreateBitmap / VXDeleteBitmap: how a Linux application makes and frees
// the HBITMAPs that the display functions take. They need no pad and no
// controller object.
#include <cstring>
#include <new>

#include "VXPadLib.h"
#include "platform/bitmap_handle.h"
#include "platform/dib.h"

namespace {

// Beyond this many bytes of pixel rows a request is refused rather than tried.
constexpr long long kMaxBitmapBytes = 1LL << 30;

HBITMAP CreateBitmap(int width, int height, int bitsPerPixel, int stride, const void* pixels) noexcept {
  if (width < 1 || height < 1 || pixels == nullptr) return nullptr;
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  const long long rowBytes = (static_cast<long long>(width) * bitsPerPixel + 7) / 8;
  if (stride < rowBytes) return nullptr;
  const long long dibStride = static_cast<long long>(vx::platform::DibStride(width, bitsPerPixel));
  if (dibStride * height > kMaxBitmapBytes) return nullptr;
  try {
    vx::platform::Dib dib = vx::platform::Dib::Make(width, height, bitsPerPixel);
    const auto* src = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
      // Stored bottom-up, as GDI keeps a DIB.
      std::memcpy(dib.Row(height - 1 - y), src + static_cast<size_t>(stride) * y,
                  static_cast<size_t>(rowBytes));
    }
    return vx::platform::NewBitmapHandle(std::move(dib));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

HBITMAP VXCreateBitmap(int width, int height, int bitsPerPixel, int stride, const void* pixels) {
  return CreateBitmap(width, height, bitsPerPixel, stride, pixels);
}
HBITMAP VXCreateBitmap_stdcall(int width, int height, int bitsPerPixel, int stride, const void* pixels) {
  return CreateBitmap(width, height, bitsPerPixel, stride, pixels);
}

void VXDeleteBitmap(HBITMAP bitmap) { vx::platform::DeleteBitmapHandle(bitmap); }
void VXDeleteBitmap_stdcall(HBITMAP bitmap) { vx::platform::DeleteBitmapHandle(bitmap); }

}  // extern "C"
