#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace vx::platform {

// One device arrival or removal (WM_DEVICECHANGE with DBT_DEVICEARRIVAL or
// DBT_DEVICEREMOVECOMPLETE). The names are those a pad descriptor may hold:
// the device node (/dev/hidraw0, /dev/ttyUSB0, /dev/bus/usb/001/004), the
// sysfs path, and for USB devices the bus and address.
struct DeviceChange {
  enum class Kind { Arrival, Removal };
  Kind kind = Kind::Arrival;
  std::string subsystem;
  std::string devnode;   // may be empty
  std::string syspath;
  int busnum = -1;       // USB devices only
  int devnum = -1;
};

// Device notifications from udev (RegisterDeviceNotification): a netlink
// monitor of the kernel's udev events for the given subsystems.
class DeviceMonitor {
 public:
  // None when udev or its monitor cannot be set up.
  static std::unique_ptr<DeviceMonitor> Create(const std::vector<std::string>& subsystems);
  ~DeviceMonitor();
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  // Waits at most `timeout` for the next arrival or removal; none on timeout.
  // Other actions (change, bind ...) are skipped.
  std::optional<DeviceChange> Next(std::chrono::milliseconds timeout);

 private:
  DeviceMonitor(struct udev* udev, udev_monitor* monitor) : udev_(udev), monitor_(monitor) {}
  struct udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace vx::platform
