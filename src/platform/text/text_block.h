#pragma once
// Text as GDI's DrawTextW lays it out: measuring a line
// (GetTextExtentPoint32W), the overhangs of italic glyphs
// (GetCharABCWidths), measuring a block in a rectangle (DT_CALCRECT) and
// drawing it onto a white bitmap.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/dib.h"
#include "platform/rect.h"
#include "platform/text/font_description.h"

namespace vx::platform {

// DrawTextW format bits that change the layout here.
inline constexpr uint32_t kDtCenter = 0x01;
inline constexpr uint32_t kDtRight = 0x02;
inline constexpr uint32_t kDtVCenter = 0x04;     // with kDtSingleLine only
inline constexpr uint32_t kDtWordBreak = 0x10;
inline constexpr uint32_t kDtSingleLine = 0x20;  // line feeds do not break
inline constexpr uint32_t kDtExpandTabs = 0x40;
inline constexpr uint32_t kDtNoClip = 0x100;
inline constexpr uint32_t kDtCalcRect = 0x400;
inline constexpr uint32_t kDtNoPrefix = 0x800;   // '&' is an ordinary character (always so here)

struct TextExtent {
  int width = 0;
  int height = 0;
};

// The extent of one line of text (no line breaks inside); nullopt when no
// font can be had.
std::optional<TextExtent> MeasureTextLine(const FontDescription& font, std::string_view utf8);

// How far glyphs of the text reach beyond their advance cells: the largest
// overhang to the left and to the right (both >= 0). Upright fonts have
// (nearly) none; slanted ones lean out on the right.
struct Overhangs {
  int left = 0;
  int right = 0;
};
Overhangs TextOverhangs(const FontDescription& font, std::string_view utf8);

// DT_CALCRECT: the text laid out in `rect` with `format`; rect.right and
// rect.bottom become the text's right and bottom edges (its left and top
// stay). False when no font can be had.
bool MeasureTextBlock(const FontDescription& font, std::string_view utf8, uint32_t format, Rect& rect);

// A width x height 24-bpp bitmap (rows top-down), white, with the text
// drawn in `colour` into `rect` as DrawTextW does with `format`.
// `antialias` false gives pure colour and white pixels only.
std::optional<Dib> RenderTextBlock(const FontDescription& font, std::string_view utf8, uint32_t format, const Rect& rect,
                                   int width, int height, uint32_t colour, bool antialias);

}  // namespace vx::platform
