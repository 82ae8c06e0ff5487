#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// A read-only stand-in for the Windows registry. Each tree is a text file in
// the .reg format regedit exports:
//
//   [HKEY_CURRENT_USER\SOFTWARE\Tolvarin\VXPad]
//   "Logging"=dword:00000008
//   "Name"="text"
//
// Key and value names compare without regard to case. Key headers may carry
// the tree's root name or leave it out. Other value kinds (hex:...) are kept
// as RegType::Other, which readers of DWORDs and strings treat as missing.
enum class RegistryRoot { CurrentUser, LocalMachine };

// Where a tree lives: $VXPAD_REGISTRY_DIR/hkcu.reg and hklm.reg when that
// variable is set; else HKCU in $XDG_CONFIG_HOME/vxpad/hkcu.reg (default
// ~/.config/vxpad/hkcu.reg) and HKLM in /etc/vxpad/hklm.reg.
std::filesystem::path RegistryFile(RegistryRoot root);

enum class RegType { String, Dword, Other };

struct RegValue {
  std::string name;  // "" for the key's default value (@)
  RegType type = RegType::Other;
  uint32_t dword = 0;
  std::string text;  // UTF-8
};

class RegistryKey {
 public:
  // RegOpenKeyEx with KEY_READ: none when the tree or the key does not exist.
  static std::optional<RegistryKey> Open(RegistryRoot root, std::string_view subkey);
  // The same, from the text of a tree (for callers holding it already).
  static std::optional<RegistryKey> FromText(std::string_view regText, RegistryRoot root,
                                             std::string_view subkey);

  // RegQueryValueEx: a REG_DWORD value, or none when missing or of another type.
  std::optional<uint32_t> QueryDword(std::string_view name) const;
  // A REG_SZ value, or none when missing or of another type.
  std::optional<std::string> QueryString(std::string_view name) const;
  // RegEnumValue: every value of the key in file order.
  const std::vector<RegValue>& Values() const { return values_; }

 private:
  const RegValue* Find(std::string_view name) const;
  std::vector<RegValue> values_;
};

}  // namespace vx::platform
