#pragma once
// The user-interface language of the calling thread. Windows keeps it per
// thread; on Linux the locale environment decides, as gettext reads it.
#include <string>
#include <vector>

namespace vx::platform {

// Primary language codes ("fr", "de", ...) in order of preference, from the
// first non-empty of LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES
// and LANG. Lower case, region and encoding removed ("de_AT.UTF-8" -> "de").
// Empty when none is set.
std::vector<std::string> PreferredUiLanguages();

}  // namespace vx::platform
