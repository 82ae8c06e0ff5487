#pragma once
// A simulated pad on a pseudo-terminal, found and opened through the C
// interface, for the display content functions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "api/frame.h"
#include "controller/display/store_hash.h"
#include "device/device_fixture.h"
#include "pad.h"
#include "serial_server.h"
#include "sigdata/image_decoder.h"
#include "sigdata/image_encoder.h"
#include "sigdata/vx_bitmap.h"

namespace contenttest {

struct Model {
  const char* name;
  int model, fwMajor, fwMinor;
};

inline void PrintTo(const Model& m, std::ostream* os) { *os << m.name; }

inline const Model kFaxon{"Faxon", 22, 1, 50};
inline const Model kBryla{"Bryla", 32, 1, 12};
inline const Model kQuil{"Quil", 6, 1, 10};

using devicetest::Wide;

// A colourful test picture, rows top-down, 24 bpp.
inline vx::sigdata::VXBitmap Picture(int w, int h) {
  vx::sigdata::VXBitmap b = vx::sigdata::VXBitmap::Create(w, h, 24, 0xFFFFFF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = static_cast<uint8_t>((x + y) % 2 ? 0 : 200);
    }
  }
  return b;
}

inline std::vector<uint8_t> PngBytes(const vx::sigdata::VXBitmap& b) {
  std::vector<uint8_t> bytes;
  vx::sigdata::EncodeImageToMemory(b, bytes, vx::sigdata::kImagePng, 24);
  return bytes;
}

// The scratch directory, the port map and the simulators' lifetime come
// from the device fixture.
class ContentTest : public devicetest::DeviceTest {
 protected:
  // The simulated pad on COM7, opened as pad 0 with the display erased.
  // With `autosign` the pad signs by itself, at full speed, at every start.
  void OpenPad(const Model& m, bool autosign = false) { OpenPad(Config(m, autosign), 1); }

  // The simulated pad's start-up settings for `m`.
  static vxsim::PadConfig Config(const Model& m, bool autosign = false) {
    vxsim::PadConfig cfg;
    cfg.autosign = autosign;
    cfg.penTimeScale = 0;
    cfg.model = m.model;
    cfg.fwMajor = m.fwMajor;
    cfg.fwMinor = m.fwMinor;
    return cfg;
  }

  // A pad started with `cfg` (power-on content and all), opened with
  // VXDeviceOpen's erase argument `eraseDisplay`.
  void OpenPad(const vxsim::PadConfig& cfg, int eraseDisplay) {
    sim_ = &AddSim(cfg, 7);
    ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, eraseDisplay), 0);
    ASSERT_NE(Controller(), nullptr);
  }

  static vx::controller::CVXPadLib* Controller() { return vx::api::CurrentController(); }

  // A PNG file read back as 24 bpp (rows top-down).
  static vx::sigdata::VXBitmap ReadPng(const std::string& path) {
    vx::sigdata::VXBitmap image;
    EXPECT_EQ(vx::sigdata::LoadImageFile(path, image, 0xFFFFFFu), vx::platform::CodecStatus::kOk) << path;
    return image;
  }

  // The pad's screen equals what VXDisplaySaveImageAsFile writes for the
  // display, pixel for pixel at the pad's colour depth.
  // A picture of w x h written as a PNG file in the scratch directory.
  std::string WritePicture(int w, int h, const std::string& name = "picture.png") {
    const std::string path = dir_ + "/" + name;
    vx::sigdata::EncodeImageToFile(Picture(w, h), path.c_str(), vx::sigdata::kImagePng, 24);
    return path;
  }

  // The pad's screen shows the top of store n as the pad holds it.
  void ExpectScreenShowsStore(uint32_t n) {
    const vxsim::Surface screen = sim_->Screen();
    const vxsim::Surface store = sim_->Store(n);
    int wrong = 0, ink = 0;
    for (uint32_t y = 0; y < screen.height() && wrong < 5; ++y) {
      for (uint32_t x = 0; x < screen.width() && wrong < 5; ++x) {
        const int32_t sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
        if (store.Get(sx, sy) != vxsim::kWhite565) ++ink;
        if (screen.Get(sx, sy) != store.Get(sx, sy)) {
          ++wrong;
          ADD_FAILURE() << "screen pixel " << x << "," << y << ": " << std::hex << screen.Get(sx, sy) << " store "
                        << store.Get(sx, sy);
        }
      }
    }
    EXPECT_GT(ink, 0) << "store " << n << " holds nothing";
  }

  // With `turned` the pad shows the display turned by 180 degrees.
  void ExpectSavedImageIsScreen(bool expectInk = true, bool turned = false) {
    const std::string shotPath = dir_ + "/screen.png";
    const std::string savedPath = dir_ + "/saved.png";
    std::string error;
    ASSERT_TRUE(sim_->SaveScreenshot(shotPath, &error)) << error;
    const std::u16string wide(savedPath.begin(), savedPath.end());
    ASSERT_EQ(VXDisplaySaveImageAsFile(wide.c_str(), 1, 0), 0);
    const vx::sigdata::VXBitmap shot = ReadPng(shotPath);
    const vx::sigdata::VXBitmap saved = ReadPng(savedPath);
    const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
    ASSERT_EQ(shot.Width(), w);
    ASSERT_EQ(shot.Height(), h);
    ASSERT_GE(saved.Width(), w);
    ASSERT_GE(saved.Height(), h);
    int wrong = 0, ink = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
      for (int x = 0; x < w && wrong < 5; ++x) {
        const uint8_t* s = turned ? saved.Row(h - 1 - y) + 3 * (w - 1 - x) : saved.Row(y) + 3 * x;
        const uint8_t* p = shot.Row(y) + 3 * x;
        // The pad keeps 16 bits per pixel.
        uint8_t r, g, b;
        vxsim::Rgb565ToRgb(vx::controller::PadRgb565(s), r, g, b);
        if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) ++ink;
        if (p[0] != b || p[1] != g || p[2] != r) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << "," << y << ": saved " << int(s[2]) << "," << int(s[1]) << ","
                        << int(s[0]) << " screen " << int(p[2]) << "," << int(p[1]) << "," << int(p[0]);
        }
      }
    }
    if (expectInk) {
      EXPECT_GT(ink, 0) << "the screen shows nothing";
    }
  }

  vxsim::Pad* sim_ = nullptr;  // owned by the device fixture
};

}  // namespace contenttest
