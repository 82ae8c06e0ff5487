#include "core/device_watch.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/pad_list.h"
#include "link/notify.h"
#include "link/pad_comm.h"
#include "platform/event.h"
#include "platform/text_compare.h"
#include "platform/thread.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

struct DeviceWatch {
  std::mutex lock;  // guards starting and stopping
  platform::Event exitevent{platform::Event::Mode::kManualReset};
  platform::Thread thread;
  // A process that ends without closing the library destroys the watch
  // here: tell the thread to end so that its join does not wait in vain.
  ~DeviceWatch() { exitevent.Set(); }
};

DeviceWatch& Watch() {
  static DeviceWatch watch;
  return watch;
}

bool IsUsb(const PadDesk* pad) { return pad->info.contype == -1 || pad->info.contype == -3; }

// The names a notification stands for: the device node and the sysfs path
// (Linux paths: letter case counts), and for USB devices the "bus:address:"
// prefix of hidapi's libusb paths (hexadecimal, either case).
bool Matches(const std::string& name, const platform::DeviceChange& change) {
  if (name.empty()) return false;
  if (!change.devnode.empty() && name == change.devnode) return true;
  if (!change.syspath.empty() && name == change.syspath) return true;
  if (change.busnum >= 0 && change.devnum >= 0) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04x:%04x:", change.busnum, change.devnum);
    const std::string_view p(prefix);
    if (name.size() > p.size() && platform::EqualsNoCase(std::string_view(name).substr(0, p.size()), p)) return true;
  }
  return false;
}

bool PadMatches(const PadDesk* pad, const platform::DeviceChange& change) {
  const std::string devicepath = platform::ToUtf8(
      std::u16string_view(pad->transport.devicepath.data(), pad->transport.devicepath.size()));
  if (IsUsb(pad)) return Matches(devicepath, change);
  const std::string portname = platform::ToUtf8(std::u16string_view(
      pad->transport.portname, platform::Utf16Length(pad->transport.portname, std::size(pad->transport.portname))));
  return Matches(portname, change) || Matches(devicepath, change);
}

// The read thread of a USB-serial pad sees the same loss as a hang-up: the
// loss is reported once, whoever is first, and the link closed once (a close
// that comes second finds nothing to do).
void OnRemoval(PadDesk* pad) {
  link::ReportDisconnect(pad);
  ClosePadComm(pad);
}

void WatchLoop(DeviceWatch& watch) {
  auto monitor = platform::DeviceMonitor::Create({"hidraw", "usb", "tty"});
  if (!monitor) {
    // Without udev there are no notifications; the thread just waits to be stopped.
    watch.exitevent.Wait(platform::kInfinite);
    return;
  }
  while (!watch.exitevent.IsSet()) {
    if (auto change = monitor->Next(kPollInterval)) HandleDeviceChange(*change);
  }
}

}  // namespace

int HandleDeviceChange(const platform::DeviceChange& change) {
  std::lock_guard guard(GlobalLock());
  int matched = 0;
  for (PadDesk* pad = PadListHead(); pad; pad = pad->next) {
    if (!PadMatches(pad, change)) continue;
    ++matched;
    if (change.kind == platform::DeviceChange::Kind::Removal) {
      OnRemoval(pad);
    } else {
      link::SetDetached(pad, false);
    }
  }
  return matched;
}

bool StartDeviceWatch() {
  DeviceWatch& watch = Watch();
  std::lock_guard guard(watch.lock);
  if (watch.thread.Running()) return true;
  watch.exitevent.Reset();
  return watch.thread.Start([&watch] { WatchLoop(watch); }, "device watch", true);
}

void StopDeviceWatch() {
  DeviceWatch& watch = Watch();
  std::lock_guard guard(watch.lock);
  if (!watch.thread.Running()) return;
  watch.thread.Stop(&watch.exitevent, platform::Thread::kStopTimeoutMs);
}

bool DeviceWatchRunning() {
  DeviceWatch& watch = Watch();
  std::lock_guard guard(watch.lock);
  return watch.thread.Running();
}

}  // namespace vx::core
