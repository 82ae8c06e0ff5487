#pragma once
// UTF-8 (the terminal's text) <-> UTF-16 (the library's VXWCHAR strings),
// on the library's own converters. Invalid input becomes U+FFFD instead of
// being dropped, so a bad byte in a command-line argument still shows where
// it was.
#include <cstddef>
#include <string>
#include <string_view>

#include "VXPadLib.h"
#include "platform/utf16.h"

namespace vxtool {

using WideString = std::basic_string<VXWCHAR>;

inline WideString ToWide(const std::string& utf8) { return vx::platform::ToUtf16(utf8); }

// Reads up to the terminating zero, or `max` units when the buffer may lack it.
inline std::string ToUtf8(const VXWCHAR* text, size_t max = static_cast<size_t>(-1)) {
  if (!text) return {};
  return vx::platform::ToUtf8(std::u16string_view(text, vx::platform::Utf16Length(text, max)));
}

}  // namespace vxtool
