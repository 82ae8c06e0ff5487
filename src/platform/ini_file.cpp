/*
 * Parses ini text line by line into a flat list of section, key and value entries kept in file
 * order. Value scans that list, so a repeated key yields its first occurrence. ReadProfileString
 * adds the fallback and buffer-size truncation on top of a fresh Load.
 */
#include "platform/ini_file.h"

#include "platform/text_compare.h"
#include "platform/text_file.h"
#include "platform/utf16.h"

namespace vx::platform {

namespace {

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    // Only matching quotes are removed: 'abc' becomes abc, while "abc' stays as it is.
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::optional<IniFile> IniFile::Load(const std::filesystem::path& path) {
  auto text = ReadTextFile(path);
  if (!text) return std::nullopt;
  return Parse(*text);
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  std::string section;
  bool inSection = false;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = TrimBlanks(text.substr(0, eol));
    text = (eol == std::string_view::npos) ? std::string_view{} : text.substr(eol + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // For "[Pads]", close is 5 and the name is the four characters after the bracket; without a
      // ']' the rest of the line is taken.
      section = std::string(TrimBlanks(line.substr(1, close == std::string_view::npos ? close : close - 1)));
      inSection = true;
      continue;
    }
    const size_t eq = line.find('=');
    // Lines before the first section header and lines without '=' are ignored.
    if (!inSection || eq == std::string_view::npos) continue;
    ini.entries_.push_back(Entry{section, std::string(TrimBlanks(line.substr(0, eq))),
                                 std::string(Unquote(TrimBlanks(line.substr(eq + 1))))});
  }
  return ini;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  for (const Entry& e : entries_) {
    if (EqualsNoCase(e.section, section) && EqualsNoCase(e.key, key)) return e.value;
  }
  return std::nullopt;
}

std::u16string ReadProfileString(std::u16string_view section, std::u16string_view key,
                                 std::u16string_view fallback, const std::filesystem::path& file,
                                 size_t bufferChars) {
  std::u16string result(fallback);
  if (auto ini = IniFile::Load(file)) {
    // Names are converted to UTF-8 to match the stored entries, and the file is read again on
    // every call.
    if (auto value = ini->Value(ToUtf8(section), ToUtf8(key))) result = ToUtf16(*value);
  }
  // A bufferChars of 0 leaves an empty result; the default 254 keeps at most 253 characters.
  const size_t keep = bufferChars == 0 ? 0 : bufferChars - 1;
  if (result.size() > keep) result.resize(keep);
  return result;
}

}  // namespace vx::platform
