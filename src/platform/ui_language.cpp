/*
 * Reads the locale environment variables in gettext's order and turns the first non-empty one into
 * a list of lower-case primary language codes.
 */
#include "platform/ui_language.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace vx::platform {

namespace {

std::string PrimaryLanguage(std::string_view locale) {
  std::string code;
  for (char c : locale) {
    // The code ends at the first region, encoding or modifier separator: "de_AT.UTF-8" gives "de"
    // and "sr@latin" gives "sr".
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return code;
}

}  // namespace

std::vector<std::string> PreferredUiLanguages() {
  std::vector<std::string> result;
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::string_view rest(value);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      std::string code = PrimaryLanguage(rest.substr(0, colon));
      // Empty entries are skipped: "fr::de" gives "fr", "de".
      if (!code.empty()) result.push_back(std::move(code));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    // Only the first non-empty variable is used; later ones are not merged in.
    break;
  }
  return result;
}

}  // namespace vx::platform
