/*
 * A fixture that runs display commands against a scripted pad on a pseudo-terminal. Open fills a
 * PadDesk from a PadSetup, usually made by Family, lists it, and opens its link to a PtyPad. The
 * PtyPad hands each received message to ScriptedPad::Answer on its own thread. Tests change the
 * script through setters guarded by the same mutex, then read what was sent with Sent or
 * SentOfType. Close must run before the next Open so that each table case gets a fresh pad and
 * pty. LogCapture collects command log lines through one static sink.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_log.h"
#include "commands/display/display_commands.h"
#include "core/config_record.h"
#include "core/pad_list.h"
#include "link/pad_comm.h"
#include "link/pty_pad.h"
#include "platform/private_heap.h"
#include "platform/thread.h"
#include "platform/utf16.h"

namespace vx::commands::test {

using Msg = vx::link::test::PtyPad::Msg;

// What the descriptor says about the pad under test.
struct PadSetup {
  // The defaults equal what Family gives model 12 from firmware 2. Open copies the mem sizes into
  // displaywidth/height and the vis sizes into displaywidth2/height2.
  uint32_t model = 12;
  uint32_t fwmajor = 2, fwminor = 20;
  uint32_t memWidth = 640, memHeight = 960, visWidth = 640, visHeight = 480;
  uint32_t depth = 24;
  uint32_t displays = 3;
  // These become mfg33 and mfg45: the counts of full-size and display-size stores.
  uint32_t fullStores = 2, displayStores = 8;
};

// The sizes each family reports (as the simulator does).
inline PadSetup Family(uint32_t model, uint32_t fwmajor, uint32_t fwminor) {
  // Starts from the defaults, so any model not listed below keeps them and gets only its number
  // and firmware.
  PadSetup s;
  s.model = model;
  s.fwmajor = fwmajor;
  s.fwminor = fwminor;
  auto dims = [&s](uint32_t mw, uint32_t mh, uint32_t vw, uint32_t vh) {
    s.memWidth = mw;
    s.memHeight = mh;
    s.visWidth = vw;
    s.visHeight = vh;
  };
  switch (model) {
    case 1: case 2: dims(320, 160, 320, 160); s.depth = 1; s.displays = 2; s.fullStores = 1; s.displayStores = 0; break;
    case 5: case 6: dims(320, 200, 320, 200); s.depth = 1; s.displays = 2; s.fullStores = 1; s.displayStores = 0; break;
    case 11: case 12:
      if (fwmajor < 2) {
        dims(640, 480, 640, 480);
        s.displayStores = 0;
      } else {
        dims(640, 960, 640, 480);
        s.displayStores = 8;
      }
      break;
    case 15: case 16: dims(800, 960, 800, 480); break;
    case 21: case 22: case 23: dims(1280, 1600, 1280, 800); s.displayStores = 16; break;
    case 31: case 32: case 33: dims(768, 2732, 768, 1366); s.displayStores = 16; break;
    default: break;
  }
  return s;
}

// The pad side of the conversation: answers like a pad that accepts
// everything, unless `override` answers first. Image transfers complete
// after `dataMessages` data messages.
class ScriptedPad {
 public:
  using Override = std::function<std::optional<std::vector<Msg>>(const Msg&)>;

  // Returns the pad's replies, where an empty vector means no reply. The lock is needed because
  // tests call the setters while the pty thread answers. An override that returns nullopt falls
  // through to the default script.
  std::vector<Msg> Answer(const Msg& m) {
    std::lock_guard g(lock_);
    if (override_) {
      if (auto r = override_(m)) return *r;
    }
    switch (m[0]) {
      case 0x00: {  // parameter read
        const auto it = params_.find(m[1]);
        const uint32_t v = it != params_.end() ? it->second : 0;
        // The value goes out little-endian after length 4, and ids never written read as 0.
        return {{0x20, m[1], 4, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
      }
      case 0x10: {  // parameter write: the value is taken and echoed
        Msg r{0x20, m[1], m[2]};
        r.insert(r.end(), m.begin() + 3, m.end());
        uint32_t v = 0;
        // Keeps up to the first four value bytes, little-endian, so a later read returns them. For
        // example, {0x10, 39, 4, 120, 0, 0, 0} stores 120 under 39.
        for (int i = 0; i < std::min<int>(m[2], 4); ++i) v |= uint32_t(m[3 + i]) << (8 * i);
        params_[m[1]] = v;
        return {r};
      }
      case 0x60: case 0x70:
        // Only the data message whose count equals dataMessages_ is answered; every other one gets
        // no reply.
        if (++dataSeen_ == dataMessages_) return {{uint8_t(m[0] == 0x60 ? 0x94 : 0x95)}};
        return {};
      // A header restarts the count, so each image is counted from zero.
      case 0x84: case 0x89: dataSeen_ = 0; return {{0x90}};
      case 0xA2: case 0xA3: {  // hash written / read: echoed
        // For 0xA2 the 16 bytes after the slot are echoed. A read (0xA3) returns 16 zero bytes.
        Msg r(18, 0);
        r[0] = 0x96;
        r[1] = m[1];
        if (m[0] == 0xA2) std::copy(m.begin() + 2, m.begin() + 18, r.begin() + 2);
        return {r};
      }
      default: return {{0x90}};
    }
  }

  void SetOverride(Override o) {
    std::lock_guard g(lock_);
    override_ = std::move(o);
  }
  void SetDataMessages(int n) {
    std::lock_guard g(lock_);
    dataMessages_ = n;
  }
  void SetParam(uint8_t id, uint32_t v) {
    std::lock_guard g(lock_);
    params_[id] = v;
  }

 private:
  std::mutex lock_;
  Override override_;
  std::map<uint8_t, uint32_t> params_;
  // With the default of 1, the first data message gets the completion. Longer images need
  // SetDataMessages with their message count.
  int dataMessages_ = 1;
  int dataSeen_ = 0;
};

// One listed pad whose link runs over a pseudo-terminal to a ScriptedPad.
class DisplayCommandTest : public ::testing::Test {
 protected:
  void Open(const PadSetup& s) {
    // peer_ is declared after script_, so it is destroyed first and its callback never outlives
    // the script.
    peer_ = std::make_unique<vx::link::test::PtyPad>([this](const Msg& m) { return script_.Answer(m); });
    auto desk = vx::core::CreatePadDesk();
    ASSERT_TRUE(desk);
    PadInfo& i = desk->info;
    i.contype = 7;
    i.modelnumber = s.model;
    i.fwmajor = s.fwmajor;
    i.fwminor = s.fwminor;
    i.displaywidth = s.memWidth;
    i.displayheight = s.memHeight;
    i.displaywidth2 = s.visWidth;
    i.displayheight2 = s.visHeight;
    i.info25 = s.depth;
    i.mfg29 = s.displays;
    i.mfg33 = s.fullStores;
    i.mfg45 = s.displayStores;
    desk->transport.baudrate = 115200;
    const std::u16string path = platform::ToUtf16(peer_->path());
    desk->transport.devicepath.assign(path.begin(), path.end());
    const std::u16string port = u"COM7";
    std::copy(port.begin(), port.end(), desk->transport.portname);
    // The list owns the desk. pad_ stays valid only until DestroyPadList.
    pad_ = vx::core::AddPadList(std::move(desk));
    ASSERT_NE(pad_, nullptr);
    index_ = static_cast<int>(pad_->info.index);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
  }

  // Closes the link and forgets the pad (before the next Open of a table).
  void Close() {
    // The link closes before the list that owns pad_ is destroyed, and the pty goes last. The null
    // check lets a test's own Close be followed by TearDown's.
    if (pad_ != nullptr) ClosePadComm(pad_);
    vx::core::DestroyPadList();
    pad_ = nullptr;
    peer_.reset();
  }

  void TearDown() override {
    SetCommandLogSink(nullptr);
    Close();
  }

  // Messages the pad has received so far (waits briefly for stragglers).
  std::vector<Msg> Sent(size_t atLeast = 0) {
    // Polls for at most about 1 s (100 × 10 ms) and returns whatever arrived, even if it is fewer
    // than atLeast.
    for (int i = 0; i < 100 && peer_->Received().size() < atLeast; ++i) platform::SleepMs(10);
    return peer_->Received();
  }
  // Only those of one type.
  std::vector<Msg> SentOfType(uint8_t type) {
    std::vector<Msg> out;
    // Does not wait, so only messages that have already arrived count.
    for (const Msg& m : Sent()) {
      if (m[0] == type) out.push_back(m);
    }
    return out;
  }

  // As the first member it is built first and destroyed last.
  platform::ScopedPrivateHeap heap_;
  ScriptedPad script_;
  std::unique_ptr<vx::link::test::PtyPad> peer_;
  PadDesk* pad_ = nullptr;
  int index_ = -1;
};

// Little-endian reads from a received message.
inline uint32_t U32(const Msg& m, size_t at) {
  // For example, bytes 0A 00 00 00 at `at` give 10.
  return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
}
inline uint32_t U16(const Msg& m, size_t at) { return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8; }

// An image with its own pixel memory.
struct TestImage {
  BITMAP bmp;
  std::vector<uint8_t> bits;
  TestImage(int32_t w, int32_t h, uint16_t bpp, uint8_t fill = 0) {
    bmp.bmWidth = w;
    bmp.bmHeight = h;
    bmp.bmPlanes = 1;
    bmp.bmBitsPixel = bpp;
    // Rows of 16 bpp are exactly w*2 bytes; other depths pad rows to 4 bytes. At 24 bpp, w = 150
    // gives (3600+31)/32*4 = 452 bytes.
    bmp.bmWidthBytes = bpp == 16 ? w * 2 : ((w * bpp + 31) / 32) * 4;
    // Always at least one byte, so even 0-wide or 0-high images have non-null bits.
    bits.assign(std::max<size_t>(1, static_cast<size_t>(bmp.bmWidthBytes) * static_cast<size_t>(std::max(h, 1))), fill);
    bmp.bmBits = bits.data();
  }
};

// Captures the command log lines of one test.
class LogCapture {
 public:
  // The lines are static and shared, so each capture starts from an empty list.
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
    for (const std::string& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  // These are function-local statics, so Sink, which is a plain function with no instance, can
  // reach them.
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

}  // namespace vx::commands::test
