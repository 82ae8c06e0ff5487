/*
 * The export options are resolved by PlanSignatureImage into a file type, a depth and rendering
 * flags. SaveSignatureImage applies that plan to the stored points and the pad context, renders
 * them and encodes the result. Any exception from rendering or encoding becomes a status code.
 * ScaleSensorToDisplay stands apart and converts one sensor length with the display's fit factor.
 */
#include "controller/signature/signature_image.h"

#include <cmath>

#include "controller/exception_status.h"
#include "sigdata/image_encoder.h"
#include "sigdata/render/signature_renderer.h"
#include "sigdata/vx_error.h"

namespace vx::controller {

int PlanSignatureImage(const SignatureImageRequest& request, bool monochromeDisplay,
                       SignatureImagePlan& plan) {
  int fileType = request.fileType;
  int32_t options = request.options;
  // Type 11 is rewritten as PNG with transparency forced on; any other type outside 0..4 is
  // rejected.
  if (fileType == 11) {
    fileType = sigdata::kImagePng;
    options |= kImgTransparent;
  } else if (fileType < 0 || fileType > 4) {
    return sigdata::kVXErrInvalidArgument;
  }
  if (fileType != sigdata::kImagePng) options &= ~kImgTransparent;

  const bool background = (options & kImgBackground) != 0;
  // When the caller set neither depth bit, one is chosen. For example, black ink with no
  // transparency and no background (or a 1-bit display) gives monochrome; anything else gives
  // anti-aliasing.
  if ((options & (kImgMonochrome | kImgAntiAlias)) == 0) {
    // A transparent PNG needs the opacity channel, which a 1-bit image has
    // not: a black pen would otherwise give an opaque 1-bit file for it.
    const bool transparent = (options & kImgTransparent) != 0;
    if (request.penColour == 0 && !transparent && (monochromeDisplay || !background))
      options |= kImgMonochrome;
    else
      options |= kImgAntiAlias;
  }
  // Even with the monochrome bit, the cases below still force 24 bits. Anti-aliasing is always at
  // least 24 bits.
  int bpp = 24;
  if ((options & kImgAntiAlias) == 0) {
    bpp = 1;
    // Grey levels are needed for a coloured background, coloured ink next
    // to text or background, and the shaded strokes of pen width 0.
    if ((background && !monochromeDisplay) ||
        (request.penColour != 0 && (options & (kImgTimeText | kImgBackground)) != 0) ||
        request.penWidth < 1)
      bpp = 24;
  }
  // A transparent image gains an alpha channel.
  if (bpp == 24 && (options & kImgTransparent) != 0) bpp = 32;

  // Option bits 0x8..0x400, 0x1000 and 0x4000 are the rendering flags 0x1..0x200.
  static constexpr struct {
    int32_t option, flag;
  } kFlagMap[] = {{0x8, sigdata::kRenderKeepSize},     {0x10, sigdata::kRenderAlignLeft},
                  {0x20, sigdata::kRenderAlignRight},  {0x40, sigdata::kRenderAlignTop},
                  {0x80, sigdata::kRenderAlignBottom}, {0x100, sigdata::kRenderLargeText},
                  {0x200, sigdata::kRenderMonochrome}, {0x400, sigdata::kRenderAntiAlias},
                  {0x1000, sigdata::kRenderTransparent}, {0x4000, sigdata::kRenderPressureWidth}};
  // Option bits missing from the table, such as time text, background, overlay and current
  // display, never become render flags.
  int32_t flags = 0;
  for (const auto& m : kFlagMap)
    if (options & m.option) flags |= m.flag;

  plan.fileType = fileType;
  plan.options = options;
  plan.bpp = bpp;
  plan.renderFlags = flags;
  return 0;
}

int SaveSignatureImage(const sigdata::SignDataParams& params, const SignatureImageRequest& request,
                       const SignatureImageContext& context, std::vector<uint8_t>* stream,
                       const char* path) {
  SignatureImagePlan plan;
  // Option errors are reported before the check for an empty signature.
  if (int rc = PlanSignatureImage(request, context.monochromeDisplay, plan); rc < 0) return rc;
  if (params.Points.empty()) return sigdata::kVXErrNoPoints;
  try {
    sigdata::RenderOptions ro;
    ro.width = request.width;
    ro.height = request.height;
    ro.bpp = plan.bpp;
    ro.penWidth = request.penWidth;
    ro.penColour = request.penColour;
    ro.flags = plan.renderFlags;
    if (plan.options & kImgTimeText) ro.text = context.signTimeText;
    if (plan.options & kImgBackground) ro.background = context.background;
    // The overlay is passed only if it was both requested and saved.
    if ((plan.options & kImgOverlay) && context.overlay) ro.overlay = context.overlay;
    ro.resolution = request.resolution;
    sigdata::RenderedSignature image = sigdata::RenderSignature(params, ro);
    if (stream) {
      // Only a complete encoding replaces what the caller holds.
      std::vector<uint8_t> bytes;
      sigdata::EncodeImageToMemory(image.bitmap, bytes, plan.fileType, plan.bpp, image.inkColour);
      stream->swap(bytes);
    } else {
      sigdata::EncodeImageToFile(image.bitmap, path, plan.fileType, plan.bpp, image.inkColour);
    }
    return 0;
  } catch (...) {
    return StatusOfCurrentException();
  }
}

int ScaleSensorToDisplay(int sensorValue, double sensorWidth, double sensorHeight,
                         double displayWidth, double displayHeight) {
  if (sensorValue < 0) return sigdata::kVXErrInvalidArgument;
  // The factor comes from the axis that limits the fit. For example, sensor 1000x500 (aspect 2.0)
  // and display 800x480 (aspect about 1.67) give 0.8, so 333 maps to floor(266.4 + 0.5) = 266.
  double factor = displayWidth / displayHeight > sensorWidth / sensorHeight
                      ? displayHeight / sensorHeight
                      : displayWidth / sensorWidth;
  return static_cast<int>(std::floor(sensorValue * factor + 0.5));
}

}  // namespace vx::controller
