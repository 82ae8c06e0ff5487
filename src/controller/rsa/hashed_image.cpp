// VXRSACreateHashedImage: the picture a pad of a given model would show for
// a content description, built on the host and hashed as the pad hashes
// its display, so that an application can know the display hash of a
// document before (or without) showing it.
#include <array>
#include <memory>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/bm_desc.h"
#include "controller/exception_status.h"
#include "platform/hash.h"
#include "sigdata/bytes.h"
#include "sigdata/image_decoder.h"
#include "sigdata/image_encoder.h"

namespace vx::controller {
namespace {

struct Canvas {
  int width;
  int height;
  int bpp;
  double dpi;
};

// The display of each model family.
std::optional<Canvas> CanvasOf(int model) {
  switch (model) {
    case 1: case 2: return Canvas{320, 160, 1, 87.60508730329813};
    case 5: case 6: return Canvas{320, 200, 1, 83.8576};
    case 11: case 12: return Canvas{640, 480, 24, 160.04725804863642};
    case 15: case 16: return Canvas{800, 480, 24, 188.14814814814812};
    case 21: case 22: case 23: return Canvas{1280, 800, 24, 149.85250737463127};
    case 31: case 32: case 33: return Canvas{768, 1366, 24, 100.7915676345975};
    default: return std::nullopt;
  }
}

// Options: the hash of the pad-format rows, or the rows or canvas themselves.
constexpr int kHashSha1 = 0, kHashSha256 = 1, kHashSha512 = 2, kPadRows = 3, kCanvasBmp = 4;

// The content description: flags byte (bit 0: white background on colour
// canvases), three zero bytes, u32 image count, then per image i32 x,
// i32 y, u32 length and an image file of that length.
constexpr size_t kContentHeader = 8;
constexpr size_t kImageHeader = 12;

// Draws the content's images onto `canvas`; controller status.
int DrawContent(std::span<const uint8_t> content, sigdata::VXBitmap& canvas) {
  const uint32_t count = sigdata::GetLe32(content.data() + 4);
  size_t at = kContentHeader;
  for (uint32_t i = 0; i < count; ++i) {
    if (content.size() - at < kImageHeader) return kCtlInvalidArgument;
    const auto x = static_cast<int32_t>(sigdata::GetLe32(content.data() + at));
    const auto y = static_cast<int32_t>(sigdata::GetLe32(content.data() + at + 4));
    const uint32_t length = sigdata::GetLe32(content.data() + at + 8);
    at += kImageHeader;
    if (length == 0 || length > content.size() - at) return kCtlInvalidArgument;
    sigdata::VXBitmap image;
    if (sigdata::DecodeImageToBitmap(content.data() + at, length, image) != platform::CodecStatus::kOk)
      return kCtlInvalidArgument;
    if (const int rc = canvas.Draw(x, y, &image, 1.0, 0); rc != 0) return rc;
    at += length;
  }
  return at == content.size() ? kOk : kCtlInvalidArgument;
}

}  // namespace

int CVXPad::RSACreateHashedImage(std::vector<uint8_t>* out, int model, std::span<const uint8_t> content,
                                 uint32_t colour, int options) {
  constexpr std::string_view kName = "CVXPad::RSACreateHashedImage()";
  LogScope scope(*this, kName, "begins; nModel =", model);
  const std::optional<Canvas> canvasSize = CanvasOf(model);
  if (!canvasSize || options < 0 || options > kCanvasBmp) return scope.Return(kCtlInvalidArgument);
  if (!out || content.size() < kContentHeader) return scope.Return(kCtlNullPointer);
  try {
    // Images are drawn in colour; the monochrome models' canvas starts
    // white (all bits 0 in the pad's 1-bpp rows).
    const bool mono = canvasSize->bpp == 1;
    const uint32_t background = mono || (content[0] & 0x1) ? 0xFFFFFF : colour;
    sigdata::VXBitmap canvas = sigdata::VXBitmap::Create(canvasSize->width, canvasSize->height, 24, background);
    if (canvas.Status() != 0) return scope.Return(canvas.Status());
    if (const int rc = DrawContent(content, canvas); rc != kOk) return scope.Return(rc);

    // The rows as the pad keeps them.
    platform::Dib rows = canvas.Pixels();
    const commands::BITMAP source = DescribeDib(rows);
    commands::BITMAP converted{};
    const int mode = mono ? commands::kConvertTo1bpp : commands::kConvertTo24bpp;
    if (int rc = commands::APIConvertImage(-1, mode, &source, &converted); rc != 0)
      return scope.Return(ToControllerStatus(rc));
    std::vector<uint8_t> padRows(size_t(converted.bmWidthBytes) * size_t(converted.bmHeight));
    converted.bmBits = padRows.data();
    if (int rc = commands::APIConvertImage(-1, mode, &source, &converted); rc != 0)
      return scope.Return(ToControllerStatus(rc));

    if (options == kPadRows) {
      *out = std::move(padRows);
      return scope.Return(kOk);
    }
    if (options == kCanvasBmp) {
      std::vector<uint8_t> file;
      sigdata::EncodeImageToMemory(canvas, file, sigdata::kImageBmp, canvasSize->bpp, 0, canvasSize->dpi);
      *out = std::move(file);
      return scope.Return(kOk);
    }
    const platform::HashAlgorithm algorithm = options == kHashSha1     ? platform::HashAlgorithm::kSha1
                                              : options == kHashSha256 ? platform::HashAlgorithm::kSha256
                                                                       : platform::HashAlgorithm::kSha512;
    std::unique_ptr<platform::Hash> hash = platform::Hash::Create(algorithm);
    std::vector<uint8_t> digest;
    if (!hash || !hash->Update(padRows.data(), padRows.size()) || !hash->Value(&digest))
      return scope.Return(kCtlResource);
    *out = std::move(digest);
    return scope.Return(kOk);
  } catch (...) {
    return scope.Return(ToControllerStatus(StatusOfCurrentException()));
  }
}

}  // namespace vx::controller
