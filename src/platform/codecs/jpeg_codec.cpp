// JPEG through libjpeg-turbo, in memory; library errors leave by longjmp.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/codecs/codec_internal.h"

namespace vx::platform::codec {
namespace {

// libjpeg hands OnJpegError only the jpeg_error_mgr pointer; keeping mgr as the first member lets
// that pointer be cast back to the whole struct to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Installed as error_exit in place of libjpeg's default, which ends the process. It never returns:
// jumping back to the setjmp in CompressRows or DecompressInto turns any library error into a
// false return.
void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Replaces emit_message so warnings and trace messages are dropped rather than printed.
void Quiet(j_common_ptr, int) {}

// Only plain data in this frame: longjmp may leave it.
bool CompressRows(const uint8_t* pixels, int width, int height, int components, int quality, int dpi,
                  unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = Quiet;
  // Nonzero only after a longjmp from OnJpegError, which can come only after jpeg_create_compress,
  // so the struct exists and destroying it frees libjpeg's memory.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg mallocs *buffer and grows it as output arrives; the caller frees it whether or not
  // compression succeeds.
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  // JCS_EXT_BGR is libjpeg-turbo's extension that takes blue-green-red bytes as they are, so no
  // channel swap pass is needed.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (dpi > 0) {
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(dpi);
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Input rows must be packed without padding: components bytes per pixel, width pixels per row.
  const size_t stride = static_cast<size_t>(width) * components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// The caller presets status to kGenericError; only the size and memory checks overwrite it, so a
// longjmp from libjpeg reports kGenericError.
struct DecodeJob {
  const uint8_t* data;
  size_t size;
  DecodedImage* out;
  CodecStatus status;
};

// Resizes out->bgra between the header and the scanlines; the vector lives
// in the caller, so a longjmp here leaks nothing.
bool DecompressInto(DecodeJob& job) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = Quiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, job.data, static_cast<unsigned long>(job.size));
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg cannot convert CMYK or YCCK to BGRA, so those decode as four CMYK bytes per pixel and
  // are turned into BGRA after the scanlines are read.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // Fills output_width and output_height from the header, so the size check and the allocation
  // happen before any pixel is decoded.
  jpeg_calc_output_dimensions(&cinfo);
  if (!CheckedSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)) ||
      cinfo.output_width > 0x7FFFFFFF || cinfo.output_height > 0x7FFFFFFF) {
    job.status = CodecStatus::kValueOverflow;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  job.out->width = static_cast<int>(cinfo.output_width);
  job.out->height = static_cast<int>(cinfo.output_height);
  // Catching bad_alloc keeps the exception from passing through libjpeg's C frames and out of the
  // noexcept API; it becomes kOutOfMemory.
  try {
    job.out->bgra.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 4);
  } catch (const std::bad_alloc&) {
    job.status = CodecStatus::kOutOfMemory;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * 4;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = job.out->bgra.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (cmyk) {
    // Adobe writes CMYK inverted: each byte is already 255 - ink.
    for (size_t i = 0; i + 3 < job.out->bgra.size(); i += 4) {
      uint8_t* p = &job.out->bgra[i];
      // Example: c = 255 and k = 255 (no cyan, no black) give red 255·255/255 = 255, while c = 0
      // (full cyan) gives red 0.
      const unsigned c = p[0], m = p[1], ye = p[2], k = p[3];
      p[0] = static_cast<uint8_t>(ye * k / 255);
      p[1] = static_cast<uint8_t>(m * k / 255);
      p[2] = static_cast<uint8_t>(c * k / 255);
      p[3] = 255;
    }
  }
  return true;
}

}  // namespace

CodecStatus EncodeJpeg(const ImageView& image, int quality, std::vector<uint8_t>& out) {
  // 8-bpp images are written as one-component greyscale; every other depth becomes packed BGR,
  // with 32-bpp pixels composited on white.
  const bool grey = image.bpp == 8;
  const std::vector<uint8_t> pixels = grey ? GreyRows(image) : BgrRowsOnWhite(image);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Rounds and clamps to the 16-bit density field, so 299.6 dpi becomes 300 and 70000 becomes
  // 65535; a dpi of 0 or less passes 0, which leaves libjpeg's default density.
  const int dpi = image.dpi > 0 ? static_cast<int>(std::clamp(std::lround(image.dpi), 1L, 65535L)) : 0;
  const bool ok = CompressRows(pixels.data(), image.width, image.height, grey ? 1 : 3, quality, dpi,
                               &buffer, &size);
  if (ok) out.assign(buffer, buffer + size);
  // Also runs on failure, since jpeg_mem_dest may already have allocated; freeing a still-null
  // pointer does nothing.
  std::free(buffer);
  return ok ? CodecStatus::kOk : CodecStatus::kGenericError;
}

CodecStatus DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out) {
  DecodeJob job{data, size, &out, CodecStatus::kGenericError};
  return DecompressInto(job) ? CodecStatus::kOk : job.status;
}

}  // namespace vx::platform::codec
