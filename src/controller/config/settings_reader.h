#pragma once
// Reading the controller's settings from the registry and from VXPad.ini.
// The registry wins; the ini file fills in what the registry left unset.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::controller {

// A value as found; none when not set. Values outside the accepted range
// still count as found (they are ignored when applied).
using Setting = std::optional<int64_t>;

struct ControllerSettings {
  Setting controllerLog;  // 1 on, 0 off
  Setting forceVC;
  Setting backlightMode;
  Setting displayRotation;
};

// Settings passed on to the command layer's configuration record (registry
// only; the command layer reads the ini keys of the same names itself).
struct CoreSettings {
  Setting commandLog;  // "Logging" bit 3
  Setting vcLog;       // "Logging" bit 4
  Setting bufferSize;
  Setting bufferWait;
  Setting bufferSizeVCom;
  Setting bufferWaitVCom;
  Setting vcTimeoutStd;
  Setting vcTimeoutOpen;
  Setting additionalIPWaitTime;
};

// The folders searched for VXPad.ini and VXPadStores.ini, in order and
// without repeats: COMMONPROGRAMFILES(x86) and COMMONPROGRAMFILES, each
// followed by Tolvarin/config.
std::vector<std::filesystem::path> ConfigDirectories();
// The first `fileName` that exists in those folders.
std::optional<std::filesystem::path> FindConfigFile(std::string_view fileName);

// The controller's four settings for `component` ("VXPadLib", "VXPadLibNet",
// "VXPadCapt"; any other component has no log setting of its own).
ControllerSettings ReadControllerSettings(std::string_view component);
CoreSettings ReadCoreSettings();

// Ini value kinds: yes/no gives 1/0, a number its value (negative: unset);
// "ERROR" (the missing-value text) and anything else: unset.
Setting IniYesNo(std::u16string_view text);
Setting IniNumber(std::u16string_view text);

}  // namespace vx::controller
