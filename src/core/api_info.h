#pragma once
#include <cstdint>

namespace vx::core {

// The record APIInit hands out, in the layout the caller asks for. The
// controller accepts the command layer only with build 41, revision 2.
struct ApiInfoV1 {
  int32_t version;            // 1
  uint32_t date;              // 0x14122004
  int32_t build;              // 41
  int32_t revision;           // 2
  char16_t description[128];  // zero-terminated
  char16_t text[256];
  int32_t reserved;           // -1
};

struct ApiInfoV2 {
  int32_t version;  // 2
  uint32_t date;
  int32_t build;
  int32_t revision;
  char16_t description[128];
  char16_t text[256];
  int32_t reserved;
  int32_t padinfoversion;  // 3: the public pad record's version
};

inline constexpr int32_t kApiBuild = 41;
inline constexpr int32_t kApiRevision = 2;
inline constexpr uint32_t kApiDate = 0x14122004;

}  // namespace vx::core
