#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// An ini file held in memory ("[Section]" headers, "key=value" lines, ";"
// comments), read the way GetPrivateProfileString reads it: section and key
// names compare without regard to case, the first occurrence wins, blanks
// around names and values are dropped and one pair of matching quotes
// around a value is removed.
class IniFile {
 public:
  // None when the file cannot be read. The file is UTF-8 (UTF-16LE with a
  // byte-order mark is accepted too).
  static std::optional<IniFile> Load(const std::filesystem::path& path);
  static IniFile Parse(std::string_view text);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Entry> entries_;
};

// The default text GetPrivateProfileString callers pass to recognise a
// missing value.
inline constexpr std::u16string_view kIniMissing = u"ERROR";

// GetPrivateProfileStringW: the value of `key` in `section` of `file`, or
// `fallback` when the file, the section or the key is missing. Like a buffer
// of `bufferChars` characters, the result keeps at most bufferChars - 1.
std::u16string ReadProfileString(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view fallback, const std::filesystem::path& file,
                                 size_t bufferChars = 254);

}  // namespace vx::platform
