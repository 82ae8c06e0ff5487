#pragma once
// Writes a VXBitmap (rows top-down) as TIFF, PNG, BMP, JPEG or GIF into a
// byte array or a file. Failures throw CVXError with a system result value
// (E_INVALIDARG, E_OUTOFMEMORY, ...) and the name of the failing item.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "sigdata/vx_bitmap.h"

namespace vx::sigdata {

// File types (nImageType).
enum ImageFileType : int {
  kImageTiff = 0,
  kImagePng = 1,
  kImageBmp = 2,
  kImageJpeg = 3,
  kImageGif = 4,
};

// The encoder chosen for a file type: its MIME type and parameters.
struct ImageEncoder {
  const char* mimeType = nullptr;
  int parameterCount = 0;  // TIFF: compression and colour depth; JPEG: quality
  platform::EncodeSettings settings;
};

// TIFF: CCITT group 4 for 1 bpp, else LZW, colour depth = bpp.
// JPEG: quality 75. Throws E_INVALIDARG naming "nImageType" for other types.
ImageEncoder SelectImageEncoder(int nImageType, int bpp);

// The system result value for a codec outcome: 0 ok; out of memory
// 0x8007000E; a failed system call 0x80070000 | errno (the errno itself
// when not positive); file not found 2; anything else E_UNEXPECTED.
uint32_t ResultOfCodecStatus(platform::CodecStatus status, int sysError);

// The bitmap's 1-bpp pixels are drawn in `inkColour` where a bit is clear
// (white where set) by the formats that have a palette; TIFF keeps black.
// `dpi` is the resolution the file states (0: the codecs' default, see
// platform::ImageView).
void EncodeImageToMemory(const VXBitmap& bitmap, std::vector<uint8_t>& target, int nImageType,
                         int bpp, uint32_t inkColour = 0, double dpi = 0);
// szFilePath is UTF-8; null throws E_POINTER naming "szFilePath".
void EncodeImageToFile(const VXBitmap& bitmap, const char* szFilePath, int nImageType, int bpp,
                       uint32_t inkColour = 0, double dpi = 0);

}  // namespace vx::sigdata
