#pragma once
#include <string>
#include <string_view>

namespace vx::platform {

// Windows compares ini, registry and device names without regard to letter
// case; ASCII folding covers every name the library uses.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToUpperAscii(std::string_view text);
std::u16string ToUpperAscii(std::u16string_view text);

// The text without leading and trailing blanks, tabs and line ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace vx::platform
