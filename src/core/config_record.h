#pragma once
#include <cstdint>

namespace vx::core {

inline constexpr int kConfigVersion = 6;         // newest configuration record version
inline constexpr int kLogDirChars = 236;         // log directory, wide characters
inline constexpr int32_t kMinXmitBufSize = 264;  // smallest transmit buffer a record may set

// The command layer's configuration record (129 little-endian 32-bit words).
// Callers pass older versions, which end earlier: only the words of the
// record's own version are read or written.
//   version 1: words 0-2; 2: 0-4; 3 and 4: 0-6; 5: 0-127; 6: all
struct ApiConfig {
  int32_t version;                  // word 0
  int32_t comimagexmitbufsize;      // 1: bytes per buffered serial write
  int32_t comimagexmitbufpause;     // 2: ms after a buffered serial write
  int32_t vcomimagexmitbufsize;     // 3: the same for USB pads reached through a COM port
  int32_t vcomimagexmitbufpause;    // 4
  int32_t logflags;                 // 5: bit 0 command layer log, bit 1 virtual-channel log
  int32_t redcompflag;              // 6: image compression on (1) or off (0)
  char16_t logdir[kLogDirChars];    // 7-124: zero-terminated
  int32_t sensorthreshold;          // 125: -1 = leave the pad's own value
  int32_t cvctimeoutstd;            // 126: ms
  int32_t cvctimeoutopen;           // 127: ms
  int32_t additionalipwaittime;     // 128: ms
};
static_assert(sizeof(ApiConfig) == 129 * 4, "the configuration record is 129 words");

inline constexpr int32_t kLogFlagApi = 1;            // logflags bit 0
inline constexpr int32_t kLogFlagVirtualChannel = 2;  // logflags bit 1

// Copies the current values that exist in `version` (1 to 6) into one
// static record and stores its address in *out (valid until the next call).
// -1 null pointer, -2 bad version.
int APIGetConfig(ApiConfig** out, int version);

// Takes the values that exist in the record's version, then opens or closes
// the command layer log to match. -1 null, -2 bad version, -3 a transmit
// buffer size below 264 (nothing is changed then).
int APISetConfig(const ApiConfig* record);

// The values in force, for this layer's own readers.
ApiConfig CurrentConfig();

// Back to the defaults (log directory from USERPROFILE), as each APIInit does.
// The log file is left alone; the next APISetConfig decides about it.
void ResetConfig();

}  // namespace vx::core
