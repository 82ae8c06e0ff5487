/*
 * DrawTextW-style measuring and drawing with pango on cairo. MeasureTextLine and TextOverhangs lay
 * text out on a throwaway 1x1 context. MeasureTextBlock and RenderTextBlock share LayOut, which
 * applies antialiasing, alignment and wrapping to a font layout and works out where its origin
 * goes in the rectangle. RenderTextBlock paints a white RGB24 surface, draws the block in the
 * requested colour and copies the pixels into a 24-bit Dib row by row.
 */
#include "platform/text/text_block.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/text/font_layout.h"

namespace vx::platform {
namespace {

struct CairoDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using UniqueSurface = std::unique_ptr<cairo_surface_t, CairoDestroy>;
using UniqueCairo = std::unique_ptr<cairo_t, CairoDestroy>;

// A context on a 1x1 surface: enough for measuring.
struct MeasureContext {
  // A 1x1 image surface is enough because measuring needs a context and font map, not pixels; a
  // failed creation shows up in ok().
  UniqueSurface surface{cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)};
  UniqueCairo cr{cairo_create(surface.get())};
  bool ok() const { return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS; }
};

void SetAntialias(PangoLayout* layout, bool on) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, on ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Slight hinting is always set; only the antialias mode depends on the flag.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // Tells the layout its context's font options changed, so glyphs are shaped again with the new
  // settings.
  pango_layout_context_changed(layout);
}

// The layout of a text block in a rectangle as DrawTextW places it.
struct Block {
  UniqueLayout layout;
  int x = 0;  // where the layout's origin goes
  int y = 0;
  int width = 0;   // the widest line
  int height = 0;  // all lines
};

// Horizontal alignment: kDtCenter wins over kDtRight, and neither gives left. Vertical centring
// applies only together with kDtSingleLine; otherwise the block starts at rect.top.
std::optional<Block> LayOut(cairo_t* cr, const FontDescription& font, std::string_view utf8, uint32_t format,
                            const Rect& rect, bool antialias) {
  Block b;
  b.layout = MakeFontLayout(cr, font, utf8);
  if (!b.layout) return std::nullopt;
  PangoLayout* l = b.layout.get();
  SetAntialias(l, antialias);
  const bool single = (format & kDtSingleLine) != 0;
  // Single-paragraph mode keeps line feeds on one line instead of breaking there.
  if (single) pango_layout_set_single_paragraph_mode(l, TRUE);
  const PangoAlignment align = (format & kDtCenter)  ? PANGO_ALIGN_CENTER
                               : (format & kDtRight) ? PANGO_ALIGN_RIGHT
                                                     : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(l, align);

  const int rectWidth = rect.right - rect.left;
  // A zero or negative rect width cannot wrap, so such rects take the unwrapped branch even with
  // kDtWordBreak.
  const bool wrap = (format & kDtWordBreak) && !single && rectWidth > 0;
  PangoRectangle logical;
  if (wrap) {
    // Lines break between words at the rectangle's width and are aligned
    // inside it; a word longer than a line overflows, as GDI lets it.
    pango_layout_set_width(l, rectWidth * PANGO_SCALE);
    pango_layout_set_wrap(l, PANGO_WRAP_WORD);
    pango_layout_get_pixel_extents(l, nullptr, &logical);
    b.x = rect.left;
    // b.width is the widest wrapped line, which may be narrower than the rect or, with an overlong
    // word, wider.
    b.width = logical.width;
  } else {
    // No breaking: the lines are aligned with one another inside the widest
    // one, and that block is placed in the rectangle.
    PangoRectangle units;
    pango_layout_get_extents(l, nullptr, &units);
    // Setting the width to the layout's own natural width (in pango units) lets pango centre or
    // right-align shorter lines inside the widest one; left alignment needs no width.
    if (align != PANGO_ALIGN_LEFT && units.width > 0) pango_layout_set_width(l, units.width);
    pango_layout_get_pixel_extents(l, nullptr, &logical);
    b.width = logical.width;
    // spare is negative when the text is wider than the rect, so centred text then starts left of
    // rect.left: a block 120 wide in a rect from 10 to 110 gives x = 10 + (-20) / 2 = 0.
    const int spare = rectWidth - b.width;
    b.x = rect.left + (align == PANGO_ALIGN_CENTER ? spare / 2 : align == PANGO_ALIGN_RIGHT ? spare : 0);
  }
  b.height = logical.height;
  b.y = rect.top;
  // For example, a rect 40 high holding a 16-pixel block puts the block at top + 12.
  if (single && (format & kDtVCenter)) b.y = rect.top + (rect.bottom - rect.top - b.height) / 2;
  return b;
}

}  // namespace

std::optional<TextExtent> MeasureTextLine(const FontDescription& font, std::string_view utf8) {
  MeasureContext m;
  if (!m.ok()) return std::nullopt;
  UniqueLayout layout = MakeFontLayout(m.cr.get(), font, utf8);
  if (!layout) return std::nullopt;
  // Line feeds are kept on one line, so the result is always one line's extent.
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  return TextExtent{logical.width, logical.height};
}

Overhangs TextOverhangs(const FontDescription& font, std::string_view utf8) {
  Overhangs o;
  MeasureContext m;
  if (!m.ok()) return o;
  // One measurement per distinct character.
  std::set<std::string_view> seen;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length (0xC0 and up two, 0xE0 three, 0xF0 four); ASCII and
    // stray continuation bytes step one byte, so malformed input still advances.
    if (lead >= 0xF0) n = 4; else if (lead >= 0xE0) n = 3; else if (lead >= 0xC0) n = 2;
    // Clamps a sequence that is cut off at the end of the text.
    n = std::min(n, utf8.size() - i);
    const std::string_view ch = utf8.substr(i, n);
    i += n;
    if (ch == "\n" || ch == "\r" || !seen.insert(ch).second) continue;
    UniqueLayout layout = MakeFontLayout(m.cr.get(), font, ch);
    if (!layout) continue;
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
    if (ink.width <= 0) continue;  // blanks have no ink
    // The left overhang is how far the ink starts before the logical box (logical.x 0, ink.x -2
    // gives 2); taking the max with the zero-initialised fields keeps both results non-negative.
    o.left = std::max(o.left, logical.x - ink.x);
    o.right = std::max(o.right, (ink.x + ink.width) - (logical.x + logical.width));
  }
  return o;
}

bool MeasureTextBlock(const FontDescription& font, std::string_view utf8, uint32_t format, Rect& rect) {
  MeasureContext m;
  if (!m.ok()) return false;
  // Measuring always lays out with antialiasing on, whatever the later drawing uses.
  const std::optional<Block> b = LayOut(m.cr.get(), font, utf8, format, rect, true);
  if (!b) return false;
  // Only right and bottom change; left and top keep the caller's values.
  rect.right = rect.left + b->width;
  rect.bottom = rect.top + b->height;
  return true;
}

std::optional<Dib> RenderTextBlock(const FontDescription& font, std::string_view utf8, uint32_t format, const Rect& rect,
                                   int width, int height, uint32_t colour, bool antialias) {
  // Rejects empty bitmaps before cairo is asked for a surface.
  if (width < 1 || height < 1) return std::nullopt;
  UniqueSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  UniqueCairo cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  // The whole surface starts white, so pixels without text stay white.
  cairo_paint(cr.get());
  const std::optional<Block> b = LayOut(cr.get(), font, utf8, format, rect, antialias);
  if (!b) return std::nullopt;
  cairo_set_antialias(cr.get(), antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // The low byte of colour is red, the next green and the third blue, so 0x0000FF draws red.
  cairo_set_source_rgb(cr.get(), (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       ((colour >> 16) & 0xFF) / 255.0);
  // The layout's top-left goes at the origin LayOut computed.
  cairo_move_to(cr.get(), b->x, b->y);
  pango_cairo_show_layout(cr.get(), b->layout.get());
  // Flushes pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface.get());

  const uint8_t* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  Dib out = Dib::Make(width, height, 24);
  for (int y = 0; y < height; ++y) {
    // RGB24 pixels are native 32-bit words with blue in the low byte; the stride may exceed 4 *
    // width, so each row is addressed by stride.
    const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(stride) * y);
    uint8_t* d = out.Row(y);
    for (int x = 0; x < width; ++x) {
      // Each Dib pixel is written as blue, green, red bytes; cairo's unused top byte is dropped.
      d[3 * x] = static_cast<uint8_t>(src[x]);
      d[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      d[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
    }
  }
  return out;
}

}  // namespace vx::platform
