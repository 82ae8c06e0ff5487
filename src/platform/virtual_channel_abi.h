#pragma once
// The entry points of the virtual-channel plugin, the Linux stand-in for
// Wfapi.dll: resolved by name at start, called through these types. A remote-
// session product provides a library of this name and interface (see
// docs/platform.md); ours is plugins/vxvc.
#include <cstdint>

extern "C" {
// Functions returning int give nonzero on success; failures leave errno set
// (ETIMEDOUT for a read that timed out: Windows' WAIT_TIMEOUT).
using WFQuerySessionInformationWFn = int (*)(void* server, uint32_t session, int infoclass, void** buffer,
                                             uint32_t* bytes);
using WFFreeMemoryFn = void (*)(void* memory);
using WFVirtualChannelOpenFn = void* (*)(void* server, uint32_t session, const char* name);
using WFVirtualChannelCloseFn = int (*)(void* channel);
using WFVirtualChannelReadFn = int (*)(void* channel, uint32_t timeout_ms, char* buffer, uint32_t size,
                                       uint32_t* read);
// Waits until a packet arrives or `stopfd` becomes readable (the stop event).
using WFVirtualChannelReadExFn = int (*)(void* channel, int stopfd, char* buffer, uint32_t size, uint32_t* read);
using WFVirtualChannelWriteFn = int (*)(void* channel, const char* buffer, uint32_t length, uint32_t* written);
}

namespace vx::platform {

inline constexpr uint32_t kWfCurrentSession = 0xFFFFFFFFu;
// Information class whose first 32-bit value is the channel's maximum buffer size.
inline constexpr int kWfClientBufferSize = 18;

// The resolved entry points.
struct VirtualChannelApi {
  WFQuerySessionInformationWFn query = nullptr;
  WFFreeMemoryFn freememory = nullptr;
  WFVirtualChannelOpenFn open = nullptr;
  WFVirtualChannelCloseFn close = nullptr;
  WFVirtualChannelReadFn read = nullptr;
  WFVirtualChannelReadExFn readex = nullptr;
  WFVirtualChannelWriteFn write = nullptr;
};

}  // namespace vx::platform
