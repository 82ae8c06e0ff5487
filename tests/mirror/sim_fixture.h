#pragma once
// A virtual pad on a pseudo-terminal, listed and opened, with a controller
// and a display mirror built for it as opening a pad builds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>
#include <string>

#include "commands/display/display_commands.h"
#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "controller/display/store_hash.h"
#include "core/check_pad.h"
#include "core/pad_list.h"
#include "link/pad_comm.h"
#include "pad.h"
#include "platform/private_heap.h"
#include "platform/utf16.h"
#include "serial_server.h"
#include "sigdata/image_decoder.h"

namespace vx::controller::test {

struct Family {
  const char* name;
  int model, fwMajor, fwMinor;
};

inline void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

inline std::string FamilyName(const ::testing::TestParamInfo<Family>& info) { return info.param.name; }

inline const Family kFamilies[] = {
    {"Varen", 2, 2, 20}, {"Quil", 6, 1, 10},   {"Morva1", 12, 1, 40}, {"Morva2", 11, 2, 20},
    {"Trell", 16, 1, 40}, {"Faxon", 22, 1, 50}, {"Bryla", 32, 1, 12},
};

// The pad's RGB565 for a pixel of a mirror picture.
inline uint16_t Pad565(const commands::BITMAP& bm, int x, int y) {
  const auto* row = static_cast<const uint8_t*>(bm.bmBits) + static_cast<size_t>(y) * static_cast<size_t>(bm.bmWidthBytes);
  if (bm.bmBitsPixel == 1) return (row[x / 8] & (0x80 >> (x % 8))) ? 0x0000 : 0xFFFF;
  return PadRgb565(row + 3 * static_cast<size_t>(x));
}

// The screen as the mirror says it is (the shown buffer at its scroll
// position, the overlay buffer inside the overlay rectangle) equals the
// simulator's screenshot, pixel for pixel.
inline void ExpectScreenshotMatches(vxsim::Pad& sim, DisplayMirror& mirror) {
  const std::string path = "/tmp/vxmirror-shot-" + std::to_string(::getpid()) + ".png";
  std::string error;
  ASSERT_TRUE(sim.SaveScreenshot(path, &error)) << error;
  sigdata::VXBitmap shot;
  ASSERT_EQ(sigdata::LoadImageFile(path, shot, 0xFFFFFFu), platform::CodecStatus{});
  ::unlink(path.c_str());

  CBufferBitmap* shown = mirror.Buffer(mirror.ShownBuffer());
  ASSERT_NE(shown, nullptr);
  const commands::BITMAP* whole = shown->GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(whole, nullptr);
  const commands::BITMAP* overlay = nullptr;
  const Rect ov = mirror.Overlay();
  if (!ov.IsEmpty()) overlay = mirror.Buffer(2)->GetImage(CMemoryBitmap::kWhole);
  const Point scroll = shown->ScrollPos();
  const int w = mirror.VisibleWidth(), h = mirror.VisibleHeight();
  ASSERT_EQ(shot.Width(), w);
  ASSERT_EQ(shot.Height(), h);
  int wrong = 0;
  for (int y = 0; y < h && wrong < 5; ++y) {
    const uint8_t* row = shot.Row(y);
    for (int x = 0; x < w && wrong < 5; ++x) {
      const bool inOverlay = overlay && x >= ov.left && x < ov.right && y >= ov.top && y < ov.bottom;
      const uint16_t want = inOverlay ? Pad565(*overlay, x, y) : Pad565(*whole, x + scroll.x, y + scroll.y);
      uint8_t r, g, b;
      vxsim::Rgb565ToRgb(want, r, g, b);
      const uint8_t* px = row + 3 * static_cast<size_t>(x);
      if (px[2] != r || px[1] != g || px[0] != b) {
        ++wrong;
        ADD_FAILURE() << "screen pixel " << x << "," << y << ": mirror " << std::hex << want << ", pad "
                      << int(px[2]) << "," << int(px[1]) << "," << int(px[0]);
      }
    }
  }
}

class SimMirrorTest : public ::testing::Test {
 protected:
  static std::string LinkPath() {
    static std::atomic<int> n{0};
    return "/tmp/vxmirror-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
  }

  // With `dirty` the pad's memories start with an earlier application's
  // content (only the one shown at open is erased).
  void Start(const Family& f, bool dirty = false) {
    vxsim::PadConfig cfg;
    cfg.model = f.model;
    cfg.fwMajor = f.fwMajor;
    cfg.fwMinor = f.fwMinor;
    cfg.dirty = dirty;
    server_.reset();  // a server must not outlive the pad it serves
    sim_ = std::make_unique<vxsim::Pad>(cfg);
    server_ = std::make_unique<vxsim::SerialServer>(*sim_);
    std::string error;
    ASSERT_TRUE(server_->Start(LinkPath(), &error)) << error;

    controller_ = std::make_unique<CVXPadLib>();
    auto desk = vx::core::CreatePadDesk();
    ASSERT_TRUE(desk);
    desk->info.contype = 9;
    desk->info.modelnumber = static_cast<uint32_t>(f.model);
    desk->info.fwmajor = static_cast<uint32_t>(f.fwMajor);
    desk->info.fwminor = static_cast<uint32_t>(f.fwMinor);
    desk->transport.baudrate = 115200;
    const std::u16string p = platform::ToUtf16(server_->path());
    desk->transport.devicepath.assign(p.begin(), p.end());
    pad_ = vx::core::AddPadList(std::move(desk));
    ASSERT_NE(pad_, nullptr);
    index_ = static_cast<int>(pad_->info.index);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
    Identify();

    const PadInfo& i = pad_->info;
    mirror_ = std::make_unique<DisplayMirror>(*controller_, index_, i, static_cast<int>(std::min(i.mfg29, 8u)),
                                              static_cast<int>(std::min(i.mfg33, 10u)),
                                              static_cast<int>(std::min(i.mfg45, 32u)));
    ASSERT_EQ(mirror_->Build(), 0);
    // Opening with the display erased: show the draw memory, all white.
    ASSERT_EQ(mirror_->ReadPadDisplays(), 0);
    ASSERT_EQ(mirror_->SetBuffers(mirror_->DrawBuffer(), mirror_->DrawBuffer(), 0, 0, nullptr), 0);
    ASSERT_EQ(commands::APIEraseDisplay(index_, 0xFFFFFF, nullptr), 0);
    mirror_->MarkErased(mirror_->DrawBuffer());
  }

  void TearDown() override {
    mirror_.reset();
    vx::core::DestroyPadList();
    if (server_) server_->Stop();
    controller_.reset();
  }

  // Identifies the pad as listing does (the link is closed for it and
  // opened again).
  void Identify() {
    ClosePadComm(pad_);
    ASSERT_EQ(vx::core::CheckPad(pad_), 0);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
    mono_ = pad_->info.info25 == 1;
  }

  static uint16_t Pad565(const commands::BITMAP& bm, int x, int y) { return test::Pad565(bm, x, y); }
  void ExpectScreenshotMatchesMirror() { ExpectScreenshotMatches(*sim_, *mirror_); }

  platform::ScopedPrivateHeap heap_;
  std::unique_ptr<vxsim::Pad> sim_;
  std::unique_ptr<vxsim::SerialServer> server_;
  std::unique_ptr<CVXPadLib> controller_;
  std::unique_ptr<DisplayMirror> mirror_;
  PadDesk* pad_ = nullptr;
  int index_ = -1;
  bool mono_ = false;
};

}  // namespace vx::controller::test
