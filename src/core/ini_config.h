#pragma once
#include <filesystem>
#include <string_view>

namespace vx::core {

// The command layer's ini file: "<COMMONPROGRAMFILES(x86)>/Tolvarin/config/VXPad.ini"
// when that file exists, else the same path under COMMONPROGRAMFILES.
std::filesystem::path CommandLayerIniPath();

// Applies the keys of section "Option" of `path` to the current configuration
// and stores it with APISetConfig; returns its status. When that succeeds each
// resulting value is logged.
int ReadIniFile(const std::filesystem::path& path);

// _wtoi: optional blanks and sign, then decimal digits up to the first other
// character; 0 when there are none. Out-of-range values are clamped.
int ParseIniInt(std::u16string_view text);

}  // namespace vx::core
