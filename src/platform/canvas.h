#pragma once
// A drawing surface: the stand-in for a GDI memory device context with a
// GDI+ graphics object on it. Cairo fills the shapes, pango lays out text.
// Coordinates follow GDI+: pixel (i, j) is centred on the point (i, j).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dib.h"
#include "platform/rect.h"
#include "platform/text/font_description.h"

namespace vx::platform {

// DrawTextW with DT_CALCRECT | DT_NOCLIP: `rect` moved to its right and
// bottom edges grown to the text (lines split at line feeds). Returns false
// when no font can be had.
bool MeasureText(const FontDescription& font, std::string_view utf8, Rect& rect);

class Canvas {
 public:
  // width x height pixels filled with the colour (0x00BBGGRR); null when the
  // surface cannot be made.
  static std::unique_ptr<Canvas> Create(int width, int height, uint32_t background);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Smoothing mode: anti-aliased edges or whole pixels.
  void SetAntialias(bool on);
  // Removes the pixels of `r` from the area later fills may touch.
  void ExcludeClip(const Rect& r);
  // A filled ellipse in the box (x, y, w, h). Without anti-aliasing, discs
  // under 3 pixels become the pixel square they round to, so that thin
  // lines stay connected.
  void FillEllipse(double x, double y, double w, double h, uint32_t colour);
  // StretchBlt of the whole dib to (x, y, w, h), nearest pixel, SRCCOPY or
  // NOTSRCCOPY; ignores the clip, as GDI calls do not see GDI+'s.
  void DrawDib(const Dib& dib, int x, int y, int w, int h, bool invert);
  // DrawTextW with DT_NOCLIP: left-aligned lines from the rectangle's top.
  bool DrawText(const FontDescription& font, std::string_view utf8, const Rect& rect, uint32_t colour);
  // The pixels as a 24-bpp bitmap, rows top-down.
  Dib ToDib() const;

 private:
  struct Impl;
  Canvas(int width, int height, std::unique_ptr<Impl> impl);

  int width_;
  int height_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx::platform
