#pragma once
// Simulated network pads on 127.0.0.1, found and opened through the C
// interface with "IP=127.0.0.1:port" entries; serial pads beside them for
// comparison come from the simulated ports.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "common/simulated_ports.h"
#include "ip_server.h"

namespace iptest {

// Event 0 and event 4 as the application sees them.
struct Events {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::vector<int>> points;  // event 4 payloads
  int disconnects = 0;                   // event 0 count

  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Events*>(context);
    std::lock_guard lock(self->mu);
    const int* v = static_cast<const int*>(data);
    if (id == 4) self->points.emplace_back(v, v + size / static_cast<int>(sizeof(int)));
    if (id == 0) ++self->disconnects;
    self->cv.notify_all();
  }
};

class IpTest : public testcommon::SimulatedPortsTest {
 protected:
  void SetUp() override {
    VXControlExit();
    SetUpPorts("vxip");
  }
  void TearDown() override {
    VXControlExit();
    ipServers_.clear();
    ipSims_.clear();
    TearDownPorts();
  }

  // A simulated network pad; returns its "IP=127.0.0.1:port" entry.
  std::u16string AddIpSim(const vxsim::PadConfig& cfg) {
    ipSims_.push_back(std::make_unique<vxsim::Pad>(cfg));
    ipServers_.push_back(std::make_unique<vxsim::IpServer>(*ipSims_.back()));
    std::string error;
    EXPECT_TRUE(ipServers_.back()->Start(0, &error)) << error;
    const std::string entry = "IP=127.0.0.1:" + std::to_string(ipServers_.back()->port());
    return std::u16string(entry.begin(), entry.end());
  }
  vxsim::Pad& IpSim(size_t i = 0) { return *ipSims_.at(i); }
  vxsim::IpServer& IpServer(size_t i = 0) { return *ipServers_.at(i); }

  std::vector<std::unique_ptr<vxsim::Pad>> ipSims_;
  std::vector<std::unique_ptr<vxsim::IpServer>> ipServers_;
};

}  // namespace iptest
