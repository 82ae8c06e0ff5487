// VXControlSetLogDirectory: where the logs go and which of them are on.
#include <algorithm>

#include "controller/cvxpad.h"
#include "controller/log/log_header.h"
#include "controller/status.h"
#include "core/config_record.h"
#include "platform/environment.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

constexpr size_t kMaxPathChars = 260;
constexpr int kErrorEnvVarNotFound = 203;  // the system's "no such variable"

constexpr int kLogController = 1;     // flags bit 0
constexpr int kLogCommandLayer = 2;   // flags bit 1
constexpr int kLogVirtualChannel = 4; // flags bit 2

std::u16string RecordDirectory(const core::ApiConfig& record) {
  // The stored directory is read only up to kLogDirChars characters, or up to an earlier
  // terminating zero.
  return std::u16string(record.logdir, platform::Utf16Length(record.logdir, core::kLogDirChars));
}

void SetRecordDirectory(core::ApiConfig& record, const std::u16string& dir) {
  // At most kLogDirChars - 1 characters are copied after the field is zeroed, so a terminating
  // zero always remains; longer paths are cut.
  const size_t n = std::min(dir.size(), static_cast<size_t>(core::kLogDirChars - 1));
  std::fill(std::begin(record.logdir), std::end(record.logdir), u'\0');
  std::copy_n(dir.begin(), n, record.logdir);
}

}  // namespace

int CVXPad::ControlSetLogDirectory(const char16_t* path, int flags) {
  static constexpr std::string_view kName = "CVXPad::ControlSetLogDirectory()";
  // Counting stops at 261 characters, which is enough to detect an over-long path.
  const size_t length = path ? platform::Utf16Length(path, kMaxPathChars + 1) : 0;
  const std::u16string_view given(path ? path : u"", length);
  LogScope scope(*this, kName, "begins; szPath =", given);
  if (length > kMaxPathChars) return scope.Return(kCtlInvalidArgument);

  // One %VARIABLE% reference is replaced by the variable's value.
  std::u16string dir(given);
  // Only the first %...% pair is expanded. A "%" with no closing "%" takes the rest of the path as
  // the variable name. For example, "%BASE%/logs" with BASE set to "/var/tmp" becomes
  // "/var/tmp/logs".
  if (const size_t open = dir.find(u'%'); open != std::u16string::npos) {
    const size_t close = dir.find(u'%', open + 1);
    const std::u16string name = dir.substr(open + 1, close == std::u16string::npos ? std::u16string::npos : close - open - 1);
    const auto value = platform::GetEnvironmentValue(std::u16string_view(name));
    if (!value) {
      // The fixed system code 203 is logged, not an error read from the lookup.
      LogValue(kName, "GetEnvironmentVariable() returned", std::to_string(kErrorEnvVarNotFound));
      return scope.Return(kCtlInvalidArgument);
    }
    const std::u16string rest = close == std::u16string::npos ? u"" : dir.substr(close + 1);
    dir = dir.substr(0, open) + *value + rest;
    // A path that grows too long through expansion is cut to 260 characters instead of being
    // rejected.
    if (dir.size() > kMaxPathChars) dir.resize(kMaxPathChars);
  }

  core::ApiConfig* current = nullptr;
  // A call that returns 0 but gives no record is reported as kCtlResource.
  if (const int rc = core::APIGetConfig(&current, core::kConfigVersion); rc != 0 || !current)
    return scope.Return(rc != 0 ? rc : kCtlResource);
  // A copy is edited and written back, so a failed APISetConfig leaves the stored configuration
  // unchanged.
  core::ApiConfig record = *current;
  bool changed = false;
  // An empty path clears both logging flags but keeps the stored directory.
  if (dir.empty()) {
    record.logflags &= ~(core::kLogFlagApi | core::kLogFlagVirtualChannel);
  } else {
    // The comparison is made before the record is overwritten, so changed reflects the directory
    // that was stored before.
    changed = dir != RecordDirectory(record);
    SetRecordDirectory(record, dir);
    // Flag bits 1 and 2 map to the record's command-layer and virtual-channel flags. Bit 0
    // concerns only the controller log and is not stored.
    record.logflags = (record.logflags & ~(core::kLogFlagApi | core::kLogFlagVirtualChannel)) |
                      ((flags & kLogCommandLayer) ? core::kLogFlagApi : 0) |
                      ((flags & kLogVirtualChannel) ? core::kLogFlagVirtualChannel : 0);
  }
  if (const int rc = core::APISetConfig(&record); rc != 0) return scope.Return(rc);

  // The log is closed only after the new configuration is stored, so the following Open uses the
  // new directory.
  if (changed) log_.Close();
  if ((flags & kLogController) && !log_.IsOn()) {
    // With the directory unchanged an open log simply stays; an empty path
    // leaves the controller log where it is.
    if (!dir.empty() && log_.Open(platform::ToUtf8(dir), componentName_)) WriteLogHeader(log_);
  }

  // The depth is reset so the setting lines below are not indented under the call.
  log_.ResetDepth();
  const std::pair<const char*, int> values[] = {
      {"ForceVC", forceVC_},
      {"BacklightMode", backlightMode_},
      {"DisplayRotation", displayRotation_},
      {"LogVXPad", (record.logflags & core::kLogFlagApi) ? 1 : 0},
      {"LogVXVCPad", (record.logflags & core::kLogFlagVirtualChannel) ? 1 : 0},
      {"BufferSize", record.comimagexmitbufsize},
      {"BufferWait", record.comimagexmitbufpause},
      {"BufferSizeVCom", record.vcomimagexmitbufsize},
      {"BufferWaitVCom", record.vcomimagexmitbufpause},
      {"VCTimeoutStd", record.cvctimeoutstd},
      {"VCTimeoutOpen", record.cvctimeoutopen},
  };
  // Each value goes through LogReturn, which also updates lastResult_; the final scope.Return sets
  // it again.
  for (const auto& [key, value] : values) LogReturn(value, key, "=", 0);
  return scope.Return(kOk);
}

}  // namespace vx::controller
