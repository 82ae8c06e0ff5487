/*
 * Turns udev netlink events into DeviceChange records. Create opens a monitor filtered to the
 * requested subsystems. Next polls the monitor's descriptor, receives one device, and keeps it
 * only when it was added or removed. The object owns both the udev context and the monitor and
 * releases them together.
 */
#include "platform/device_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vx::platform {

namespace {

// Gives -1 when the attribute is absent; atoi reads a value that is not numeric as 0.
int NumberAttribute(udev_device* dev, const char* name) {
  const char* text = udev_device_get_sysattr_value(dev, name);
  return text ? std::atoi(text) : -1;
}

std::optional<DeviceChange> ToChange(udev_device* dev) {
  const char* action = udev_device_get_action(dev);
  if (!action) return std::nullopt;
  DeviceChange change;
  if (std::strcmp(action, "add") == 0) {
    change.kind = DeviceChange::Kind::Arrival;
  } else if (std::strcmp(action, "remove") == 0) {
    change.kind = DeviceChange::Kind::Removal;
  } else {
    return std::nullopt;
  }
  if (const char* s = udev_device_get_subsystem(dev)) change.subsystem = s;
  if (const char* s = udev_device_get_devnode(dev)) change.devnode = s;
  if (const char* s = udev_device_get_syspath(dev)) change.syspath = s;
  if (change.subsystem == "usb") {
    // On removal sysfs is gone; the event's own properties still carry the numbers.
    const char* bus = udev_device_get_property_value(dev, "BUSNUM");
    const char* num = udev_device_get_property_value(dev, "DEVNUM");
    // The event property is preferred, and the sysfs attribute is only a fallback. On removal that
    // fallback yields -1.
    change.busnum = bus ? std::atoi(bus) : NumberAttribute(dev, "busnum");
    change.devnum = num ? std::atoi(num) : NumberAttribute(dev, "devnum");
  }
  return change;
}

}  // namespace

std::unique_ptr<DeviceMonitor> DeviceMonitor::Create(const std::vector<std::string>& subsystems) {
  struct udev* u = udev_new();
  if (!u) return nullptr;
  // Events come from udevd once it has handled them; where no udevd runs
  // (containers, a minimal system) straight from the kernel, which names
  // the same device nodes.
  const bool udevd = ::access("/run/udev/control", F_OK) == 0;
  udev_monitor* mon = udev_monitor_new_from_netlink(u, udevd ? "udev" : "kernel");
  if (!mon) {
    udev_unref(u);
    return nullptr;
  }
  // With an empty list no filter is installed.
  for (const std::string& s : subsystems) udev_monitor_filter_add_match_subsystem_devtype(mon, s.c_str(), nullptr);
  if (udev_monitor_enable_receiving(mon) < 0) {
    udev_monitor_unref(mon);
    udev_unref(u);
    return nullptr;
  }
  return std::unique_ptr<DeviceMonitor>(new DeviceMonitor(u, mon));
}

// Released in the reverse order of creation.
DeviceMonitor::~DeviceMonitor() {
  udev_monitor_unref(monitor_);
  udev_unref(udev_);
}

std::optional<DeviceChange> DeviceMonitor::Next(std::chrono::milliseconds timeout) {
  pollfd pfd{udev_monitor_get_fd(monitor_), POLLIN, 0};
  const int ready = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
  // A timeout (0) and a poll error (negative) both give none.
  if (ready <= 0) return std::nullopt;
  udev_device* dev = udev_monitor_receive_device(monitor_);
  if (!dev) return std::nullopt;
  // An event other than add or remove also gives none, possibly before the timeout has run out. A
  // caller looping until a deadline therefore has to track the time itself.
  auto change = ToChange(dev);
  udev_device_unref(dev);
  return change;
}

}  // namespace vx::platform
