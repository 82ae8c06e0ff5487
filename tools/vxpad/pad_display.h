#pragma once
// Display steps shared by "text", "image", "pdf" and "sign".
#include <string>

#include "options.h"

namespace vxtool {

// Sets the font from --font/--size when either is given; otherwise the pad
// keeps the library's default. `model` picks the default size.
void ApplyFont(const Arguments& args, int model);

// Shows `text` centred in the rectangle (width or height 0: to the display edge).
void ShowCentredText(int left, int top, int width, int height, const std::string& text);

// Shows --text at (--text-x, --text-y), default (20, 20), in the font of
// --font/--size, when --text is given: a caption drawn in the same session
// as the picture it goes with.
void ShowCaption(const Arguments& args, int model);

}  // namespace vxtool
