#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

// Where the Windows "Common Files" folder stands on Linux when neither
// COMMONPROGRAMFILES(x86) nor COMMONPROGRAMFILES is set; the command layer's
// VXPad.ini is then /etc/vxpad/common/Tolvarin/config/VXPad.ini.
inline constexpr std::string_view kCommonFilesDir = "/etc/vxpad/common";

// GetEnvironmentVariable with Linux stand-ins for the Windows variables the
// library relies on (names of those compare without regard to case):
//   USERPROFILE              -> $USERPROFILE, else $HOME
//   COMMONPROGRAMFILES       -> $COMMONPROGRAMFILES, else kCommonFilesDir
//   COMMONPROGRAMFILES(x86)  -> $COMMONPROGRAMFILES(x86), else the value of
//                               COMMONPROGRAMFILES above
// Any other name is looked up as it is. None when there is no value.
std::optional<std::string> GetEnvironmentValue(std::string_view name);
std::optional<std::u16string> GetEnvironmentValue(std::u16string_view name);

}  // namespace vx::platform
