#pragma once
// Renders the captured points of a signature into a bitmap: canvas layout
// (size from the resolution or a requested size, margins, alignment), the
// sign time text below the signature, an optional background, smoothed
// pressure-dependent strokes, and the conversion to 1, 24 or 32 bpp.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/rect.h"
#include "sigdata/sign_data_params.h"
#include "sigdata/vx_bitmap.h"

namespace vx::sigdata {

// Rendering flags.
enum RenderFlag : int32_t {
  kRenderKeepSize = 0x1,        // keep the whole canvas instead of cropping to the signature
  kRenderAlignLeft = 0x2,       // neither left nor right: centred
  kRenderAlignRight = 0x4,
  kRenderAlignTop = 0x8,        // neither top nor bottom: centred
  kRenderAlignBottom = 0x10,
  kRenderLargeText = 0x20,      // text box 0.15 x canvas height instead of 0.075 x signature height
  kRenderMonochrome = 0x40,
  kRenderAntiAlias = 0x80,
  kRenderTransparent = 0x100,   // 32 bpp, transparent paper, strokes in the pen colour
  kRenderPressureWidth = 0x200, // a non-zero pen width follows the pressure
};

struct RenderOptions {
  int width = 0;   // below 1 (either): the size follows from the resolution
  int height = 0;
  int bpp = 24;    // 1, 24 or 32
  int penWidth = 0;
  uint32_t penColour = 0;  // 0x00BBGGRR
  int32_t flags = 0;
  std::u16string text;                        // sign time text; empty: none
  const VXBitmap* background = nullptr;       // display content, rows top-down
  std::optional<platform::Rect> overlay;      // display pixels kept free of ink
  double resolution = 0;                      // dots per inch; <= 0: the display's
};

// The geometry the renderer works out before painting.
struct SignatureLayout {
  int canvasWidth = 0;
  int canvasHeight = 0;
  double signatureWidth = 0;   // the display area as it appears on the canvas
  double signatureHeight = 0;
  double offsetX = 0;          // added to every stroke position
  double offsetY = 0;
  double scale = 0;            // sensor units to canvas pixels
  bool hasText = false;
  platform::Rect textRect;
  int fontHeight = 0;          // negative: character height in pixels
  double shrink = 1;           // factor applied when the text did not fit
};

struct RenderedSignature {
  VXBitmap bitmap;             // rows top-down
  uint32_t inkColour = 0;      // 1 bpp: the colour of clear bits
};

// Throws CVXError: a non-positive parameter (invalid argument naming it),
// negative flags ("nOptions"), a depth other than 1, 24, 32 ("nBpp"), no
// points when the layout needs their bounds (-17), canvas or font failures
// ("hbmCanvas", "hFont", -19).
SignatureLayout LayoutSignature(const SignDataParams& params, const RenderOptions& options);
RenderedSignature RenderSignature(const SignDataParams& params, const RenderOptions& options);

}  // namespace vx::sigdata
