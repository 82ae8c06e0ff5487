#pragma once
#include "platform/device_monitor.h"

namespace vx::core {

// The device-watch thread: follows device arrivals and removals (hidraw, usb
// and tty devices) and marks listed pads detached or attached again.
// False when the thread could not be started. Stopping waits at most 5000 ms.
bool StartDeviceWatch();
void StopDeviceWatch();
bool DeviceWatchRunning();

// What the thread does with one notification, under the global lock: the
// pads whose device path (or, for pads not on USB, port name) equals one of
// the change's names, compared without regard to case, are updated. A removal
// closes an open link, sets detachflag and, unless suppressed, signals the
// pad's disconnect event and posts its disconnect message; an arrival clears
// detachflag. Returns the number of pads that matched.
int HandleDeviceChange(const platform::DeviceChange& change);

}  // namespace vx::core
