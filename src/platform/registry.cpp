/*
 * Reads one key of a registry tree from its .reg text file. RegistryDir picks the folder, and
 * FromText scans the text line by line. It joins value lines that end in a backslash and tracks
 * whether the latest [header] names the wanted key. It then parses the value lines of matching
 * sections into RegValue entries. Sections for the same key may repeat; their values merge into
 * one key, and a later line for a name replaces an earlier one. Key and value names compare
 * without regard to case, and the queries return a value only when its type matches.
 */
#include "platform/registry.h"

#include <cstdlib>

#include "platform/text_compare.h"
#include "platform/text_file.h"

namespace vx::platform {

namespace {

std::filesystem::path RegistryDir(RegistryRoot root) {
  // This override applies to both trees.
  if (const char* dir = std::getenv("VXPAD_REGISTRY_DIR"); dir && *dir) return dir;
  if (root == RegistryRoot::LocalMachine) return "/etc/vxpad";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "vxpad";
  }
  const char* home = std::getenv("HOME");
  // With HOME unset, the path becomes "/.config/vxpad".
  return std::filesystem::path(home ? home : "/") / ".config" / "vxpad";
}

// For example, "\\SOFTWARE\\X\\" becomes "SOFTWARE\\X". Slashes inside the path are kept.
std::string_view StripSlashes(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

// The key path of a "[...]" header relative to its tree, or none when the
// header names the other tree.
std::optional<std::string_view> RelativeKey(std::string_view header, RegistryRoot root) {
  static constexpr std::string_view kUser[] = {"HKEY_CURRENT_USER", "HKCU"};
  static constexpr std::string_view kMachine[] = {"HKEY_LOCAL_MACHINE", "HKLM"};
  const auto& mine = root == RegistryRoot::CurrentUser ? kUser : kMachine;
  const auto& other = root == RegistryRoot::CurrentUser ? kMachine : kUser;
  // This is the text up to the first backslash, or the whole header when there is none. For
  // example, "HKCU\\SOFTWARE\\X" gives "HKCU".
  const std::string_view first = header.substr(0, header.find('\\'));
  for (std::string_view name : other) {
    if (EqualsNoCase(first, name)) return std::nullopt;
  }
  for (std::string_view name : mine) {
    // For example, "HKCU\\SOFTWARE\\X" in the user tree gives "SOFTWARE\\X".
    if (EqualsNoCase(first, name)) return StripSlashes(header.substr(first.size()));
  }
  // A header without a root name is already relative to this tree.
  return StripSlashes(header);
}

// A quoted .reg string starting at text[0] == '"'; `text` is advanced past it.
std::optional<std::string> QuotedString(std::string_view& text) {
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\' && i + 1 < text.size()) {
      out += text[++i];
    } else {
      out += c;
    }
  }
  // With no closing quote the string is rejected and text is left unchanged.
  return std::nullopt;
}

std::optional<RegValue> ParseValueLine(std::string_view line) {
  RegValue value;
  // '@' marks the default value, so the name stays empty.
  if (line.front() == '@') {
    line.remove_prefix(1);
  } else {
    auto name = QuotedString(line);
    if (!name) return std::nullopt;
    value.name = std::move(*name);
  }
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line = TrimBlanks(line.substr(1));
  if (line.empty() || line == "-") return std::nullopt;  // "-" deletes: nothing to read
  if (line.front() == '"') {
    auto text = QuotedString(line);
    if (!text) return std::nullopt;
    value.type = RegType::String;
    value.text = std::move(*text);
    return value;
  }
  constexpr std::string_view kDword = "dword:";
  // The prefix matches in any case and needs at least one character after the colon.
  if (line.size() > kDword.size() && EqualsNoCase(line.substr(0, kDword.size()), kDword)) {
    const std::string digits(TrimBlanks(line.substr(kDword.size())));
    char* end = nullptr;
    const unsigned long number = std::strtoul(digits.c_str(), &end, 16);
    // Empty digits, more than 8 characters, or trailing text are rejected. For example,
    // "dword:00000008" gives 8, while "dword:1x" is refused.
    if (digits.empty() || digits.size() > 8 || *end != '\0') return std::nullopt;
    value.type = RegType::Dword;
    value.dword = static_cast<uint32_t>(number);
    return value;
  }
  // Other kinds, such as hex:, keep their raw text after '='.
  value.type = RegType::Other;
  value.text = std::string(line);
  return value;
}

}  // namespace

std::filesystem::path RegistryFile(RegistryRoot root) {
  return RegistryDir(root) / (root == RegistryRoot::CurrentUser ? "hkcu.reg" : "hklm.reg");
}

std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, std::string_view subkey) {
  // A tree file that cannot be read yields no key.
  auto text = ReadTextFile(RegistryFile(root));
  if (!text) return std::nullopt;
  return FromText(*text, root, subkey);
}

std::optional<RegistryKey> RegistryKey::FromText(std::string_view text, RegistryRoot root,
                                                 std::string_view subkey) {
  // Stripping lets "\\SOFTWARE\\X\\" match a header naming SOFTWARE\X.
  const std::string_view wanted = StripSlashes(subkey);
  std::optional<RegistryKey> key;
  bool inKey = false;
  std::string pending;  // a value line continued with a trailing backslash
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = TrimBlanks(text.substr(0, eol));
    // A last line without '\n' ends the loop after it is handled.
    text = (eol == std::string_view::npos) ? std::string_view{} : text.substr(eol + 1);
    if (!pending.empty()) {
      pending += line;
      // The joined text still ends in a backslash, so the next line is collected as well.
      if (!pending.empty() && pending.back() == '\\') {
        pending.pop_back();
        continue;
      }
      line = pending;
    } else if (!line.empty() && line.back() == '\\' && line.front() != '[') {
      pending = line.substr(0, line.size() - 1);
      continue;
    }
    // This copy is needed because line may point into pending, which is cleared next.
    const std::string current(line);
    pending.clear();
    if (current.empty() || current.front() == ';') continue;
    if (current.front() == '[') {
      // The header runs to the last ']', or to the end of the line when there is none. For
      // example, "[HKCU\\A]" gives "HKCU\\A".
      const size_t close = current.rfind(']');
      const std::string_view header =
          std::string_view(current).substr(1, close == std::string::npos ? std::string::npos : close - 1);
      // An empty header, or a deletion header such as "[-...]", never matches.
      const auto relative = header.empty() || header.front() == '-' ? std::nullopt : RelativeKey(header, root);
      // Each header resets inKey, so values under a non-matching header are skipped.
      inKey = relative && EqualsNoCase(*relative, wanted);
      // The key exists from its first matching header, even if it has no values. No key is
      // returned only when no header matches.
      if (inKey && !key) key.emplace();
      continue;
    }
    if (!inKey) continue;
    if (auto value = ParseValueLine(current)) {
      // A later line for the same name replaces the earlier one, as an import would.
      bool replaced = false;
      for (RegValue& v : key->values_) {
        if (EqualsNoCase(v.name, value->name)) {
          v = std::move(*value);
          replaced = true;
          break;
        }
      }
      if (!replaced) key->values_.push_back(std::move(*value));
    }
  }
  return key;
}

// Because merging keeps names unique, the first match is the only one.
const RegValue* RegistryKey::Find(std::string_view name) const {
  for (const RegValue& v : values_) {
    if (EqualsNoCase(v.name, name)) return &v;
  }
  return nullptr;
}

std::optional<uint32_t> RegistryKey::QueryDword(std::string_view name) const {
  const RegValue* v = Find(name);
  if (!v || v->type != RegType::Dword) return std::nullopt;
  return v->dword;
}

std::optional<std::string> RegistryKey::QueryString(std::string_view name) const {
  const RegValue* v = Find(name);
  if (!v || v->type != RegType::String) return std::nullopt;
  return v->text;
}

}  // namespace vx::platform
