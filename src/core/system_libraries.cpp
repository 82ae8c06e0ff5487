#include "core/system_libraries.h"

#include <memory>
#include <mutex>

#include "link/api_log.h"
#include "link/link_hooks.h"
#include "platform/shared_library.h"
#include "platform/usb_backend.h"

namespace vx::core {

namespace {

constexpr const char* kVirtualChannelEntries[] = {
    "WFFreeMemory",          "WFQuerySessionInformationW", "WFVirtualChannelClose", "WFVirtualChannelOpen",
    "WFVirtualChannelRead",  "WFVirtualChannelReadEx",     "WFVirtualChannelWrite",
};

struct Libraries {
  std::mutex lock;
  std::unique_ptr<platform::UsbBackend> usb;
  std::unique_ptr<platform::SharedLibrary> vc;
};

Libraries& Libs() {
  static Libraries libs;
  return libs;
}

}  // namespace

void LoadSystemLibraries() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  if (!l.usb) {
    l.usb = platform::UsbBackend::Start();
    if (!l.usb) link::ApiLogText("TolvarinAPIMain: APIInit() could not load winusb.dll");
  }
  // The WinUSB transport reaches the library through this.
  link::Hooks().usbbackend = &UsbBackendInstance;
  if (!l.vc) {
    l.vc = platform::SharedLibrary::Load(kVirtualChannelLibrary);
    if (l.vc) {
      link::ApiLogText("TolvarinAPIMain: APIInit() loaded Wfapi.dll");
      for (const char* name : kVirtualChannelEntries) {
        if (!l.vc->Symbol(name)) {
          link::ApiLogText("TolvarinAPIMain: APIInit() could not find Wfapi.dll functions");
          l.vc.reset();
          break;
        }
      }
    }
  }
}

void UnloadSystemLibraries() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  l.vc.reset();
  l.usb.reset();
}

platform::UsbBackend* UsbBackendInstance() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  return l.usb.get();
}

bool UsbBackendLoaded() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  return l.usb != nullptr;
}

bool VirtualChannelLoaded() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  return l.vc != nullptr;
}

void* VirtualChannelEntry(const char* name) {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  return l.vc ? l.vc->Symbol(name) : nullptr;
}

}  // namespace vx::core
