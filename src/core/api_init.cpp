#include "core/api_init.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>

#include "core/config_record.h"
#include "core/device_watch.h"
#include "core/ini_config.h"
#include "core/open_pad.h"
#include "core/pad_list.h"
#include "core/shared_memory.h"
#include "core/system_libraries.h"
#include "link/api_log.h"
#include "link/link_hooks.h"
#include "platform/private_heap.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

constexpr const char* kDescription = "VXPadLib signature pad command layer";
constexpr const char* kText = "Finds, opens and drives signature pads over USB, serial ports and TCP/IP";

struct InitState {
  std::mutex lock;          // serialises APIInit and APIExit
  int gapiinitcnt = 0;
  bool started = false;     // heap, pad list and device watch are set up
  bool ownheap = false;     // the heap was created here (not by someone before us)
  bool filled = false;      // the information records are filled
  ApiInfoV1 gspaiv1{};
  ApiInfoV2 gspaiv2{};
};

InitState& State() {
  static InitState state;
  return state;
}

template <size_t N>
void CopyText(char16_t (&field)[N], const char* text) {
  const std::u16string wide = platform::ToUtf16(text);
  const size_t n = std::min(wide.size(), N - 1);
  std::copy_n(wide.begin(), n, field);
  field[n] = 0;
}

void FillRecords(InitState& s) {
  s.gspaiv1.version = 1;
  s.gspaiv2.version = 2;
  for (auto* r : {reinterpret_cast<ApiInfoV1*>(&s.gspaiv1), reinterpret_cast<ApiInfoV1*>(&s.gspaiv2)}) {
    r->date = kApiDate;
    r->build = kApiBuild;
    r->revision = kApiRevision;
    CopyText(r->description, kDescription);
    CopyText(r->text, kText);
    r->reserved = -1;
  }
  s.gspaiv2.padinfoversion = 3;
  s.filled = true;
}

// The private heap, an empty pad list and the device watch; -18 or -19.
int StartCore(InitState& s) {
  s.ownheap = !platform::PrivateHeapExists();
  if (!platform::CreatePrivateHeap()) return -18;
  DestroyPadList();
  // The serial transport asks the list whether another pad has its port.
  link::Hooks().getpaddesk = &GetPadDesk;
  SetLastEnumError(0);
  // The serial transport refuses a COM port that another listed descriptor has.
  link::Hooks().getpaddesk = &GetPadDesk;
  // Opened pads are published to the other processes of this user.
  link::Hooks().sharepadinfo = &SharePadInfo;
  link::Hooks().unsharepadinfo = &UnsharePadInfo;
  // No remote sessions on Linux: the device watch always runs.
  if (!StartDeviceWatch()) {
    if (s.ownheap) platform::DestroyPrivateHeap();
    return -19;
  }
  s.started = true;
  return 0;
}

}  // namespace

// ApiInfoV2 starts with the whole of ApiInfoV1.
static_assert(offsetof(ApiInfoV2, reserved) == offsetof(ApiInfoV1, reserved));

int APIInit(const void** info, int version) {
  if (!info) return -1;
  if (version != 1 && version != 2) return -2;
  InitState& s = State();
  std::lock_guard guard(s.lock);

  ResetConfig();
  if (const int status = OpenLibraryBlock(); status != 0) return status;
  ReadIniFile(CommandLayerIniPath());
  LoadSystemLibraries();
  if (!s.started) {
    if (const int status = StartCore(s); status != 0) return status;
  }
  if (s.filled) {
    link::ApiLogText("TolvarinAPIMain: APIInit() returns 0 because gspaiv1 is already filled");
  } else {
    FillRecords(s);
  }
  *info = version == 1 ? static_cast<const void*>(&s.gspaiv1) : static_cast<const void*>(&s.gspaiv2);
  ++s.gapiinitcnt;
  return 0;
}

int APIExit() {
  InitState& s = State();
  std::lock_guard guard(s.lock);
  if (s.gapiinitcnt > 1) {
    --s.gapiinitcnt;
    return 0;
  }
  if (s.started) {
    StopDeviceWatch();
    for (PadDesk* pad = PadListHead(); pad; pad = pad->next) {
      if (link::IsOpen(pad)) APIClosePad(static_cast<int>(pad->info.index));
    }
    DestroyPadList();
    if (s.ownheap) platform::DestroyPrivateHeap();
    s.started = false;
  }
  CloseLibraryBlock();
  UnloadSystemLibraries();
  s.gapiinitcnt = 0;
  link::CloseApiLog();
  return 0;
}

int ApiInitCount() {
  InitState& s = State();
  std::lock_guard guard(s.lock);
  return s.gapiinitcnt;
}

}  // namespace vx::core
