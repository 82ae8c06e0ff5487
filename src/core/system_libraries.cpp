/*
 * Loads the optional USB backend and virtual-channel plugin once per process, keeps them behind
 * one mutex and hands them to the link layer through its hooks. LoadSystemLibraries starts only
 * whichever library is not loaded yet, so a repeated call retries just the missing ones. The
 * plugin is kept only when every name in kVirtualChannelEntries resolves. Otherwise it is dropped
 * and its hook is not set. UnloadSystemLibraries clears the hook before releasing both libraries.
 */
#include "core/system_libraries.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <mutex>

#include "link/api_log.h"
#include "link/link_hooks.h"
#include "platform/shared_library.h"
#include "platform/usb_backend.h"

namespace vx::core {

namespace {

// Every plugin must export all of these names; one missing name makes LoadSystemLibraries drop the
// whole plugin.
constexpr const char* kVirtualChannelEntries[] = {
    "WFFreeMemory",          "WFQuerySessionInformationW", "WFVirtualChannelClose", "WFVirtualChannelOpen",
    "WFVirtualChannelRead",  "WFVirtualChannelReadEx",     "WFVirtualChannelWrite",
};

// The process-wide state; `lock` guards all members, and `vcapi` is filled and published only
// while `vc` holds a complete plugin.
struct Libraries {
  std::mutex lock;
  std::unique_ptr<platform::UsbBackend> usb;
  std::unique_ptr<platform::SharedLibrary> vc;
  platform::VirtualChannelApi vcapi;
};

// The plugin from $VXPAD_VC_DIR when that is set (only there), else by name
// from the system's library path, where a remote-session product installs it.
std::unique_ptr<platform::SharedLibrary> LoadVirtualChannelLibrary() {
  // An empty value counts as unset, so the plugin is then looked up by name alone.
  if (const char* dir = std::getenv("VXPAD_VC_DIR"); dir && *dir)
    return platform::SharedLibrary::Load(std::string(dir) + "/" + kVirtualChannelLibrary);
  return platform::SharedLibrary::Load(kVirtualChannelLibrary);
}

// The field's function-pointer type picks the cast, so each entry gets the right signature from
// the untyped symbol address.
template <class Fn>
void Resolve(const platform::SharedLibrary& lib, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(lib.Symbol(name));
}

Libraries& Libs() {
  // A function-local static, built on first use with thread-safe initialisation.
  static Libraries libs;
  return libs;
}

}  // namespace

void LoadSystemLibraries() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  // Only a missing backend is started, so a later call can retry a failed start.
  if (!l.usb) {
    l.usb = platform::UsbBackend::Start();
    if (!l.usb) link::ApiLogText("TolvarinAPIMain: APIInit() could not load winusb.dll");
  }
  // The WinUSB transport reaches the library through this.
  link::Hooks().usbbackend = &UsbBackendInstance;
  if (!l.vc) {
    l.vc = LoadVirtualChannelLibrary();
    if (l.vc) {
      link::ApiLogText("TolvarinAPIMain: APIInit() loaded Wfapi.dll");
      for (const char* name : kVirtualChannelEntries) {
        if (!l.vc->Symbol(name)) {
          link::ApiLogText("TolvarinAPIMain: APIInit() could not find Wfapi.dll functions");
          // Dropping the library makes VirtualChannelLoaded and VirtualChannelEntry report it
          // absent.
          l.vc.reset();
          break;
        }
      }
    }
    // Resolution runs after the check above, so every field of vcapi gets a non-null address.
    if (l.vc) {
      platform::VirtualChannelApi& a = l.vcapi;
      Resolve(*l.vc, "WFQuerySessionInformationW", &a.query);
      Resolve(*l.vc, "WFFreeMemory", &a.freememory);
      Resolve(*l.vc, "WFVirtualChannelOpen", &a.open);
      Resolve(*l.vc, "WFVirtualChannelClose", &a.close);
      Resolve(*l.vc, "WFVirtualChannelRead", &a.read);
      Resolve(*l.vc, "WFVirtualChannelReadEx", &a.readex);
      Resolve(*l.vc, "WFVirtualChannelWrite", &a.write);
      link::Hooks().vcapi = &l.vcapi;
    }
  }
}

void UnloadSystemLibraries() {
  Libraries& l = Libs();
  std::lock_guard guard(l.lock);
  // Cleared first so that the hook never points at entry addresses of a released library.
  link::Hooks().vcapi = nullptr;
  l.vc.reset();
  l.usb.reset();
}

// The lock is released on return, so the pointer stays usable only until UnloadSystemLibraries.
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
