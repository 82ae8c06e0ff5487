// TIFF through libtiff on an in-memory stream.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/codecs/codec_internal.h"

namespace vx::platform::codec {
namespace {

// A seekable byte stream behind libtiff's client callbacks. grow is set when writing into the
// caller's vector, data and size when reading, and pos is shared by read, write and seek.
struct MemStream {
  std::vector<uint8_t>* grow = nullptr;  // writing
  const uint8_t* data = nullptr;         // reading
  size_t size = 0;
  uint64_t pos = 0;
};

// A writing stream measures the vector as it is now, since libtiff may seek over or read back
// bytes it has written.
size_t StreamSize(const MemStream& s) { return s.grow ? s.grow->size() : s.size; }

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<MemStream*>(h);
  const size_t total = StreamSize(*s);
  // Reading at or past the end returns 0 bytes, which libtiff treats as a short read.
  if (n < 0 || s->pos >= total) return 0;
  // Copies only what remains; e.g. 100 bytes asked for at pos 90 of a 120-byte stream gives 30.
  const size_t count = std::min(static_cast<size_t>(n), static_cast<size_t>(total - s->pos));
  const uint8_t* src = s->grow ? s->grow->data() : s->data;
  std::memcpy(buf, src + s->pos, count);
  s->pos += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<MemStream*>(h);
  // A reading stream refuses writes with -1, libtiff's failure value.
  if (!s->grow || n < 0) return -1;
  try {
    const size_t end = static_cast<size_t>(s->pos) + static_cast<size_t>(n);
    // Writing past the end (after seeking beyond it) grows the vector, and resize zero-fills any
    // gap.
    if (end > s->grow->size()) s->grow->resize(end);
    std::memcpy(s->grow->data() + s->pos, buf, static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    // Allocation failure is reported as a failed write rather than thrown through libtiff.
    return -1;
  }
  s->pos += static_cast<uint64_t>(n);
  return n;
}

// SEEK_SET counts from 0, SEEK_CUR from pos and SEEK_END from the stream size; the new position is
// returned.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<MemStream*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = s->pos;
  if (whence == SEEK_END) base = StreamSize(*s);
  s->pos = base + off;
  return s->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return StreamSize(*static_cast<MemStream*>(h)); }
// Returning 0 reports that no mapping exists, so libtiff reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Errors are reported through our status, not printed.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets unique_ptr call TIFFClose, which flushes pending output and frees libtiff's state, on every
// return path.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using UniqueTiff = std::unique_ptr<TIFF, TiffCloser>;

UniqueTiff Open(MemStream& stream, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, Silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, Silent, nullptr);
  // Caps any single libtiff allocation at kMaxDecodedPixels × 4 bytes (2^28), the size of the
  // largest accepted RGBA raster.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxDecodedPixels) * 4);
  UniqueTiff tif(TIFFClientOpenExt("memory", mode, &stream, ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc, opts));
  // The options matter only during TIFFClientOpenExt, so they are freed whether or not the open
  // succeeded.
  TIFFOpenOptionsFree(opts);
  return tif;
}

}  // namespace

CodecStatus EncodeTiff(const ImageView& image, TiffCompression compression, int depth,
                       std::vector<uint8_t>& out) {
  // Unsupported depths fall back to 24; e.g. 16 writes 24-bit RGB.
  if (depth != 1 && depth != 8 && depth != 32) depth = 24;
  // CCITT Group 4 codes only bilevel images, so it is kept only at depth 1.
  if (compression == TiffCompression::kCcittGroup4 && depth != 1) compression = TiffCompression::kLzw;
  const int w = image.width, h = image.height;
  // Rows at the written depth. Bilevel rows hold 1 for ink (min-is-white).
  size_t rowBytes = 0;
  std::vector<uint8_t> rows;
  if (depth == 1) {
    rowBytes = (static_cast<size_t>(w) + 7) / 8;
    rows.assign(rowBytes * h, 0);
    for (int y = 0; y < h; ++y) {
      uint8_t* d = &rows[rowBytes * y];
      const uint8_t* s = image.rows + image.stride * static_cast<size_t>(y);
      for (int x = 0; x < w; ++x) {
        bool ink;
        if (image.bpp == 1) {
          // A clear bit is ink, as ImageView defines, and becomes a set bit under min-is-white.
          ink = !(s[x >> 3] & (0x80 >> (x & 7)));
        } else {
          const Bgra p = PixelOf(image, x, y);
          // Threshold at half of 765: (127, 127, 128) sums to 382 and is ink; one more is paper.
          ink = p.b + p.g + p.r <= 382;  // nearer to black
        }
        if (ink) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  } else if (depth == 8) {
    rowBytes = static_cast<size_t>(w);
    rows = GreyRows(image);
  } else if (depth == 24) {
    rowBytes = static_cast<size_t>(w) * 3;
    rows = BgrRowsOnWhite(image);
    // TIFF stores RGB red first, so blue and red swap in each 3-byte pixel.
    for (size_t i = 0; i + 2 < rows.size(); i += 3) std::swap(rows[i], rows[i + 2]);
  } else {
    // Straight RGBA, matching the unassociated-alpha tag set below.
    rowBytes = static_cast<size_t>(w) * 4;
    rows.resize(rowBytes * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Bgra p = PixelOf(image, x, y);
        uint8_t* d = &rows[rowBytes * y + 4 * static_cast<size_t>(x)];
        d[0] = p.r;
        d[1] = p.g;
        d[2] = p.b;
        d[3] = p.a;
      }
    }
  }

  MemStream stream;
  stream.grow = &out;
  // stream must outlive tif, since libtiff calls back into it until TIFFClose; declaring it first
  // destroys it after tif.
  UniqueTiff tif = Open(stream, "w");
  if (!tif) return CodecStatus::kGenericError;
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(DotsPerInch(image)));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(DotsPerInch(image)));
  if (depth == 1) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Min-is-white matches rows that hold 1 for ink.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  } else if (depth == 8) {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  } else {
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, depth / 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    if (depth == 32) {
      // Marks the fourth sample as straight, non-premultiplied opacity.
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
  }
  if (compression == TiffCompression::kCcittGroup4) {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Group 4 is written as one strip holding every row.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(h));
  } else {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Passing 0 lets libtiff choose the rows per strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  }
  // Scanlines go in order, one per row, with sample 0 because all channels are interleaved in one
  // plane.
  for (int y = 0; y < h; ++y) {
    if (TIFFWriteScanline(t, &rows[rowBytes * y], static_cast<uint32_t>(y), 0) < 0) {
      return CodecStatus::kGenericError;
    }
  }
  if (!TIFFWriteDirectory(t)) return CodecStatus::kGenericError;
  // Closing before returning flushes libtiff's buffered output into out, so the caller sees the
  // complete file.
  tif.reset();
  return CodecStatus::kOk;
}

CodecStatus DecodeTiff(const uint8_t* data, size_t size, DecodedImage& out) {
  MemStream stream;
  stream.data = data;
  stream.size = size;
  // "m" turns off memory mapping, so reading goes only through ReadProc.
  UniqueTiff tif = Open(stream, "rm");
  if (!tif) return CodecStatus::kGenericError;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  // A missing tag leaves w or h at 0 and is rejected; sizes above INT_MAX could not be cast to int
  // for CheckedSize.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return CodecStatus::kGenericError;
  if (!CheckedSize(static_cast<int>(w), static_cast<int>(h))) return CodecStatus::kValueOverflow;
  // One packed 32-bit pixel per element, filled by libtiff's RGBA reader, which handles the
  // photometric and compression variants itself.
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  // Converts the first page to RGBA with row 0 at the top; the final 0 keeps it from stopping at
  // the first error.
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
    return CodecStatus::kGenericError;
  }
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.bgra.resize(raster.size() * 4);
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t p = raster[i];
    unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
    const unsigned a = TIFFGetA(p);
    if (a > 0 && a < 255) {  // the RGBA reader premultiplies
      // Undoes the premultiplication with rounding; e.g. a = 128 and stored r = 64 give (16320 +
      // 64) / 128 = 128. Fully transparent and fully opaque pixels are left as read.
      r = std::min(255u, (r * 255 + a / 2) / a);
      g = std::min(255u, (g * 255 + a / 2) / a);
      b = std::min(255u, (b * 255 + a / 2) / a);
    }
    // Stored blue, green, red, opacity, as DecodedImage requires.
    uint8_t* d = &out.bgra[i * 4];
    d[0] = static_cast<uint8_t>(b);
    d[1] = static_cast<uint8_t>(g);
    d[2] = static_cast<uint8_t>(r);
    d[3] = static_cast<uint8_t>(a);
  }
  return CodecStatus::kOk;
}

}  // namespace vx::platform::codec
