/*
 * Reads the library's settings from the registry and, for the controller, from a VXPad.ini config
 * file. Each setting is an optional value. The registry keys are consulted in order, and the first
 * key holding a value wins. The ini file fills only the settings the registry left empty. The
 * registry's Logging value is a bit mask that is split into per-component flags.
 */
#include "controller/config/settings_reader.h"

#include <array>

#include "core/ini_config.h"
#include "platform/environment.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/text_compare.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

// The registry keys, in the order they are consulted.
std::vector<RegistryKey> OpenKeys() {
  std::vector<RegistryKey> keys;
  // The current user key comes before the machine-wide key, so a per-user value takes precedence.
  const std::pair<RegistryRoot, const char*> where[] = {
      {RegistryRoot::CurrentUser, "SOFTWARE\\Tolvarin\\VXPad"},
      {RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Tolvarin\\VXPad"},
  };
  for (const auto& [root, path] : where) {
    // A key that cannot be opened is left out rather than failing the read.
    if (auto key = RegistryKey::Open(root, path)) keys.push_back(std::move(*key));
  }
  return keys;
}

struct RegistryItem {
  const char* value;
  Setting* into;
};

// Queries every item not yet found, key by key, until all are found.
void ReadRegistry(const std::vector<RegistryKey>& keys, std::initializer_list<RegistryItem> items) {
  for (const RegistryKey& key : keys) {
    bool all = true;
    for (const RegistryItem& item : items) {
      // Presence decides, not value: a 0 found in the first key stops later keys from supplying
      // that item.
      if (!*item.into) {
        if (auto v = key.QueryDword(item.value)) *item.into = static_cast<int64_t>(*v);
      }
      all = all && item.into->has_value();
    }
    // Once every item has a value, the remaining keys are not queried.
    if (all) return;
  }
}

// Bit of the registry "Logging" value and ini key for a component's log.
struct ComponentLog {
  int bit;  // -1: none
  const char16_t* iniKey;
};

ComponentLog ComponentLogOf(std::string_view component) {
  if (component == "VXPadLib") return {0, u"LogVXPadLib"};
  if (component == "VXPadLibNet") return {1, u"LogVXPadLibNet"};
  if (component == "VXPadCapt") return {2, u"LogVXPadCapt"};
  return {-1, nullptr};
}

}  // namespace

Setting IniYesNo(std::u16string_view text) {
  const std::u16string upper = platform::ToUpperAscii(text);
  // ASCII case is ignored, so "yes", "Yes" and "YES" all give 1; any other text gives no value.
  if (upper == u"YES") return 1;
  if (upper == u"NO") return 0;
  return std::nullopt;
}

Setting IniNumber(std::u16string_view text) {
  if (text == platform::kIniMissing) return std::nullopt;
  const int v = core::ParseIniInt(text);
  // Negative results count as absent, so a negative ini number leaves the setting empty.
  if (v < 0) return std::nullopt;
  return v;
}

std::vector<std::filesystem::path> ConfigDirectories() {
  std::vector<std::filesystem::path> dirs;
  for (const char* var : {"COMMONPROGRAMFILES(x86)", "COMMONPROGRAMFILES"}) {
    const auto value = platform::GetEnvironmentValue(std::string_view(var));
    if (!value) continue;
    const std::filesystem::path dir = std::filesystem::path(*value) / "Tolvarin" / "config";
    // Only a directory equal to the last one added is skipped, so two variables naming the same
    // folder give one entry.
    if (dirs.empty() || dirs.back() != dir) dirs.push_back(dir);
  }
  return dirs;
}

std::optional<std::filesystem::path> FindConfigFile(std::string_view fileName) {
  for (const auto& dir : ConfigDirectories()) {
    std::error_code ec;
    const auto path = dir / fileName;
    // The error_code overload makes a filesystem error count as not found instead of throwing.
    if (std::filesystem::exists(path, ec)) return path;
  }
  return std::nullopt;
}

ControllerSettings ReadControllerSettings(std::string_view component) {
  ControllerSettings s;
  const ComponentLog log = ComponentLogOf(component);
  Setting logging;
  ReadRegistry(OpenKeys(), {{"Logging", &logging},
                            {"ForceVC", &s.forceVC},
                            {"BacklightMode", &s.backlightMode},
                            {"DisplayRotation", &s.displayRotation}});
  // Example: Logging 5 (binary 101) turns the log on for VXPadLib (bit 0) and VXPadCapt (bit 2)
  // and off for VXPadLibNet; an unknown component gets 0.
  if (logging) s.controllerLog = log.bit >= 0 && ((*logging >> log.bit) & 1) ? 1 : 0;

  // These tests check presence, so registry values of 0 also end the read here.
  if (s.controllerLog && s.forceVC && s.backlightMode && s.displayRotation) return s;
  const auto ini = FindConfigFile("VXPad.ini");
  if (!ini) return s;
  auto read = [&](std::u16string_view key) {
    return platform::ReadProfileString(u"Option", key, platform::kIniMissing, *ini);
  };
  if (!s.controllerLog) {
    // LogAll or the component's own key set to yes turns the log on; otherwise the generic Logging
    // key decides and may leave the setting empty.
    if (IniYesNo(read(u"LogAll")) == 1 || (log.iniKey && IniYesNo(read(log.iniKey)) == 1))
      s.controllerLog = 1;
    else
      s.controllerLog = IniYesNo(read(u"Logging"));
  }
  if (!s.forceVC) s.forceVC = IniYesNo(read(u"ForceVC"));
  if (!s.backlightMode) s.backlightMode = IniNumber(read(u"BacklightMode"));
  if (!s.displayRotation) s.displayRotation = IniNumber(read(u"DisplayRotation"));
  return s;
}

CoreSettings ReadCoreSettings() {
  CoreSettings s;
  Setting logging;
  ReadRegistry(OpenKeys(), {{"Logging", &logging},
                            {"BufferSize", &s.bufferSize},
                            {"BufferWait", &s.bufferWait},
                            {"BufferSizeVCom", &s.bufferSizeVCom},
                            {"BufferWaitVCom", &s.bufferWaitVCom},
                            {"VCTimeoutStd", &s.vcTimeoutStd},
                            {"VCTimeoutOpen", &s.vcTimeoutOpen},
                            {"AdditionalIPWaitTime", &s.additionalIPWaitTime}});
  if (logging) {
    // Bits 3 and 4 of the same Logging value set commandLog and vcLog: Logging 0x18 sets both, and
    // 0x08 sets only commandLog.
    s.commandLog = (*logging >> 3) & 1;
    s.vcLog = (*logging >> 4) & 1;
  }
  return s;
}

}  // namespace vx::controller
