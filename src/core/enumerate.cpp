#include "core/enumerate.h"

#include <mutex>

#include "core/api_init.h"
#include "core/pad_list.h"
#include "core/shared_memory.h"
#include "core/system_libraries.h"
#include "link/api_log.h"

namespace vx::core {

int APIEnumerateEx(int usb, const char16_t* const* comlist, const char16_t* const* iplist, uint32_t baudrate) {
  link::ApiLog("TolvarinAPIMain: APIEnumerateEx() begins, usb =", usb);
  // Read before the global lock: APIInit takes its own lock first, then this one.
  const int users = ApiInitCount();
  std::lock_guard guard(GlobalLock());
  for (PadDesk* p = PadListHead(); p; p = p->next) {
    if (!link::IsOpen(p)) continue;
    // Another user of the command layer in this process may be using the pad.
    const int ret = users < 2 ? -6 : 0;
    link::ApiLog("TolvarinAPIMain: APIEnumerateEx() returns because a pad is open:", ret);
    return ret;
  }
  DestroyPadList();

  // Discovery order, which the pad indices follow: pads shared by other
  // processes, WinUSB pads, HID pads, COM ports, IP addresses; `usb`
  // selects the USB classes.
  if (const int ret = EnumeratePadClassShared(usb, comlist, iplist); ret != 0)
    link::ApiLog("TolvarinAPIMain: APIEnumerateEx(): EnumeratePadClassShared() returned", ret);
  if (usb) {
    if (UsbBackendLoaded()) (void)EnumeratePadClassUSB(0, 0);
    (void)EnumeratePadClassUSB(1, 0);
  }
  if (comlist) (void)EnumeratePadClassCOM(comlist, baudrate, 0);
  if (iplist) (void)EnumeratePadClassIP(iplist, 0);
  link::ApiLogText("TolvarinAPIMain: APIEnumerateEx() returns 0");
  return 0;
}

}  // namespace vx::core
