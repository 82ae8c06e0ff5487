// Fonts and text on the display: measured and drawn with the platform's
// text layout, shrunk to fit a rectangle when asked.
#include <algorithm>
#include <string>

#include "controller/cvxpad.h"
#include "controller/status.h"
#include "platform/text/text_block.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

constexpr int kMinFontSize = 12;
constexpr int kMaxFontSize = 200;
constexpr int kMaxFaceLength = 31;  // LOGFONT's face name, without the terminator
constexpr int kCtlTextTooLarge = -121;

// DrawTextW formats by alignment (with 0x400 for measuring): 0/1/2 word
// wrapped from the top, 3/4/5 one vertically centred line, 6/7/8 from the
// top without wrapping; left, centre, right in each group.
uint32_t TextFormat(int alignment) {
  static constexpr uint32_t kFormats[9] = {0xD50, 0xD51, 0xD52, 0xD64, 0xD65, 0xD66, 0xD40, 0xD41, 0xD42};
  return alignment >= 1 && alignment <= 8 ? kFormats[alignment] : kFormats[0];
}

}  // namespace

int CVXPad::DisplaySetFont(const char16_t* name, int size, int options) {
  LogScope scope(*this, "CVXPad::DisplaySetFont()");
  if (name == nullptr) return scope.Return(kCtlNullPointer);
  std::u16string face(name);
  if (face.size() < 3 || size < kMinFontSize || size > kMaxFontSize) return scope.Return(kCtlInvalidArgument);
  if (face.size() > kMaxFaceLength) face.resize(kMaxFaceLength);
  platform::FontDescription font;
  font.face = platform::ToUtf8(face);
  font.height = size;
  font.weight = (options & 1) ? 700 : 400;
  font.underline = (options & 2) != 0;
  font.italic = (options & 4) != 0;
  // The font must be usable before it replaces the current one.
  if (!platform::MeasureTextLine(font, " ")) return scope.Return(kCtlResource);
  font_ = font;
  return scope.Return(kOk);
}

int CVXPad::DisplaySetFontColor(uint32_t colour) {
  constexpr std::string_view kName = "CVXPad::DisplaySetFontColor()";
  LogScope scope(*this, kName);
  fontColour_ = colour;
  LogValue(kName, "New value:", std::to_string(colour));
  return scope.Return(kOk);
}

int CVXPad::DisplaySetText(int x, int y, int alignment, const char16_t* text) {
  LogScope scope(*this, "CVXPad::DisplaySetText()");
  if (text == nullptr) return scope.Return(kCtlNullPointer);
  if (*text == u'\0') return scope.Return(kOk);
  if (!font_) return scope.Return(kCtlResource);

  // Every line measured on its own; an empty one counts as a space, so that
  // blank lines keep their height.
  const std::u16string_view all(text);
  int width = 0, height = 0;
  size_t start = 0;
  while (true) {
    const size_t end = all.find(u'\n', start);
    const std::u16string_view line = all.substr(start, end == std::u16string_view::npos ? end : end - start);
    const auto extent = platform::MeasureTextLine(*font_, line.empty() ? std::string(" ") : platform::ToUtf8(line));
    if (!extent) return scope.Return(kCtlResource);
    width = std::max(width, extent->width);
    height += extent->height;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }

  int left = x;
  if (alignment == 1 || alignment == 4 || alignment == 7) left = x - width / 2;
  if (alignment == 2 || alignment == 5 || alignment == 8) left = x - width;
  const int status = DisplaySetTextInRect(left, y, width, height, alignment, text, 0);
  if (status < 0) return scope.Return(status);
  return scope.Return(std::max(width, 0));
}

int CVXPad::DisplaySetTextInRect(int left, int top, int width, int height, int alignment, const char16_t* text,
                                 int options) {
  LogScope scope(*this, "CVXPad::DisplaySetTextInRect()");
  if (text == nullptr) return scope.Return(kCtlNullPointer);
  if (*text == u'\0') return scope.Return(kOk);
  if (const int status = ContentCheck(true)) return scope.Return(status);
  if (!font_) return scope.Return(kCtlResource);
  if (width < 1) width = display_->VisibleWidth() - left;
  if (height < 1) height = display_->VisibleHeight() - top;
  if (width < 1 || height < 1) return scope.Return(kCtlInvalidArgument);

  const std::string utf8 = platform::ToUtf8(text);
  const uint32_t format = TextFormat(alignment);
  const bool keepSize = (options & 1) != 0;
  platform::FontDescription font = *font_;
  platform::Overhangs overhang;
  platform::Rect measured;
  while (true) {
    // Slanted glyphs lean out of their cells: the text needs that room too.
    overhang = font.italic ? platform::TextOverhangs(font, utf8) : platform::Overhangs{};
    measured = platform::Rect{0, 0, width, height};
    if (!platform::MeasureTextBlock(font, utf8, format | platform::kDtCalcRect, measured)) {
      return scope.Return(kCtlResource);
    }
    const bool fits = measured.bottom <= height && measured.right + overhang.left + overhang.right <= width;
    if (fits) break;
    if (keepSize) return scope.Return(kCtlTextTooLarge);
    if (font.height <= kMinFontSize) break;  // the smallest size is drawn even if it does not fit
    --font.height;
  }

  const bool colour = display_->Buffer(0) && display_->Buffer(0)->Depth() == 24;
  const platform::Rect box{overhang.left, 0, width, height};
  auto pixels = platform::RenderTextBlock(font, utf8, format, box, width, height, colour ? fontColour_ : 0, true);
  if (!pixels) return scope.Return(kCtlOutOfMemory);
  sigdata::VXBitmap image = sigdata::VXBitmap::Adopt(std::move(*pixels));
  if (!colour) {
    // Black ink takes the font colour at the pad's depth (white ink is
    // invisible there), then the bits go into the pad's sense.
    platform::UniqueBitmapHandle handle = image.ToHBitmap();
    if (!handle) return scope.Return(kCtlOutOfMemory);
    const sigdata::ColourPair ink{0x000000, fontColour_};
    if (const int status = image.FromHBitmap(handle.get(), 1, &ink, 1)) return scope.Return(status);
    if (const int status = image.Invert()) return scope.Return(status);
  }
  if (const int status = DrawPrepared(left, top, image)) return scope.Return(status);
  return scope.Return(keepSize ? measured.bottom : font.height);
}

}  // namespace vx::controller
