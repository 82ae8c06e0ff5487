#pragma once
// Display steps shared by "text" and "sign".
#include <string>

#include "options.h"

namespace vxtool {

// Sets the font from --font/--size when either is given; otherwise the pad
// keeps the library's default. `model` picks the default size.
void ApplyFont(const Arguments& args, int model);

// Shows `text` centred in the rectangle (width or height 0: to the display edge).
void ShowCentredText(int left, int top, int width, int height, const std::string& text);

}  // namespace vxtool
