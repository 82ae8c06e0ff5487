#pragma once
// A simulated pad on a pseudo-terminal, vxvcrelay relaying it on the channel
// socket of "VXCPAD1", and the command layer with the channel plugin loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "commands/core_hooks.h"
#include "common/child_process.h"
#include "common/simulated_ports.h"
#include "core/api_init.h"
#include "core/enumerate.h"
#include "core/open_pad.h"
#include "core/open_params.h"
#include "core/pad_list.h"
#include "link/api_log.h"
#include "link/link_settings.h"
#include "link/pad_comm.h"
#include "platform/utf16.h"

namespace vx::vc::test {

class VcTest : public testcommon::SimulatedPortsTest {
 protected:
  void SetUp() override {
    SetUpPorts("vxvc");
    ::mkdir((dir_ + "/vc").c_str(), 0700);
    ::mkdir((dir_ + "/log").c_str(), 0700);
    ::setenv("VXVC_CHANNEL_DIR", (dir_ + "/vc").c_str(), 1);
    ::setenv("VXPAD_VC_DIR", PLUGIN_DIR, 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::unsetenv("VXVC_BUFFER_SIZE");
    commands::InstallCoreCommandHooks();
  }
  void TearDown() override {
    VXControlExit();
    core::APIExit();
    if (relay_) relay_->Terminate();
    relay_.reset();
    ::unsetenv("VXVC_CHANNEL_DIR");
    ::unsetenv("VXPAD_VC_DIR");
    ::unsetenv("VXVC_BUFFER_SIZE");
    ::unsetenv("XDG_RUNTIME_DIR");
    TearDownPorts();
  }

  // The pad behind the relay, the relay started with `options`, the command
  // layer started (the channel log on when `vclog`).
  void Start(const vxsim::PadConfig& cfg, std::vector<std::string> options = {}, bool vclog = false) {
    StartRelay(cfg, options);
    const void* info = nullptr;
    ASSERT_EQ(core::APIInit(&info, 2), 0);
    link::Settings().vclog = vclog;
    link::SetLogDirectory(platform::ToUtf16(dir_ + "/log"));
  }
  // The pad on COM9 and the relay in front of it.
  void StartRelay(const vxsim::PadConfig& cfg, std::vector<std::string> options = {}) {
    AddSim(cfg, "COM9");
    std::vector<std::string> args{"--socket", dir_ + "/vc/VXCPAD1", "--device", dir_ + "/COM9"};
    args.insert(args.end(), options.begin(), options.end());
    relay_ = std::make_unique<testcommon::ChildProcess>(RELAY_PATH, args);
    ASSERT_TRUE(relay_->WaitFor("ready " + dir_ + "/vc/VXCPAD1"));
  }

  static int EnumerateVc() {
    const char16_t* list[] = {u"VXCPAD1", nullptr};
    return core::APIEnumerateEx(0, list, nullptr, 0);
  }
  static int Open(int index) {
    core::OpenPadParamsV4 p{};
    p.version = 4;
    p.aesmode = 1;
    return core::APIOpenPad(index, &p);
  }
  // A descriptor for VXCPAD1 outside the list, as enumeration makes one.
  static core::PadDeskPtr Candidate() {
    core::PadDeskPtr pad = core::CreatePadDesk();
    std::u16string name = u"VXCPAD1";
    std::copy(name.begin(), name.end(), pad->transport.portname);
    pad->info.contype = 1;
    pad->info.index = static_cast<uint32_t>(-1);
    return pad;
  }

  // Everything the channel log files of the log directory hold.
  std::string ChannelLog() const {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/log")) {
      if (e.path().filename().string().rfind("VXVCPad-", 0) != 0) continue;
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
    }
    return all;
  }

  std::unique_ptr<testcommon::ChildProcess> relay_;
};

}  // namespace vx::vc::test
