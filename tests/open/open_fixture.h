#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/core_hooks.h"
#include "core/api_init.h"
#include "core/enumerate.h"
#include "core/open_pad.h"
#include "core/open_params.h"
#include "core/pad_list.h"
#include "common/simulated_ports.h"
#include "link/pty_pad.h"

namespace vx::open::test {

// A command layer started for one test, with simulated pads on
// pseudo-terminals that VXPAD_SERIALCOMM maps to COM port names.
class OpenTest : public testcommon::SimulatedPortsTest {
 protected:
  void SetUp() override {
    SetUpPorts("vxopen");
    commands::InstallCoreCommandHooks();
    const void* info = nullptr;
    ASSERT_EQ(core::APIInit(&info, 2), 0);
  }

  void TearDown() override {
    core::APIExit();
    TearDownPorts();
  }

  // Enumerates the listed COM ports (an empty list: all of them).
  static int EnumerateCom(std::vector<std::u16string> names, uint32_t baud = 0) {
    std::vector<const char16_t*> list;
    for (const auto& n : names) list.push_back(n.c_str());
    list.push_back(nullptr);
    return core::APIEnumerateEx(0, list.data(), nullptr, baud);
  }

  static std::vector<PadInfo*> Pads() {
    int count = 0;
    EXPECT_EQ(core::APIGetPadList(nullptr, &count), 0);
    std::vector<PadInfo*> pads(static_cast<size_t>(count));
    if (count > 0) {
      EXPECT_EQ(core::APIGetPadList(pads.data(), &count), 0);
    }
    return pads;
  }

  static core::OpenPadParamsV4 Params(uint32_t aesmode = 1) {
    core::OpenPadParamsV4 p{};
    p.version = 4;
    p.aesmode = aesmode;
    return p;
  }

};

// A simulated pad behind a scripted pseudo-terminal: the test sees every
// message the library sends and may change the pad's replies.
class ProxyPad {
 public:
  using Msg = std::vector<uint8_t>;
  // Gets the host's message and the pad's replies, which it may change.
  using Rewrite = std::function<void(const Msg& in, std::vector<Msg>& replies)>;

  explicit ProxyPad(const vxsim::PadConfig& cfg, Rewrite rewrite = nullptr)
      : sim_(cfg), rewrite_(std::move(rewrite)), pty_([this](const Msg& in) { return Answer(in); }) {}
  ~ProxyPad() {
    pty_.Stop();
    sim_.SetOutput(nullptr);
  }

  vxsim::Pad& sim() { return sim_; }
  const std::string& path() const { return pty_.path(); }
  // The messages the library sent so far.
  std::vector<Msg> Received() { return pty_.Received(); }
  // Those of them that start with `type`.
  std::vector<Msg> Received(uint8_t type) {
    std::vector<Msg> out;
    for (auto& m : pty_.Received()) {
      if (!m.empty() && m[0] == type) out.push_back(m);
    }
    return out;
  }

 private:
  std::vector<Msg> Answer(const Msg& in) {
    std::vector<Msg> replies;
    sim_.SetOutput([&](const vxsim::Bytes& m) { replies.push_back(m); });
    sim_.Receive(in);
    sim_.SetOutput(nullptr);
    if (rewrite_) rewrite_(in, replies);
    return replies;
  }

  vxsim::Pad sim_;
  Rewrite rewrite_;
  link::test::PtyPad pty_;
};

inline std::u16string Text(const char16_t* field, size_t size) {
  std::u16string s(field, size);
  return s.substr(0, s.find(u'\0'));
}

}  // namespace vx::open::test
