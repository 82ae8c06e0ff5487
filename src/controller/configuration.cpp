// The configuration step a new controller runs: its own settings, the command
// layer's settings from the registry, and the log switches.
#include "controller/config/settings_reader.h"
#include "controller/config/store_table.h"
#include "controller/cvxpad.h"
#include "controller/status.h"
#include "core/config_record.h"

namespace vx::controller {

namespace {

constexpr int kLogController = 1;     // flags bit 0
constexpr int kLogCommandLayer = 2;   // flags bit 1
constexpr int kLogVirtualChannel = 4; // flags bit 2

void CopyIfSet(const Setting& s, int32_t& word) {
  if (s) word = static_cast<int32_t>(*s);
}

// A log switch: the setting when set, else what the record already says.
bool LogOn(const Setting& setting, int32_t recordFlags, int32_t recordBit) {
  return setting ? *setting == 1 : (recordFlags & recordBit) != 0;
}

}  // namespace

void CVXPad::ReadWriteConfiguration() {
  const ControllerSettings mine = ReadControllerSettings(componentName_);
  const CoreSettings core = ReadCoreSettings();

  if (mine.forceVC && (*mine.forceVC == 0 || *mine.forceVC == 1)) forceVC_ = static_cast<int>(*mine.forceVC);
  if (mine.backlightMode && *mine.backlightMode >= 0 && *mine.backlightMode <= 3)
    backlightMode_ = static_cast<int>(*mine.backlightMode);
  if (mine.displayRotation && (*mine.displayRotation == 0 || *mine.displayRotation == 180))
    displayRotation_ = static_cast<int>(*mine.displayRotation);

  int flags = mine.controllerLog == 1 ? kLogController : 0;
  core::ApiConfig* current = nullptr;
  if (core::APIGetConfig(&current, core::kConfigVersion) == 0 && current) {
    core::ApiConfig record = *current;
    if (LogOn(core.commandLog, record.logflags, core::kLogFlagApi)) flags |= kLogCommandLayer;
    if (LogOn(core.vcLog, record.logflags, core::kLogFlagVirtualChannel)) flags |= kLogVirtualChannel;
    if (core.commandLog)
      record.logflags = *core.commandLog ? (record.logflags | core::kLogFlagApi) : (record.logflags & ~core::kLogFlagApi);
    if (core.vcLog)
      record.logflags = *core.vcLog ? (record.logflags | core::kLogFlagVirtualChannel)
                                    : (record.logflags & ~core::kLogFlagVirtualChannel);
    CopyIfSet(core.bufferSize, record.comimagexmitbufsize);
    CopyIfSet(core.bufferWait, record.comimagexmitbufpause);
    CopyIfSet(core.bufferSizeVCom, record.vcomimagexmitbufsize);
    CopyIfSet(core.bufferWaitVCom, record.vcomimagexmitbufpause);
    CopyIfSet(core.vcTimeoutStd, record.cvctimeoutstd);
    CopyIfSet(core.vcTimeoutOpen, record.cvctimeoutopen);
    CopyIfSet(core.additionalIPWaitTime, record.additionalipwaittime);
    core::APISetConfig(&record);
  }

  ControlSetLogDirectory(u"%USERPROFILE%", flags);
  // The image stores each application may reserve.
  standby_.SetOwners(ReadStoreTable());
}

}  // namespace vx::controller
