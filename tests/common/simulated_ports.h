#pragma once
// Simulated pads on pseudo-terminals in a scratch directory, named as COM
// ports through VXPAD_SERIALCOMM; the registry points at the same empty
// directory, so only the ports a test names exist.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "core/shared_memory.h"
#include "pad.h"
#include "serial_server.h"

namespace testcommon {

class SimulatedPortsTest : public ::testing::Test {
 protected:
  // `prefix` names the scratch directory under /tmp.
  void SetUpPorts(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("VXPAD_REGISTRY_DIR", dir_.c_str(), 1);
    ::setenv("VXPAD_SERIALCOMM", "", 1);
  }
  // After the library let go of the ports: the pads stop, the names go.
  void TearDownPorts() {
    servers_.clear();
    sims_.clear();
    // The library-wide sharing block of this test's own namespace (named
    // after the registry directory) outlives the processes by design.
    RemoveSharingHead();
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

  // Starts a simulated pad and names its port `com` in VXPAD_SERIALCOMM.
  vxsim::Pad& AddSim(const vxsim::PadConfig& cfg, const std::string& com) {
    sims_.push_back(std::make_unique<vxsim::Pad>(cfg));
    servers_.push_back(std::make_unique<vxsim::SerialServer>(*sims_.back()));
    const std::string path = dir_ + "/" + com;
    std::string error;
    EXPECT_TRUE(servers_.back()->Start(path, &error)) << error;
    MapPort(com, path);
    return *sims_.back();
  }
  // A simulated pad on port COM<n>.
  vxsim::Pad& AddSim(const vxsim::PadConfig& cfg, int n) { return AddSim(cfg, "COM" + std::to_string(n)); }

  void MapPort(const std::string& com, const std::string& path) {
    std::string map = ::getenv("VXPAD_SERIALCOMM");
    if (!map.empty()) map += ';';
    map += com + "=" + path;
    ::setenv("VXPAD_SERIALCOMM", map.c_str(), 1);
  }

  vxsim::SerialServer& Server(size_t i = 0) { return *servers_.at(i); }

  static void RemoveSharingHead() {
    const auto head = vx::platform::UuidFromString(vx::core::kHeadBlockUuid);
    ::shm_unlink(vx::platform::SharedBlock::Name('M', *head).c_str());
    ::shm_unlink(vx::platform::SharedBlock::Name('F', *head).c_str());
  }

  std::string dir_;
  std::vector<std::unique_ptr<vxsim::Pad>> sims_;
  std::vector<std::unique_ptr<vxsim::SerialServer>> servers_;
};

}  // namespace testcommon
