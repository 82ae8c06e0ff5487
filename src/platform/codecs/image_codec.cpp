/*
 * Entry points for encoding and decoding images and for reading and writing files, plus helpers
 * the format codecs share. EncodeImage checks the view, then hands it to the encoder for the
 * requested format. DecodeImage picks a decoder from the leading magic bytes. Both catch
 * exceptions, turn them into status codes, and leave output empty on failure.
 */
#include "platform/codecs/image_codec.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/codecs/codec_internal.h"

namespace vx::platform {
namespace codec {

// The product is taken in 64 bits, so large sides cannot wrap before the comparison.
bool CheckedSize(int width, int height) {
  return width > 0 && height > 0 &&
         static_cast<long long>(width) * height <= kMaxDecodedPixels;
}

double DotsPerInch(const ImageView& image) { return image.dpi > 0 ? image.dpi : 96.0; }

uint32_t PixelsPerMetre(const ImageView& image) {
  // 96 dpi / 0.0254 = 3779.5, which rounds to 3780.
  return static_cast<uint32_t>(std::lround(DotsPerInch(image) / 0.0254));
}

std::vector<uint8_t> BgrRowsOnWhite(const ImageView& image) {
  std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.height * 3);
  uint8_t* d = out.data();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Bgra p = PixelOf(image, x, y);
      auto on_white = [&](unsigned c) {
        // Alpha-blends over white, with +127 rounding to nearest. Alpha 0 gives 255. Alpha 128 on
        // channel 0 gives (255*127 + 127)/255 = 127.
        return static_cast<uint8_t>((c * p.a + 255u * (255u - p.a) + 127) / 255);
      };
      *d++ = on_white(p.b);
      *d++ = on_white(p.g);
      *d++ = on_white(p.r);
    }
  }
  return out;
}

std::vector<uint8_t> GreyRows(const ImageView& image) {
  std::vector<uint8_t> out(static_cast<size_t>(image.width) * image.height);
  uint8_t* d = out.data();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Unweighted mean of the three channels, nudged upward: 255, 255, 254 gives 765/3 = 255.
      const Bgra p = PixelOf(image, x, y);
      *d++ = static_cast<uint8_t>((p.b + p.g + p.r + 1) / 3);
    }
  }
  return out;
}

}  // namespace codec

CodecStatus EncodeImage(const ImageView& image, const EncodeSettings& settings,
                        std::vector<uint8_t>& out) noexcept {
  // The stride must hold at least ceil(width*bpp/8) bytes, or row reads would run past each row.
  if (image.rows == nullptr || image.width < 1 || image.height < 1 ||
      !IsSupportedDepth(image.bpp) ||
      image.stride < (static_cast<size_t>(image.width) * image.bpp + 7) / 8) {
    return CodecStatus::kInvalidParameter;
  }
  // Encoders append, so earlier contents are dropped first.
  out.clear();
  try {
    switch (settings.format) {
      case ImageFormat::kTiff:
        return codec::EncodeTiff(image, settings.tiffCompression, settings.colourDepth, out);
      case ImageFormat::kPng: return codec::EncodePng(image, out);
      case ImageFormat::kBmp: return codec::EncodeBmp(image, out);
      case ImageFormat::kJpeg: return codec::EncodeJpeg(image, settings.jpegQuality, out);
      case ImageFormat::kGif: return codec::EncodeGif(image, out);
    }
    // Reached only for a format value outside the listed cases.
    return CodecStatus::kInvalidParameter;
  } catch (const std::bad_alloc&) {
    out.clear();
    return CodecStatus::kOutOfMemory;
  } catch (...) {
    out.clear();
    return CodecStatus::kGenericError;
  }
}

CodecStatus DecodeImage(const uint8_t* data, size_t size, DecodedImage& out) noexcept {
  // Output is reset first, so a failure never leaves a previous image behind.
  out = DecodedImage{};
  if (data == nullptr || size < 4) return CodecStatus::kUnknownImageFormat;
  try {
    CodecStatus st = CodecStatus::kUnknownImageFormat;
    // Formats are told apart only by their leading bytes. Data of at least 4 bytes that matches
    // none returns unknown format.
    if (data[0] == 'B' && data[1] == 'M') {
      st = codec::DecodeBmp(data, size, out);
    } else if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
      st = codec::DecodePng(data, size, out);
    } else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
      st = codec::DecodeJpeg(data, size, out);
    } else if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
      st = codec::DecodeGif(data, size, out);
    } else if (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0) {
      st = codec::DecodeTiff(data, size, out);
    }
    // A decoder may fill part of out before failing; that partial result is discarded.
    if (st != CodecStatus::kOk) out = DecodedImage{};
    return st;
  } catch (const std::bad_alloc&) {
    out = DecodedImage{};
    return CodecStatus::kOutOfMemory;
  } catch (...) {
    out = DecodedImage{};
    return CodecStatus::kGenericError;
  }
}

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// ENOENT maps to file-not-found; any other error maps to the system error status, with the errno
// passed back when sysError is given.
CodecStatus SystemFailure(int err, int* sysError) {
  if (sysError) *sysError = err;
  return err == ENOENT ? CodecStatus::kFileNotFound : CodecStatus::kWin32Error;
}
}  // namespace

CodecStatus ReadFileBytes(const std::string& path, std::vector<uint8_t>& out,
                          int* sysError) noexcept {
  out.clear();
  UniqueFile f(std::fopen(path.c_str(), "rb"));
  // Reads in 64 KiB chunks until fread returns 0. ferror then tells a read error apart from end of
  // file.
  if (!f) return SystemFailure(errno, sysError);
  try {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.insert(out.end(), buf, buf + n);
    if (std::ferror(f.get())) return SystemFailure(EIO, sysError);
  } catch (const std::bad_alloc&) {
    out.clear();
    return CodecStatus::kOutOfMemory;
  }
  return CodecStatus::kOk;
}

CodecStatus WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data,
                           int* sysError) noexcept {
  UniqueFile f(std::fopen(path.c_str(), "wb"));
  if (!f) return SystemFailure(errno, sysError);
  // Empty data writes nothing and still creates or truncates the file. When errno is 0 on a short
  // write, EIO is reported.
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) {
    return SystemFailure(errno ? errno : EIO, sysError);
  }
  // Buffered bytes are flushed at fclose, so its result is checked. The handle is released first
  // so the deleter does not close it again.
  if (std::fclose(f.release()) != 0) return SystemFailure(errno ? errno : EIO, sysError);
  return CodecStatus::kOk;
}

}  // namespace vx::platform
