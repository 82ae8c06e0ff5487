/*
 * Turns a VXBitmap into the bytes of an image file. SelectImageEncoder fixes the format and its
 * settings from nImageType. ViewOf checks the bitmap and describes its pixels, and the platform
 * codec encodes them into a byte vector. EncodeImageToMemory copies those bytes to the caller's
 * vector, while EncodeImageToFile passes them to the platform file writer. Every failure leaves as
 * a thrown CVXError.
 */
#include "sigdata/image_encoder.h"

#include <new>

#include "sigdata/vx_error.h"

namespace vx::sigdata {

using platform::CodecStatus;
using platform::ImageFormat;

ImageEncoder SelectImageEncoder(int nImageType, int bpp) {
  ImageEncoder e;
  switch (nImageType) {
    case kImageTiff:
      e.mimeType = "image/tiff";
      e.parameterCount = 2;
      e.settings.format = ImageFormat::kTiff;
      // Only 1-bpp images get CCITT group 4, a bilevel compression; any other depth, such as 8 or
      // 24, uses LZW.
      e.settings.tiffCompression =
          bpp == 1 ? platform::TiffCompression::kCcittGroup4 : platform::TiffCompression::kLzw;
      e.settings.colourDepth = bpp;
      break;
    case kImagePng:
      e.mimeType = "image/png";
      e.settings.format = ImageFormat::kPng;
      break;
    case kImageBmp:
      e.mimeType = "image/bmp";
      e.settings.format = ImageFormat::kBmp;
      break;
    case kImageJpeg:
      e.mimeType = "image/jpeg";
      e.parameterCount = 1;
      e.settings.format = ImageFormat::kJpeg;
      e.settings.jpegQuality = 75;
      break;
    case kImageGif:
      e.mimeType = "image/gif";
      e.settings.format = ImageFormat::kGif;
      break;
    default:
      // Unknown types throw before any encoding work, so callers report a bad nImageType ahead of
      // any bitmap or path problem.
      throw CVXError::FromResult(kResultInvalidArg, "nImageType");
  }
  return e;
}

uint32_t ResultOfCodecStatus(CodecStatus status, int sysError) {
  switch (status) {
    case CodecStatus::kOk: return 0;
    case CodecStatus::kOutOfMemory: return kResultOutOfMemory;
    case CodecStatus::kWin32Error:
      // A positive code is kept in the low 16 bits under kResultWin32Base, so 5 gives
      // kResultWin32Base | 5. Zero or a negative code is returned bit for bit, so -1 becomes
      // 0xFFFFFFFF.
      return sysError > 0 ? (kResultWin32Base | (static_cast<uint32_t>(sysError) & 0xFFFF))
                          : static_cast<uint32_t>(sysError);
    case CodecStatus::kFileNotFound: return kResultFileNotFound;
    default: return kResultUnexpected;
  }
}

namespace {

platform::ImageView ViewOf(const VXBitmap& bitmap, uint32_t inkColour, double dpi) {
  // A bitmap with a non-zero status is refused: its out-of-memory status is reported as such, and
  // any other status as a bad pointer.
  if (bitmap.Status() != 0) {
    throw CVXError::FromResult(
        bitmap.Status() == kBitmapNoMemory ? kResultOutOfMemory : kResultPointer, "pBitmap");
  }
  platform::ImageView v;
  v.width = bitmap.Width();
  v.height = bitmap.Height();
  v.bpp = bitmap.BitsPerPixel();
  v.stride = static_cast<size_t>(bitmap.BytesPerRow());
  v.rows = bitmap.Bits().data();
  v.ink = inkColour;
  v.dpi = dpi;
  return v;
}

void Encode(const VXBitmap& bitmap, const ImageEncoder& encoder, uint32_t inkColour, double dpi,
            std::vector<uint8_t>& out, const char* item) {
  const platform::ImageView view = ViewOf(bitmap, inkColour, dpi);
  const CodecStatus st = platform::EncodeImage(view, encoder.settings, out);
  if (st != CodecStatus::kOk) throw CVXError::FromResult(ResultOfCodecStatus(st, 0), item);
}

}  // namespace

void EncodeImageToMemory(const VXBitmap& bitmap, std::vector<uint8_t>& target, int nImageType,
                         int bpp, uint32_t inkColour, double dpi) {
  const ImageEncoder encoder = SelectImageEncoder(nImageType, bpp);
  // Encoding into a local vector leaves target untouched when the codec fails; only the final copy
  // can still fail, and it reports out of memory.
  std::vector<uint8_t> stream;
  Encode(bitmap, encoder, inkColour, dpi, stream, "pStreamImage");
  try {
    target.assign(stream.begin(), stream.end());
  } catch (const std::bad_alloc&) {
    throw CVXError::FromResult(kResultOutOfMemory, "pbtarrImage");
  }
}

void EncodeImageToFile(const VXBitmap& bitmap, const char* szFilePath, int nImageType, int bpp,
                       uint32_t inkColour, double dpi) {
  const ImageEncoder encoder = SelectImageEncoder(nImageType, bpp);
  // Checked after the encoder is chosen, so an invalid type wins over a null path.
  if (szFilePath == nullptr) throw CVXError::FromResult(kResultPointer, "szFilePath");
  std::vector<uint8_t> data;
  Encode(bitmap, encoder, inkColour, dpi, data, "pBitmap");
  int err = 0;
  const CodecStatus st = platform::WriteFileBytes(szFilePath, data, &err);
  if (st != CodecStatus::kOk) throw CVXError::FromResult(ResultOfCodecStatus(st, err), "szFilePath");
}

}  // namespace vx::sigdata
