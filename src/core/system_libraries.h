#pragma once

namespace vx::platform {
class UsbBackend;
}

namespace vx::core {

// The optional system libraries the command layer loads at start: the USB
// backend (in place of winusb.dll; without it no WinUSB pads are enumerated)
// and the virtual-channel plugin (in place of Wfapi.dll). Each is absent when
// it could not be loaded; both absences are logged and tolerated.
void LoadSystemLibraries();
void UnloadSystemLibraries();

bool UsbBackendLoaded();
// The USB library while it is loaded, else null.
platform::UsbBackend* UsbBackendInstance();
bool VirtualChannelLoaded();

// An entry point of the virtual-channel plugin (WFVirtualChannelOpen ...), or
// null when the plugin is not loaded.
void* VirtualChannelEntry(const char* name);

// The plugin's file name.
inline constexpr const char* kVirtualChannelLibrary = "libvxvc.so";

}  // namespace vx::core
