/*
 * Works out the canvas geometry of a signature, then paints it. LayoutSignature validates the
 * parameters and picks one of two layouts: from a resolution, or fitted into a requested width and
 * height. It then optionally adds a text band below, shrinking everything if that overflows the
 * requested size, and derives the stroke scale last from the final signature size. RenderSignature
 * builds a white canvas of the layout's size and draws the background, the text, the overlay clip
 * and the strokes, in that order. It then converts the pixels to the requested depth.
 */
#include "sigdata/render/signature_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/canvas.h"
#include "platform/utf16.h"
#include "sigdata/render/signature_bounds.h"
#include "sigdata/render/stroke_painter.h"
#include "sigdata/vx_error.h"

namespace vx::sigdata {

using platform::Rect;

namespace {

// Requested resolutions above this are capped; zero or negative ones fall back to the display's
// own resolution.
constexpr double kMaxResolution = 600;

void Require(double value, const char* name) {
  // The negated comparison also rejects NaN.
  if (!(value > 0)) throw CVXError(kVXErrInvalidArgument, name);
}

void Validate(const SignDataParams& p, const RenderOptions& o) {
  Require(p.SensorWidth, "SensorWidth");
  Require(p.SensorHeight, "SensorHeight");
  Require(p.DisplayWidth, "DisplayWidth");
  Require(p.DisplayHeight, "DisplayHeight");
  Require(p.DisplayResolution, "DisplayResolution");
  Require(p.SampleRate, "SampleRate");
  Require(p.MaxPressure, "MaxPressure");
  Require(p.SensorYResolution, "SensorYResolution");
  if (o.flags < 0) throw CVXError(kVXErrInvalidArgument, "nOptions");
  if (o.bpp != 1 && o.bpp != 24 && o.bpp != 32) throw CVXError(kVXErrInvalidArgument, "nBpp");
}

int R(double v) { return static_cast<int>(RoundHalfUp(v)); }

platform::FontDescription TextFont(int height) {
  platform::FontDescription f;
  f.face = "Arial";
  f.height = height;
  f.weight = 400;
  return f;
}

// Case A: the canvas is the display at the resolution, cropped to the
// signature unless a background or KeepSize asks for all of it.
void LayoutFromResolution(const SignDataParams& p, const RenderOptions& o, SignatureLayout& l) {
  // For example, a display 800 pixels wide at 100 dpi rendered at 300 dpi gives a canvas 2400
  // wide.
  const double r = o.resolution > 0 ? std::min(o.resolution, kMaxResolution) : p.DisplayResolution;
  l.canvasWidth = R(r * p.DisplayWidth / p.DisplayResolution);
  l.canvasHeight = R(r * p.DisplayHeight / p.DisplayResolution);
  l.signatureWidth = l.canvasWidth;
  l.signatureHeight = l.canvasHeight;
  // With a background or KeepSize, the canvas stays the whole display at this resolution, with
  // zero offsets.
  if (o.background != nullptr || (o.flags & kRenderKeepSize)) return;

  Rect b = SignatureBounds(p);
  // The bounds are in display pixels; when the canvas differs in size they are scaled by the width
  // ratio, which is used for both axes.
  if (l.canvasWidth != p.DisplayWidth || l.canvasHeight != p.DisplayHeight) {
    const double k = l.canvasWidth / p.DisplayWidth;
    b = Rect{R(b.left * k), R(b.top * k), R(b.right * k), R(b.bottom * k)};
  }
  // The margin is 4% of the resolution, times the pen width when one is set; at 300 dpi with pen
  // width 0 it is 12.
  const int m = o.penWidth != 0 ? R(r * 0.04 * std::abs(o.penWidth)) : R(r * 0.04);
  // signatureWidth and signatureHeight keep the full display size set above, so the strokes keep
  // the resolution's scale while the canvas shrinks to the bounds plus margins.
  l.canvasWidth = b.Width() + 2 * m;
  l.canvasHeight = b.Height() + 2 * m;
  l.offsetX = m - b.left - 1;
  l.offsetY = m - b.top - 1;
}

// Case B: a requested size.
void LayoutInSize(const SignDataParams& p, const RenderOptions& o, SignatureLayout& l) {
  if (o.background != nullptr) {
    // The whole display, its aspect kept.
    const double aspect = p.DisplayWidth / p.DisplayHeight;
    // For example, a display of 800x400 (aspect 2) asked into 600x600 (aspect 1) keeps the width
    // and reduces the height to 300.
    const double asked = static_cast<double>(o.width) / o.height;
    l.canvasWidth = o.width;
    l.canvasHeight = o.height;
    if (asked < aspect) l.canvasHeight = R(o.width / aspect);
    if (asked > aspect) l.canvasWidth = R(o.height * aspect);
    l.signatureWidth = l.canvasWidth;
    l.signatureHeight = l.canvasHeight;
    return;
  }
  const Rect b = SignatureBounds(p);
  // A stroke along one axis has no extent in the other; count it as one
  // pixel so the fit stays finite.
  const double bw = std::max(1, b.Width()), bh = std::max(1, b.Height());
  // Without a pen width, the margin is twice the smaller fit ratio; bounds of 200x100 in 400x400
  // give ratios 2 and 4, so m = 4.
  const int m = o.penWidth != 0 ? std::abs(o.penWidth) / 2 : R(2 * std::min(o.width / bw, o.height / bh));
  const double iw = std::max(1, o.width - 2 * m), ih = std::max(1, o.height - 2 * m);
  int boxW, boxH;
  double f;
  // This compares bw/bh with iw/ih by cross-multiplying. In the example the inner box is 392x392,
  // and 200*392 > 100*392, so the box is 392x196 with f = 1.96.
  if (bw * ih > bh * iw) {  // wider than the box: the height shrinks
    boxW = static_cast<int>(iw);
    boxH = R(iw * bh / bw);
    f = iw / bw;
  } else {
    boxH = static_cast<int>(ih);
    boxW = R(ih * bw / bh);
    f = ih / bh;
  }
  // The whole display scaled by f; the offsets put the bounds' top-left corner at the margin.
  l.signatureWidth = p.DisplayWidth * f;
  l.signatureHeight = p.DisplayHeight * f;
  l.offsetX = m - b.left * f;
  l.offsetY = m - b.top * f;
  if (!(o.flags & kRenderKeepSize)) {
    l.canvasWidth = boxW + 2 * m;
    l.canvasHeight = boxH + 2 * m;
    return;
  }
  l.canvasWidth = o.width;
  l.canvasHeight = o.height;
  // Continuing the example with KeepSize, slackY is 400 - 204 = 196, and centring adds 98; odd
  // slack loses its half pixel to the integer division.
  const int slackX = o.width - (boxW + 2 * m), slackY = o.height - (boxH + 2 * m);
  if (o.flags & kRenderAlignRight) {
    l.offsetX += slackX;
  } else if (!(o.flags & kRenderAlignLeft)) {
    l.offsetX += slackX / 2;
  }
  if (o.flags & kRenderAlignBottom) {
    l.offsetY += slackY;
  } else if (!(o.flags & kRenderAlignTop)) {
    l.offsetY += slackY / 2;
  }
}

void LayoutText(const RenderOptions& o, bool requestedSize, const std::string& text, SignatureLayout& l) {
  // t is the text box height, and the font asks for 85% of it as a negative height.
  const int t = (o.flags & kRenderLargeText) ? R(0.15 * l.canvasHeight) : R(0.075 * l.signatureHeight);
  l.fontHeight = -R(0.85 * t);
  Rect measured{0, 0, 0, 0};
  if (!platform::MeasureText(TextFont(l.fontHeight), text, measured)) throw CVXError(kVXErrOther, "hFont");
  const int tw = measured.Width(), th = measured.Height();
  l.canvasWidth = std::max(l.canvasWidth, tw);
  const int gap = R(0.2 * th);
  // The text band goes below the current canvas, after a gap of 20% of the text height; its right
  // edge is widened by 1% of the text width.
  l.textRect = Rect{0, l.canvasHeight + gap, tw + R(0.01 * tw), l.canvasHeight + gap + th};
  l.canvasHeight += th + gap;
  l.hasText = true;
  // Shrinking happens only when a requested size is exceeded.
  if (!requestedSize || (l.canvasWidth <= o.width && l.canvasHeight <= o.height)) return;

  // Too big for the requested size: shrink everything by the product of
  // the two ratios.
  const double fw = std::min(1.0, static_cast<double>(o.width) / l.canvasWidth);
  const double fh = std::min(1.0, static_cast<double>(o.height) / l.canvasHeight);
  // For example, a 500x500 canvas for a 400x400 request gives f = 0.8 * 0.8 = 0.64, so the result
  // is 320x320.
  const double f = fw * fh;
  l.shrink = f;
  l.canvasWidth = std::max(1, R(l.canvasWidth * f));
  l.canvasHeight = std::max(1, R(l.canvasHeight * f));
  l.signatureWidth *= f;
  l.signatureHeight *= f;
  l.offsetX *= f;
  l.offsetY *= f;
  l.textRect = Rect{R(l.textRect.left * f), R(l.textRect.top * f), R(l.textRect.right * f),
                    R(l.textRect.bottom * f)};
  // The font height stays negative, with a magnitude of at least 1.
  l.fontHeight = -std::max(1, R(-l.fontHeight * f));
}

// Sensor units to canvas pixels, with the sensor stretched to the display's
// aspect so that the signature keeps its proportions.
double StrokeScale(const SignDataParams& p, const SignatureLayout& l) {
  double sw = p.SensorWidth, sh = p.SensorHeight;
  const double displayAspect = p.DisplayWidth / p.DisplayHeight;
  const double sensorAspect = p.SensorWidth / p.SensorHeight;
  // For example, a sensor of 1000x500 (aspect 2) on an 800x600 display (aspect 1.33) stretches the
  // sensor height to 750. A signature size of 800x600 then gives a scale of min(0.8, 0.8).
  if (displayAspect > sensorAspect) sw *= displayAspect / sensorAspect;
  if (displayAspect < sensorAspect) sh *= sensorAspect / displayAspect;
  return std::min(l.signatureWidth / sw, l.signatureHeight / sh);
}

class CanvasSink : public DiscSink {
 public:
  explicit CanvasSink(platform::Canvas& canvas) : canvas_(canvas) {}
  void Disc(double cx, double cy, double d, uint32_t colour) override {
    // The ellipse's box starts one radius above and to the left of the centre.
    canvas_.FillEllipse(cx - d / 2, cy - d / 2, d, d, colour);
  }

 private:
  platform::Canvas& canvas_;
};

}  // namespace

SignatureLayout LayoutSignature(const SignDataParams& params, const RenderOptions& options) {
  Validate(params, options);
  SignatureLayout l;
  // Both width and height must be at least 1; otherwise the resolution layout is used.
  const bool requestedSize = options.width >= 1 && options.height >= 1;
  if (requestedSize) {
    LayoutInSize(params, options, l);
  } else {
    LayoutFromResolution(params, options, l);
  }
  // The text is measured in UTF-8 after the base layout, because its band size depends on the
  // canvas and signature heights.
  if (!options.text.empty()) LayoutText(options, requestedSize, platform::ToUtf8(options.text), l);
  // The scale is computed last so that it uses any shrunk signature size.
  l.scale = StrokeScale(params, l);
  return l;
}

RenderedSignature RenderSignature(const SignDataParams& params, const RenderOptions& options) {
  const SignatureLayout l = LayoutSignature(params, options);
  std::unique_ptr<platform::Canvas> canvas = platform::Canvas::Create(l.canvasWidth, l.canvasHeight, 0xFFFFFF);
  if (!canvas) throw CVXError(kVXErrOther, "hbmCanvas");

  // Only a background with status 0 and a positive width is drawn; it is scaled by signatureWidth
  // over its width on both axes and placed at the offset.
  if (const VXBitmap* bg = options.background; bg != nullptr && bg->Status() == 0 && bg->Width() > 0) {
    const double k = l.signatureWidth / bg->Width();
    // A 1-bpp background holds the pad's sense (a set bit is black ink).
    canvas->DrawDib(bg->Pixels(), R(l.offsetX), R(l.offsetY), R(bg->Width() * k), R(bg->Height() * k),
                    bg->BitsPerPixel() == 1);
  }
  if (l.hasText && !canvas->DrawText(TextFont(l.fontHeight), platform::ToUtf8(options.text), l.textRect, 0)) {
    throw CVXError(kVXErrOther, "hFont");
  }
  // The overlay rectangle is mapped to the canvas like the background; the clip is set after the
  // background and text and before the strokes.
  if (options.overlay && !options.overlay->IsEmpty()) {
    const double k = l.signatureWidth / params.DisplayWidth;
    const Rect& o = *options.overlay;
    canvas->ExcludeClip(Rect{R(o.left * k + l.offsetX), R(o.top * k + l.offsetY), R(o.right * k + l.offsetX),
                             R(o.bottom * k + l.offsetY)});
  }
  canvas->SetAntialias((options.flags & kRenderAntiAlias) != 0);

  // Transparent and 1-bpp output is drawn in black; the pen colour is
  // applied when the depth is converted.
  const bool transparent = (options.flags & kRenderTransparent) && options.bpp == 32;
  const bool inkLater = transparent || options.bpp == 1;
  StrokePen pen;
  pen.penWidth = options.penWidth;
  pen.pressureWidth = (options.flags & kRenderPressureWidth) != 0;
  pen.colour = inkLater ? 0 : options.penColour;
  CanvasSink sink(*canvas);
  PaintStrokes(sink, params, l.offsetX, l.offsetY, pen, l.scale);

  RenderedSignature out;
  try {
    platform::Dib pixels = canvas->ToDib();
    canvas.reset();
    if (options.bpp == 1) {
      pixels = platform::ConvertDib(pixels, 1);
      // At 1 bpp the pen colour is returned in inkColour rather than drawn into the pixels.
      out.inkColour = options.penColour;
    } else if (options.bpp == 32 && !transparent) {
      pixels = platform::ConvertDib(pixels, 32);
    }
    out.bitmap = VXBitmap::Adopt(std::move(pixels));
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, "hbmCanvas");
  }
  if (transparent) {
    // The black strokes take the pen colour here, and a non-zero status is reported as out of
    // memory.
    if (out.bitmap.ColourForTransparency(options.penColour) != 0) throw CVXError(kVXErrOutOfMemory, "hbmCanvas");
  }
  return out;
}

}  // namespace vx::sigdata
