#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace vx::link {

// The values of the command layer's configuration that the link reads. The
// configuration code stores them here whenever the configuration changes; the
// link's threads read them without a lock, so each is an atomic.
struct LinkSettings {
  std::atomic<uint32_t> comimagexmitbufsize{2048};
  std::atomic<uint32_t> comimagexmitbufpause{0};   // ms
  std::atomic<uint32_t> vcomimagexmitbufsize{512};
  std::atomic<uint32_t> vcomimagexmitbufpause{0};  // ms
  std::atomic<uint32_t> cvctimeoutstd{300};        // ms
  std::atomic<uint32_t> cvctimeoutopen{7000};      // ms
  std::atomic<uint32_t> additionalipwaittime{50};  // ms
  std::atomic<bool> vclog{false};                  // the virtual channel log is on (logflags bit 1)
};

LinkSettings& Settings();

// The command layer's log directory (where the virtual channel log goes).
void SetLogDirectory(std::u16string directory);
std::u16string LogDirectory();

}  // namespace vx::link
