#pragma once
// Image file encoders and decoders (the GDI+ codecs' stand-in) on libtiff,
// libpng, libjpeg-turbo, giflib and our own BMP code. The callers choose the
// format and its parameters; this layer only writes and reads the files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::platform {

enum class ImageFormat { kTiff, kPng, kBmp, kJpeg, kGif };

// Outcome of a codec call. The values are GDI+'s status numbers, so callers
// that map GDI+ results keep one table.
enum class CodecStatus : int {
  kOk = 0,
  kGenericError = 1,
  kInvalidParameter = 2,
  kOutOfMemory = 3,
  kWin32Error = 7,  // a system call failed; see the errno reported with it
  kFileNotFound = 10,
  kValueOverflow = 11,  // dimensions past kMaxDecodedPixels
  kUnknownImageFormat = 13,
};

// An image to encode, rows top-down, in the pixel formats of platform/dib.h
// (1, 8, 16, 24 or 32 bpp). A 1-bpp image is drawn in `ink` where a bit is
// clear and in `paper` where it is set (0x00BBGGRR; black and white by default).
struct ImageView {
  int width = 0;
  int height = 0;
  int bpp = 0;
  size_t stride = 0;
  const uint8_t* rows = nullptr;
  uint32_t ink = 0x000000;
  uint32_t paper = 0xFFFFFF;
  // Dots per inch the file states; 0: 96 in BMP and TIFF, none in PNG and
  // JPEG. GIF has no field for it.
  double dpi = 0;
};

enum class TiffCompression { kLzw = 2, kCcittGroup4 = 4 };

struct EncodeSettings {
  ImageFormat format = ImageFormat::kPng;
  // TIFF only: compression and the colour depth written (1, 8, 24 or 32;
  // the image is converted to it). Other formats keep the image's depth;
  // JPEG and GIF, which carry no opacity, put 32-bpp images on white.
  TiffCompression tiffCompression = TiffCompression::kLzw;
  int colourDepth = 24;
  int jpegQuality = 75;
};

CodecStatus EncodeImage(const ImageView& image, const EncodeSettings& settings,
                        std::vector<uint8_t>& out) noexcept;

// A decoded image: rows top-down, 4 bytes per pixel (blue, green, red,
// opacity, not premultiplied), no padding.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

// Recognises BMP, PNG, JPEG, GIF (first frame) and TIFF (first page).
CodecStatus DecodeImage(const uint8_t* data, size_t size, DecodedImage& out) noexcept;

// Whole-file helpers. On kWin32Error or kFileNotFound, *sysError (when
// given) receives errno.
CodecStatus ReadFileBytes(const std::string& path, std::vector<uint8_t>& out,
                          int* sysError = nullptr) noexcept;
CodecStatus WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data,
                           int* sysError = nullptr) noexcept;

// Largest decoded image accepted (pixels), so a hostile header cannot ask
// for gigabytes; larger ones give kValueOverflow.
inline constexpr long long kMaxDecodedPixels = 1LL << 26;

}  // namespace vx::platform
