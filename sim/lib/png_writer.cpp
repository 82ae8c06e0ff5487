/*
 * Encodes 8-bit RGB buffers as PNG in memory through libpng, with a write callback that appends
 * each chunk to a byte vector, and can write that buffer to a file.
 */
#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace vxsim {

namespace {
void AppendData(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}
}  // namespace

bool EncodePngRgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb, std::vector<uint8_t>& out,
                  bool fast, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  out.clear();
  // Zero sizes and buffers shorter than width * height * 3 are refused; extra bytes are ignored.
  if (width == 0 || height == 0 || rgb.size() < static_cast<size_t>(width) * height * 3) return fail("empty image");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return fail("png_create_write_struct failed");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("png_create_info_struct failed");
  }
  // libpng reports errors by jumping back here; the structures are freed and out may hold partial
  // output.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("libpng error");
  }
  png_set_write_fn(png, &out, &AppendData, &NoFlush);
  if (fast) {
    // Fastest zlib level with only the Sub filter.
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, 0, PNG_FILTER_SUB);
  }
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngRgb(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                 std::string* error) {
  std::vector<uint8_t> png;
  if (!EncodePngRgb(width, height, rgb, png, false, error)) return false;
  // The file is opened only after encoding succeeds; the unique_ptr closes it on every path.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f || std::fwrite(png.data(), 1, png.size(), f.get()) != png.size()) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace vxsim
