// A listed, open pad for the signing commands: either the virtual pad on a
// pseudo-terminal, or a scripted pad whose received bytes a test reads.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/sensor/sensor_commands.h"
#include "core/check_pad.h"
#include "core/pad_list.h"
#include "link/pad_comm.h"
#include "link/pty_pad.h"
#include "pad.h"
#include "platform/event.h"
#include "platform/private_heap.h"
#include "platform/thread.h"
#include "platform/utf16.h"
#include "serial_server.h"

namespace vx::commands::test {

using Msg = vx::link::test::PtyPad::Msg;

inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t U32(const Msg& m, size_t at) { return Le32(m.data() + at); }

inline std::string LinkPath() {
  static std::atomic<int> n{0};
  return "/tmp/vxsign-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
}

// Lines of the command log written during one test.
class LogCapture {
 public:
  LogCapture() {
    {
      std::lock_guard g(Lock());
      Lines().clear();
    }
    SetCommandLogSink(&Sink);
  }
  ~LogCapture() { SetCommandLogSink(nullptr); }
  bool Has(const std::string& line) const {
    std::lock_guard g(Lock());
    return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
  }

 private:
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Sink(std::string_view line) {
    std::lock_guard g(Lock());
    Lines().emplace_back(line);
  }
};

class PadFixture : public ::testing::Test {
 protected:
  // Lists a pad reached at `path` and opens its link.
  void List(const std::string& path, uint32_t model, uint32_t fwMajor, uint32_t fwMinor, uint32_t baud) {
    auto desk = vx::core::CreatePadDesk();
    ASSERT_TRUE(desk);
    desk->info.contype = 9;
    desk->info.modelnumber = model;
    desk->info.fwmajor = fwMajor;
    desk->info.fwminor = fwMinor;
    desk->transport.baudrate = baud;
    const std::u16string p = platform::ToUtf16(path);
    desk->transport.devicepath.assign(p.begin(), p.end());
    desk->open.newpointsevent = &newPoints_;
    pad_ = vx::core::AddPadList(std::move(desk));
    ASSERT_NE(pad_, nullptr);
    index_ = static_cast<int>(pad_->info.index);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
  }

  void ClosePad() {
    if (pad_) ClosePadComm(pad_);
    vx::core::DestroyPadList();
    pad_ = nullptr;
  }

  // What setting a signature window leaves in the descriptor.
  void MarkWindow(int n, int32_t l, int32_t t, int32_t r, int32_t b) {
    std::lock_guard g(pad_->link.capturelock);
    vx::link::CaptureSlot& s = pad_->link.slots[n];
    s.active = 1;
    s.window[0] = l;
    s.window[1] = t;
    s.window[2] = r;
    s.window[3] = b;
  }

  platform::ScopedPrivateHeap heap_;
  platform::Event newPoints_{platform::Event::Mode::kManualReset};
  PadDesk* pad_ = nullptr;
  int index_ = -1;
};

// The virtual pad, identified as opening does it.
class SimPadTest : public PadFixture {
 protected:
  static constexpr uint32_t kBaud = 2000000;

  void StartSim(int model, int fwMajor = 2, int fwMinor = 20) {
    vxsim::PadConfig cfg;
    cfg.model = model;
    cfg.fwMajor = fwMajor;
    cfg.fwMinor = fwMinor;
    cfg.baud = kBaud;
    cfg.penTimeScale = 0;
    sim_ = std::make_unique<vxsim::Pad>(cfg);
    server_ = std::make_unique<vxsim::SerialServer>(*sim_);
    std::string error;
    ASSERT_TRUE(server_->Start(LinkPath(), &error)) << error;
    List(server_->path(), static_cast<uint32_t>(model), static_cast<uint32_t>(fwMajor),
         static_cast<uint32_t>(fwMinor), kBaud);
    Identify();
  }

  // Identifies the pad as listing does (the link is closed for it and
  // opened again).
  void Identify() {
    ClosePadComm(pad_);
    ASSERT_EQ(vx::core::CheckPad(pad_), 0);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
  }

  void SetWindow(int n, int32_t l, int32_t t, int32_t r, int32_t b) {
    const RECT rect{l, t, r, b};
    ASSERT_EQ(APISetSignatureWindow(index_, &rect, n), 0);
  }

  // Waits until the slot holds `points` points (or the time is up).
  uint32_t WaitForPoints(uint32_t points, int slot = 0) {
    uint32_t unread = 0, written = 0;
    for (int i = 0; i < 500; ++i) {
      EXPECT_EQ(APIGetReadPoints(index_, &unread, &written, slot), 0);
      if (written >= points) break;
      platform::SleepMs(10);
    }
    return written;
  }

  void TearDown() override {
    if (sim_) sim_->StopPen();
    ClosePad();
    if (server_) server_->Stop();
  }

  std::unique_ptr<vxsim::Pad> sim_;
  std::unique_ptr<vxsim::SerialServer> server_;
};

// A pad that answers as scripted; the test reads what it received.
class ScriptedPadTest : public PadFixture {
 protected:
  using Override = std::function<std::optional<std::vector<Msg>>(const Msg&)>;

  void StartScripted(uint32_t model, uint32_t fwMajor, uint32_t fwMinor) {
    peer_ = std::make_unique<vx::link::test::PtyPad>([this](const Msg& m) { return Answer(m); });
    List(peer_->path(), model, fwMajor, fwMinor, 115200);
  }

  void SetParam(uint8_t id, uint32_t v) {
    std::lock_guard g(lock_);
    params_[id] = v;
  }
  void SetOverride(Override o) {
    std::lock_guard g(lock_);
    override_ = std::move(o);
  }

  // Everything received so far of one type.
  std::vector<Msg> Received(uint8_t type) {
    std::vector<Msg> out;
    for (const Msg& m : peer_->Received()) {
      if (!m.empty() && m[0] == type) out.push_back(m);
    }
    return out;
  }

  void TearDown() override {
    ClosePad();
    peer_.reset();
  }

  std::unique_ptr<vx::link::test::PtyPad> peer_;

 private:
  // Parameters are kept and echoed, starts and stops answered 0x92 / 0x93,
  // object writes echoed 0x98, everything else 0x90.
  std::vector<Msg> Answer(const Msg& m) {
    std::lock_guard g(lock_);
    if (override_) {
      if (auto r = override_(m)) return *r;
    }
    switch (m[0]) {
      case 0x00: {
        const uint32_t v = params_.count(m[1]) ? params_[m[1]] : 0;
        return {{0x20, m[1], 4, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
      }
      case 0x10: {
        uint32_t v = 0;
        for (int i = 0; i < std::min<int>(m[2], 4); ++i) v |= uint32_t(m[3 + i]) << (8 * i);
        params_[m[1]] = v;
        Msg r{0x20, m[1], m[2]};
        r.insert(r.end(), m.begin() + 3, m.end());
        return {r};
      }
      case 0x82: return {{0x92}};
      case 0x83: return {{0x93}};
      case 0xA8:
        if (m.size() >= 13) {  // object write: echo object, offset, count
          Msg r(m.begin(), m.begin() + 13);
          r[0] = 0x98;
          return {r};
        }
        return {{uint8_t(m[1] == 0x83 ? 0x93 : 0x92)}};
      default: return {{0x90}};
    }
  }

  std::mutex lock_;
  Override override_;
  std::map<uint8_t, uint32_t> params_;
};

}  // namespace vx::commands::test
