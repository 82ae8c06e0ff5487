#pragma once
// Reads BMP, PNG, JPEG, GIF and TIFF images into a VXBitmap (rows top-down).
// The outcome is the codec status (values as GDI+'s), which callers map to
// their own codes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/codecs/image_codec.h"
#include "sigdata/vx_bitmap.h"

namespace vx::sigdata {

// Without a background the result has 32 bpp with the image's opacity;
// with one, 24 bpp with the image laid over that colour (0x00BBGGRR).
platform::CodecStatus DecodeImageToBitmap(const uint8_t* data, size_t size, VXBitmap& out,
                                          std::optional<uint32_t> background = std::nullopt);
// path is UTF-8. sysError receives errno when the file cannot be read.
platform::CodecStatus LoadImageFile(const std::string& path, VXBitmap& out,
                                    std::optional<uint32_t> background = std::nullopt,
                                    int* sysError = nullptr);

}  // namespace vx::sigdata
