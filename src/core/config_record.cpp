#include "core/config_record.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "link/api_log.h"
#include "link/link_settings.h"
#include "platform/environment.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

// The log directory when USERPROFILE (and HOME) are not set; "c:\" on Windows.
constexpr char16_t kFallbackLogDir[] = u"/";

// Bytes of a record of each version (index = version).
constexpr size_t kVersionBytes[] = {0, 3 * 4, 5 * 4, 7 * 4, 7 * 4, 128 * 4, 129 * 4};

std::mutex& ConfigLock() {
  static std::mutex lock;
  return lock;
}

ApiConfig DefaultConfig() {
  ApiConfig c{};
  c.version = kConfigVersion;
  c.comimagexmitbufsize = 2048;
  c.comimagexmitbufpause = 0;
  c.vcomimagexmitbufsize = 512;
  c.vcomimagexmitbufpause = 0;
  c.logflags = 0;
  c.redcompflag = 1;
  const std::u16string dir = platform::GetEnvironmentValue(std::u16string_view(u"USERPROFILE")).value_or(kFallbackLogDir);
  std::copy_n(dir.begin(), std::min<size_t>(dir.size(), kLogDirChars - 1), c.logdir);
  c.sensorthreshold = -1;
  c.cvctimeoutstd = 300;
  c.cvctimeoutopen = 7000;
  c.additionalipwaittime = 50;
  return c;
}

ApiConfig& Config() {
  static ApiConfig config = DefaultConfig();
  return config;
}

// The link's threads read these without the configuration lock.
void PublishToLink(const ApiConfig& c) {
  link::LinkSettings& s = link::Settings();
  s.comimagexmitbufsize = static_cast<uint32_t>(c.comimagexmitbufsize);
  s.comimagexmitbufpause = static_cast<uint32_t>(c.comimagexmitbufpause);
  s.vcomimagexmitbufsize = static_cast<uint32_t>(c.vcomimagexmitbufsize);
  s.vcomimagexmitbufpause = static_cast<uint32_t>(c.vcomimagexmitbufpause);
  s.cvctimeoutstd = static_cast<uint32_t>(c.cvctimeoutstd);
  s.cvctimeoutopen = static_cast<uint32_t>(c.cvctimeoutopen);
  s.additionalipwaittime = static_cast<uint32_t>(c.additionalipwaittime);
  s.vclog = (c.logflags & kLogFlagVirtualChannel) != 0;
  link::SetLogDirectory(std::u16string(c.logdir, platform::Utf16Length(c.logdir, kLogDirChars)));
}

// Closes a log that is in the wrong place or switched off, and opens one
// when logging is on and none is open.
void ReconcileLog(const ApiConfig& c) {
  const std::u16string wanted(c.logdir, platform::Utf16Length(c.logdir, kLogDirChars));
  const bool on = (c.logflags & kLogFlagApi) != 0;
  if (link::ApiLogIsOpen() && (!on || link::ApiLogDirectory() != wanted)) link::CloseApiLog();
  if (on && !link::ApiLogIsOpen()) link::OpenApiLog(wanted);
}

}  // namespace

int APIGetConfig(ApiConfig** out, int version) {
  if (!out) return -1;
  if (version < 1 || version > kConfigVersion) return -2;
  static ApiConfig record;
  std::lock_guard guard(ConfigLock());
  const ApiConfig& c = Config();
  record = ApiConfig{};
  std::memcpy(&record, &c, kVersionBytes[version]);
  record.version = version;
  if (version == 3) {
    // Version 3 knew one log switch and a compression on/off flag.
    record.logflags &= kLogFlagApi;
    record.redcompflag = record.redcompflag != 0 ? 1 : 0;
  }
  *out = &record;
  return 0;
}

int APISetConfig(const ApiConfig* record) {
  if (!record) return -1;
  const int version = record->version;
  if (version < 1 || version > kConfigVersion) return -2;
  if (record->comimagexmitbufsize < kMinXmitBufSize) return -3;
  if (version > 1 && record->vcomimagexmitbufsize < kMinXmitBufSize) return -3;

  std::lock_guard guard(ConfigLock());
  ApiConfig& c = Config();
  // Only the words of the caller's version exist in its memory.
  std::memcpy(reinterpret_cast<char*>(&c) + 4, reinterpret_cast<const char*>(record) + 4,
              kVersionBytes[version] - 4);
  if (version == 1) {
    c.vcomimagexmitbufsize = record->comimagexmitbufsize;
    c.vcomimagexmitbufpause = record->comimagexmitbufpause;
  }
  if (version == 3) c.logflags = c.logflags != 0 ? kLogFlagApi : 0;
  // A directory that fills its field has no terminator of its own.
  c.logdir[kLogDirChars - 1] = 0;
  PublishToLink(c);
  ReconcileLog(c);
  return 0;
}

ApiConfig CurrentConfig() {
  std::lock_guard guard(ConfigLock());
  return Config();
}

void ResetConfig() {
  std::lock_guard guard(ConfigLock());
  Config() = DefaultConfig();
  PublishToLink(Config());
}

}  // namespace vx::core
