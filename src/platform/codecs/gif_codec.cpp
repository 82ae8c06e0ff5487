// GIF through giflib, in memory. Colour images are reduced to 256 colours
// (platform/codecs/median_cut.h); the first frame is what a reader gets.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/codecs/codec_internal.h"
#include "platform/codecs/median_cut.h"

namespace vx::platform::codec {
namespace {

// giflib write callback: appends to the vector passed to EGifOpen. Returning a count short of
// length tells giflib the write failed.
int WriteToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return 0;  // giflib reports a write error
  }
  return length;
}

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// giflib read callback: copies at most what remains, so a truncated file yields short reads
// instead of reads past the buffer.
int ReadFromMemory(GifFileType* gif, GifByteType* buf, int length) {
  auto* in = static_cast<MemoryReader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(length), in->size - in->at);
  std::memcpy(buf, in->data + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

struct ColorMapDeleter {
  void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using UniqueColorMap = std::unique_ptr<ColorMapObject, ColorMapDeleter>;

// Deleters that close the giflib handle on early returns; the close result is discarded.
struct EncoderCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    EGifCloseFile(g, &err);
  }
};
struct DecoderCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

}  // namespace

CodecStatus EncodeGif(const ImageView& image, std::vector<uint8_t>& out) {
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  IndexedImage indexed;
  if (image.bpp == 1) {
    indexed.palette = {BgraOf(image.ink), BgraOf(image.paper)};
    indexed.indices.resize(pixels);
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* row = image.rows + image.stride * static_cast<size_t>(y);
      for (int x = 0; x < image.width; ++x) {
        // One bit per pixel, most significant bit first; the bit value is used directly as the
        // palette index.
        indexed.indices[static_cast<size_t>(y) * image.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      }
    }
  } else if (image.bpp == 8) {
    // Grey images use an identity ramp, so each grey byte is its own index.
    for (int i = 0; i < 256; ++i) {
      const auto g = static_cast<uint8_t>(i);
      indexed.palette.push_back(Bgra{g, g, g, 255});
    }
    indexed.indices = GreyRows(image);
  } else {
    const std::vector<uint8_t> bgr = BgrRowsOnWhite(image);
    // Other depths are composited onto white, then reduced to at most 256 colours.
    indexed = QuantizeBgr(bgr.data(), pixels, 256);
  }
  // GIF colour tables have a power-of-two size of at least 2, so 3 colours give a map of 4. Unused
  // slots stay black.
  int mapSize = 2;
  while (mapSize < static_cast<int>(indexed.palette.size())) mapSize <<= 1;
  std::vector<GifColorType> colours(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
  for (size_t i = 0; i < indexed.palette.size(); ++i) {
    colours[i] = GifColorType{indexed.palette[i].r, indexed.palette[i].g, indexed.palette[i].b};
  }
  UniqueColorMap map(GifMakeMapObject(mapSize, colours.data()));
  if (!map) return CodecStatus::kOutOfMemory;

  int err = 0;
  // Each write goes through WriteToVector into out.
  std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&out, WriteToVector, &err));
  if (!gif) return CodecStatus::kOutOfMemory;
  // Colour resolution 8 and background index 0 with the global map; the image covers the whole
  // screen, not interlaced, with no local map.
  if (EGifPutScreenDesc(gif.get(), image.width, image.height, 8, 0, map.get()) == GIF_ERROR ||
      EGifPutImageDesc(gif.get(), 0, 0, image.width, image.height, false, nullptr) == GIF_ERROR) {
    return CodecStatus::kGenericError;
  }
  for (int y = 0; y < image.height; ++y) {
    if (EGifPutLine(gif.get(), &indexed.indices[static_cast<size_t>(y) * image.width], image.width) ==
        GIF_ERROR) {
      return CodecStatus::kGenericError;
    }
  }
  // The handle is released first, so the deleter does not close it a second time and the close
  // result can be returned.
  GifFileType* raw = gif.release();
  return EGifCloseFile(raw, &err) == GIF_OK ? CodecStatus::kOk : CodecStatus::kGenericError;
}

CodecStatus DecodeGif(const uint8_t* data, size_t size, DecodedImage& out) {
  // Reads start at offset 0 and advance as giflib pulls bytes.
  MemoryReader reader{data, size, 0};
  int err = 0;
  std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&reader, ReadFromMemory, &err));
  if (!gif) return CodecStatus::kGenericError;
  // The logical screen size bounds the output buffer, so it must be positive and within the pixel
  // limit.
  if (!CheckedSize(gif->SWidth, gif->SHeight)) {
    return gif->SWidth < 1 || gif->SHeight < 1 ? CodecStatus::kGenericError : CodecStatus::kValueOverflow;
  }
  // -1 matches no index, so nothing is transparent unless a graphics control block sets it.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return CodecStatus::kGenericError;
    // Reaching the end before any image counts as failure.
    if (type == TERMINATE_RECORD_TYPE) return CodecStatus::kGenericError;  // no image
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return CodecStatus::kGenericError;
      while (ext != nullptr) {
        // ext[0] is the sub-block length; a graphics control block needs 4 bytes. A later block
        // overrides an earlier one.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
          GraphicsControlBlock gcb;
          if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        }
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return CodecStatus::kGenericError;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return CodecStatus::kGenericError;
    const GifImageDesc& desc = gif->Image;
    // A local colour map takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || desc.Width < 1 || desc.Height < 1 ||
        !CheckedSize(desc.Width, desc.Height)) {
      return CodecStatus::kGenericError;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    // The screen starts fully transparent; pixels outside the frame, or with the transparent
    // index, stay zero.
    out.bgra.assign(static_cast<size_t>(out.width) * out.height * 4, 0);  // transparent
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced rows come in four passes: 0,8,16…; then 4,12…; then 2,6,10…; then 1,3,5…
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = desc.Interlace ? kStart[pass] : 0;
      const int step = desc.Interlace ? kStep[pass] : 1;
      for (int y = start; y < desc.Height; y += step) {
        // Each line is read even when it falls off the screen, so the decoder stays in step with
        // the stream.
        if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return CodecStatus::kGenericError;
        const int ty = desc.Top + y;
        if (ty < 0 || ty >= out.height) continue;
        for (int x = 0; x < desc.Width; ++x) {
          const int tx = desc.Left + x;
          const int idx = line[static_cast<size_t>(x)];
          // Pixels outside the screen, transparent pixels and indices past the map's colour count
          // are skipped.
          if (tx < 0 || tx >= out.width || idx == transparent || idx >= map->ColorCount) continue;
          uint8_t* d = &out.bgra[(static_cast<size_t>(ty) * out.width + tx) * 4];
          d[0] = map->Colors[idx].Blue;
          d[1] = map->Colors[idx].Green;
          d[2] = map->Colors[idx].Red;
          d[3] = 255;
        }
      }
    }
    // Only the first image is decoded; later frames are ignored.
    return CodecStatus::kOk;
  }
}

}  // namespace vx::platform::codec
