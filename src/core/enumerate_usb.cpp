/*
 * Lists the USB devices of one interface class and probes each with CheckPad, keeping those that
 * answer. HID devices come from the HID listing, vendor-class devices from the loaded USB backend.
 */
#include <string>
#include <vector>

#include "core/check_pad.h"
#include "core/enumerate.h"
#include "core/enumerate_list.h"
#include "core/system_libraries.h"
#include "link/api_log.h"
#include "platform/hid_device.h"
#include "platform/usb_device.h"
#include "platform/utf16.h"

namespace vx::core {

int EnumeratePadClassUSB(int hid, int refresh) {
  SetLastEnumError(0);
  std::vector<std::string> devices;
  if (hid) {
    devices = platform::ListHidDevices();
  } else if (platform::UsbBackend* usb = UsbBackendInstance()) {
    devices = platform::ListVendorClassDevices(*usb);
  }
  int index = 0;
  for (const std::string& device : devices) {
    PadDeskPtr pad = CreatePadDesk();
    if (!pad) {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassUSB() returns", -18);
      return -18;
    }
    pad->info.contype = hid ? -1 : -3;
    // Linux device paths are case-sensitive: kept as found.
    const std::u16string path = platform::ToUtf16(device);
    pad->transport.devicepath.assign(path.begin(), path.end());
    const int ret = CheckPad(pad.get());
    if (ret == 0) {
      KeepCandidate(std::move(pad), refresh);
      // The last-error value follows the latest accepted or busy device, so a busy device after an
      // accepted one leaves -4.
      SetLastEnumError(0);
    } else if (ret == -4) {
      // Held by another program: the list says so when it stays empty.
      SetLastEnumError(-4);
    }
    link::ApiLog("TolvarinAPIMain: EnumeratePadClassUSB(): devmemberindex =", index);
    link::ApiLog("TolvarinAPIMain: EnumeratePadClassUSB(): intmemberindex =", 0);
    link::ApiLog("TolvarinAPIMain: EnumeratePadClassUSB(): ret =", ret);
    ++index;
  }
  // Only an allocation failure returns non-zero.
  return 0;
}

}  // namespace vx::core
