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
#include "pad.h"
#include "serial_server.h"

namespace devicetest {

struct Disconnects {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<int, int>> events;  // id, first int
  std::function<void()> inside;

  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Disconnects*>(context);
    if (self->inside) self->inside();
    std::lock_guard lock(self->mutex);
    self->events.emplace_back(id, size >= 4 ? *static_cast<int*>(data) : 0);
    self->cv.notify_all();
  }
  bool WaitFor(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return events.size() >= n; });
  }
};

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXControlExit();
    char tmpl[] = "/tmp/vxdevice-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Only the ports the test names exist.
    ::setenv("VXPAD_REGISTRY_DIR", dir_.c_str(), 1);
    ::setenv("VXPAD_SERIALCOMM", "", 1);
  }
  void TearDown() override {
    VXControlExit();
    servers_.clear();
    sims_.clear();
    ::unsetenv("VXPAD_SERIALCOMM");
    ::unsetenv("VXPAD_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static vxsim::PadConfig Config(int model, int major, int minor, uint32_t baud = 115200) {
    vxsim::PadConfig cfg;
    cfg.model = model;
    cfg.fwMajor = major;
    cfg.fwMinor = minor;
    cfg.baud = baud;
    return cfg;
  }

  // A simulated pad on port COM<n>.
  vxsim::Pad& AddSim(const vxsim::PadConfig& cfg, int n) {
    sims_.push_back(std::make_unique<vxsim::Pad>(cfg));
    servers_.push_back(std::make_unique<vxsim::SerialServer>(*sims_.back()));
    const std::string com = "COM" + std::to_string(n);
    const std::string path = dir_ + "/" + com;
    std::string error;
    EXPECT_TRUE(servers_.back()->Start(path, &error)) << error;
    std::string map = ::getenv("VXPAD_SERIALCOMM");
    if (!map.empty()) map += ';';
    map += com + "=" + path;
    ::setenv("VXPAD_SERIALCOMM", map.c_str(), 1);
    return *sims_.back();
  }
  vxsim::SerialServer& Server(size_t i = 0) { return *servers_.at(i); }

  static vx::controller::CVXPadLib& Controller() { return *vx::api::CurrentController(); }

  std::string dir_;
  std::vector<std::unique_ptr<vxsim::Pad>> sims_;
  std::vector<std::unique_ptr<vxsim::SerialServer>> servers_;
};

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace devicetest
