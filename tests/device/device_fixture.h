#pragma once
// The Device family through the C API against simulated pads on
// pseudo-terminals, named as COM ports through VXPAD_SERIALCOMM.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "api/frame.h"
#include "common/simulated_ports.h"

namespace devicetest {

struct Disconnects {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<int, int>> events;  // id, first int
  std::function<void()> inside;
  // Sets `inside` while events may already arrive on the library's threads.
  void SetInside(std::function<void()> f) {
    std::lock_guard lock(mutex);
    inside = std::move(f);
  }

  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Disconnects*>(context);
    std::function<void()> inside;
    {
      // Copied under the lock; called without it, since it may raise events.
      std::lock_guard lock(self->mutex);
      inside = self->inside;
    }
    if (inside) inside();
    std::lock_guard lock(self->mutex);
    self->events.emplace_back(id, size >= 4 ? *static_cast<int*>(data) : 0);
    self->cv.notify_all();
  }
  bool WaitFor(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return events.size() >= n; });
  }
};

class DeviceTest : public testcommon::SimulatedPortsTest {
 protected:
  void SetUp() override {
    VXControlExit();
    SetUpPorts("vxdevice");
  }
  void TearDown() override {
    VXControlExit();
    TearDownPorts();
  }

  static vx::controller::CVXPadLib& Controller() { return *vx::api::CurrentController(); }
};

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace devicetest
