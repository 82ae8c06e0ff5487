/*
 * Looks up environment variables and, when a variable is unset, falls back to Linux equivalents
 * for a few Windows names. The UTF-16 overload converts through the UTF-8 one.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "platform/text_compare.h"
#include "platform/utf16.h"

namespace vx::platform {

namespace {

std::optional<std::string> RawValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> GetEnvironmentValue(std::string_view name) {
  // A variable that is set always wins, even under one of the mapped names.
  if (auto value = RawValue(name)) return value;
  if (EqualsNoCase(name, "USERPROFILE")) return RawValue("HOME");
  // Recurses into the COMMONPROGRAMFILES branch below, which also supplies the default directory.
  if (EqualsNoCase(name, "COMMONPROGRAMFILES(x86)")) return GetEnvironmentValue("COMMONPROGRAMFILES");
  if (EqualsNoCase(name, "COMMONPROGRAMFILES")) {
    if (auto value = RawValue("COMMONPROGRAMFILES")) return value;
    return std::string(kCommonFilesDir);
  }
  return std::nullopt;
}

std::optional<std::u16string> GetEnvironmentValue(std::u16string_view name) {
  auto value = GetEnvironmentValue(ToUtf8(name));
  if (!value) return std::nullopt;
  return ToUtf16(*value);
}

}  // namespace vx::platform
