#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vx::platform {

// Strings cross the C API as UTF-16 (char16_t on Linux); inside, file names
// and log text are UTF-8. Invalid sequences become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);

// The longest start of the UTF-8 text `text` that fits in `maxBytes` bytes
// and ends between two characters (never inside a multi-byte sequence).
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);

// Length of a zero-terminated UTF-16 string, at most `max` units.
size_t Utf16Length(const char16_t* text, size_t max = static_cast<size_t>(-1));

}  // namespace vx::platform
