// PNG through libpng: the full writer (so bit depth, palette and
// compression are ours to choose) and the simplified reader.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/codecs/codec_internal.h"

namespace vx::platform::codec {
namespace {

// Carries the output vector to WriteToVector through libpng's io pointer.
struct PngSink {
  std::vector<uint8_t>* out;
};

// libpng's write callback; appends each piece of encoded output to the sink's vector.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    // bad_alloc must not unwind through libpng's C frames, so it becomes png_error, which longjmps
    // to WritePng's setjmp and makes it return false.
    png_error(png, "out of memory");
  }
}

// Output goes to memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

// Everything the writer needs, prepared before setjmp so that no C++ object
// with a destructor lives in the frame that longjmp may leave.
struct PngJob {
  int width, height, bitDepth, colourType;
  bool bgr;
  png_color palette[2];
  int paletteSize;
  png_uint_32 pixelsPerMetre;  // 0: no pHYs chunk
  // Top-down row pointers into a vector owned by EncodePng, which outlives WritePng.
  png_bytep* rows;
};

bool WritePng(const PngJob& job, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  PngSink sink{&out};
  // Reached again on any libpng error after this point; destroying both structs frees the
  // library's state.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, WriteToVector, FlushNothing);
  // Signature images are mostly flat areas: run-length deflate with the
  // no filter compresses them about as well at a fraction of the time.
  png_set_compression_level(png, 6);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height),
               job.bitDepth, job.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  if (job.paletteSize > 0) png_set_PLTE(png, info, job.palette, job.paletteSize);
  if (job.pixelsPerMetre > 0)
    png_set_pHYs(png, info, job.pixelsPerMetre, job.pixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Input rows are blue first; png_set_bgr has libpng swap them into the red-first order PNG
  // stores.
  if (job.bgr) png_set_bgr(png);
  png_write_image(png, job.rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

CodecStatus EncodePng(const ImageView& image, std::vector<uint8_t>& out) {
  PngJob job{};
  job.width = image.width;
  job.height = image.height;
  // A dpi of 0 or less writes no pHYs chunk.
  job.pixelsPerMetre = image.dpi > 0 ? PixelsPerMetre(image) : 0;
  std::vector<uint8_t> converted;
  const uint8_t* base = image.rows;
  size_t stride = image.stride;
  switch (image.bpp) {
    case 1:
      job.bitDepth = 1;
      // Palette index 0 is ink and 1 is paper, so a clear bit draws ink and a set bit paper, as
      // ImageView defines.
      if (image.ink == 0x000000 && image.paper == 0xFFFFFF) {
        job.colourType = PNG_COLOR_TYPE_GRAY;  // a set bit is white in both
      } else {
        job.colourType = PNG_COLOR_TYPE_PALETTE;
        for (int i = 0; i < 2; ++i) {
          const Bgra c = BgraOf(i == 0 ? image.ink : image.paper);
          job.palette[i] = png_color{c.r, c.g, c.b};
        }
        job.paletteSize = 2;
      }
      break;
    case 8:
      job.bitDepth = 8;
      job.colourType = PNG_COLOR_TYPE_GRAY;
      break;
    case 32:
      job.bitDepth = 8;
      // 32-bpp input is BGRA and is written as RGBA with its opacity kept, after the bgr swap.
      job.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
      job.bgr = true;
      break;
    // 16 bpp has no PNG form, so it is converted to packed 24-bit BGR on white and then written
    // through the RGB case below.
    case 16:
      converted = BgrRowsOnWhite(image);
      base = converted.data();
      stride = static_cast<size_t>(image.width) * 3;
      [[fallthrough]];
    // Covers 24 bpp, whose rows are used as they are, with the image's own stride.
    default:
      job.bitDepth = 8;
      job.colourType = PNG_COLOR_TYPE_RGB;
      job.bgr = true;
      break;
  }
  std::vector<png_bytep> rows(static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    rows[static_cast<size_t>(y)] = const_cast<png_bytep>(base + stride * static_cast<size_t>(y));
  }
  job.rows = rows.data();
  // Reserves an eighth of the raw bytes plus header room; e.g. 1000 rows of 3000 bytes reserve
  // 375000 + 1024 = 376024. It is only a hint, since WriteToVector grows past it.
  out.reserve(static_cast<size_t>(image.height) * stride / 8 + 1024);
  return WritePng(job, out) ? CodecStatus::kOk : CodecStatus::kGenericError;
}

CodecStatus DecodePng(const uint8_t* data, size_t size, DecodedImage& out) {
  png_image img;
  // The simplified API needs a zeroed png_image with version set before begin_read.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return CodecStatus::kGenericError;
  // Sizes that CheckedSize refuses give kValueOverflow before the pixel buffer is allocated.
  if (!CheckedSize(static_cast<int>(img.width), static_cast<int>(img.height)) ||
      img.width > 0x7FFFFFFF || img.height > 0x7FFFFFFF) {
    png_image_free(&img);
    return CodecStatus::kValueOverflow;
  }
  // Set after the header is read, so libpng converts any PNG colour type to 4-byte BGRA with
  // straight opacity.
  img.format = PNG_FORMAT_BGRA;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  // For BGRA with packed rows, this is width × height × 4, matching the row stride of 0 passed
  // below.
  out.bgra.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, out.bgra.data(), 0, nullptr)) {
    png_image_free(&img);
    return CodecStatus::kGenericError;
  }
  return CodecStatus::kOk;
}

}  // namespace vx::platform::codec
