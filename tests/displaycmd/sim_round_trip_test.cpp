// Images drawn and stored on the virtual pad come back from its memory as
// the pixels the pad's format gives them; store hashes follow the pad's rule.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <random>

#include "commands/display/display_commands.h"
#include "core/check_pad.h"
#include "core/pad_list.h"
#include "link/pad_comm.h"
#include "pad.h"
#include "platform/private_heap.h"
#include "platform/utf16.h"
#include "serial_server.h"

namespace vx::commands {
namespace {

std::string LinkPath() {
  static std::atomic<int> n{0};
  return "/tmp/vxdisplay-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
}

// An image with its pixel memory and the colour each pixel must have on a pad.
struct Image {
  BITMAP bmp;
  std::vector<uint8_t> bits;

  Image(int32_t w, int32_t h, uint16_t bpp) {
    bmp.bmWidth = w;
    bmp.bmHeight = h;
    bmp.bmPlanes = 1;
    bmp.bmBitsPixel = bpp;
    bmp.bmWidthBytes = bpp == 16 ? w * 2 : ((w * bpp + 31) / 32) * 4;
    bits.assign(static_cast<size_t>(bmp.bmWidthBytes) * static_cast<size_t>(h), 0);
    bmp.bmBits = bits.data();
  }
  uint8_t* Px(int32_t x, int32_t y) {
    return bits.data() + static_cast<size_t>(y) * bmp.bmWidthBytes + static_cast<size_t>(x) * (bmp.bmBitsPixel / 8);
  }

  // RGB565 as the pad shows it: 1 bpp set = black; 24/32 bpp reduced to
  // 565 with 0x0001 sent as black; 16 bpp as given.
  uint16_t Expected(int32_t x, int32_t y) {
    const uint8_t* row = bits.data() + static_cast<size_t>(y) * bmp.bmWidthBytes;
    switch (bmp.bmBitsPixel) {
      case 1: return (row[x / 8] & (0x80 >> (x % 8))) ? 0x0000 : 0xFFFF;
      case 16: return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
      default: {
        const uint8_t* p = row + static_cast<size_t>(x) * (bmp.bmBitsPixel / 8);
        const uint16_t c = static_cast<uint16_t>(((p[2] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[0] >> 3));
        return c == 0x0001 ? 0 : c;
      }
    }
  }
};

// Random pixels from `colours` random colours (0: every pixel its own).
Image RandomImage(std::mt19937& rng, int32_t w, int32_t h, uint16_t bpp, int colours) {
  Image img(w, h, bpp);
  if (bpp == 1) {
    for (uint8_t& b : img.bits) b = static_cast<uint8_t>(rng());
    return img;
  }
  std::vector<uint32_t> palette(static_cast<size_t>(std::max(colours, 1)));
  for (uint32_t& c : palette) c = rng();
  palette[0] = 0x000801;  // maps to RGB565 0x0001 from 24/32 bpp
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = colours == 0 ? static_cast<uint32_t>(rng()) : palette[rng() % palette.size()];
      uint8_t* p = img.Px(x, y);
      for (int i = 0; i < bpp / 8; ++i) p[i] = static_cast<uint8_t>(c >> (8 * i));
    }
  }
  return img;
}

std::array<uint8_t, 16> Md5(const std::vector<uint8_t>& bytes) {
  std::array<uint8_t, 16> d{};
  unsigned len = 0;
  EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_md5(), nullptr);
  return d;
}

// A store's content in the pad's own format, for its hash.
std::vector<uint8_t> PadFormat(const std::vector<uint16_t>& px, uint32_t w, uint32_t h, bool mono) {
  std::vector<uint8_t> out;
  if (mono) {
    const uint32_t rowBytes = (w + 7) / 8;
    out.assign(static_cast<size_t>(rowBytes) * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        if (px[static_cast<size_t>(y) * w + x] == 0) out[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  } else {
    for (uint16_t c : px) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  return out;
}

struct Family {
  const char* name;
  int model, fwMajor, fwMinor;
};

// A virtual pad on a pty, listed and opened as the pad under test.
class SimPadTest : public ::testing::Test {
 protected:
  void Start(const Family& f) {
    vxsim::PadConfig cfg;
    cfg.model = f.model;
    cfg.fwMajor = f.fwMajor;
    cfg.fwMinor = f.fwMinor;
    server_.reset();  // a server must not outlive the pad it serves
    sim_ = std::make_unique<vxsim::Pad>(cfg);
    server_ = std::make_unique<vxsim::SerialServer>(*sim_);
    std::string error;
    ASSERT_TRUE(server_->Start(LinkPath(), &error)) << error;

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
    index_ = static_cast<int>(pad_->info.index);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
    Identify();
  }
  void TearDown() override {
    vx::core::DestroyPadList();
    if (server_) server_->Stop();
  }

  // Identifies the pad as listing does (the link is closed for it and
  // opened again).
  void Identify() {
    ClosePadComm(pad_);
    ASSERT_EQ(vx::core::CheckPad(pad_), 0);
    ASSERT_EQ(OpenPadComm(pad_, 0), 0);
    mono_ = pad_->info.info25 == 1;
  }

  // The image's pixels at (x, y) of `surface` equal what the pad should show.
  void ExpectPixels(const vxsim::Surface& surface, Image& img, int32_t x, int32_t y) {
    int wrong = 0;
    for (int32_t r = 0; r < img.bmp.bmHeight && wrong < 5; ++r) {
      for (int32_t c = 0; c < img.bmp.bmWidth && wrong < 5; ++c) {
        uint16_t want = img.Expected(c, r);
        if (mono_ && want != 0) want = 0xFFFF;
        const uint16_t got = surface.Get(x + c, y + r);
        if (got != want) {
          ++wrong;
          ADD_FAILURE() << "pixel " << c << "," << r << " is " << std::hex << got << " not " << want;
        }
      }
    }
  }

  // Colour depths to try and a handful of palette sizes (two colours, a
  // palette, more than 256 colours).
  std::vector<std::pair<uint16_t, int>> Sources() const {
    if (mono_) return {{1, 0}};
    return {{1, 0}, {16, 2}, {16, 0}, {24, 2}, {24, 9}, {24, 0}, {32, 2}, {32, 40}, {32, 0}};
  }

  platform::ScopedPrivateHeap heap_;
  std::mt19937 rng_{12345};
  std::unique_ptr<vxsim::Pad> sim_;
  std::unique_ptr<vxsim::SerialServer> server_;
  PadDesk* pad_ = nullptr;
  int index_ = -1;
  bool mono_ = false;
};

class SimRoundTripTest : public SimPadTest, public ::testing::WithParamInterface<Family> {
 protected:
  void SetUp() override { Start(GetParam()); }
};

TEST_P(SimRoundTripTest, DrawnImagesArePixelIdentical) {
  std::mt19937 rng(static_cast<uint32_t>(GetParam().model * 100 + GetParam().fwMinor));
  const int32_t memW = static_cast<int32_t>(pad_->info.displaywidth);
  const int32_t memH = static_cast<int32_t>(pad_->info.displayheight);
  int n = 0;
  for (const auto& [bpp, colours] : Sources()) {
    SCOPED_TRACE(::testing::Message() << bpp << " bpp, " << colours << " colours");
    const int32_t w = 1 + static_cast<int32_t>(rng() % 45), h = 1 + static_cast<int32_t>(rng() % 20);
    Image img = RandomImage(rng, w, h, bpp, colours);
    // Every other image touches the right or bottom edge of the memory.
    const int32_t x = (n % 2 == 0) ? memW - w : static_cast<int32_t>(rng() % static_cast<uint32_t>(memW - w));
    const int32_t y = (n % 3 == 0) ? memH - h : static_cast<int32_t>(rng() % static_cast<uint32_t>(memH - h));
    ++n;
    ASSERT_EQ(APIDrawImage(index_, x, y, &img.bmp), 0) << "at " << x << "," << y << " size " << w << "x" << h;
    ExpectPixels(sim_->DisplayMemory(0), img, x, y);
  }
}

TEST_P(SimRoundTripTest, StoredImagesArePixelIdenticalAndHashedByThePadsRule) {
  std::mt19937 rng(static_cast<uint32_t>(GetParam().model * 7 + GetParam().fwMinor));
  const uint32_t stores = pad_->info.mfg33 + pad_->info.mfg45;
  const uint32_t memW = pad_->info.displaywidth;
  for (const auto& [bpp, colours] : Sources()) {
    SCOPED_TRACE(::testing::Message() << bpp << " bpp, " << colours << " colours");
    // The old monochrome pads take only whole screens into store 0.
    const uint32_t store = mono_ ? 0 : static_cast<uint32_t>(rng() % stores);
    const bool full = store < pad_->info.mfg33;
    const uint32_t areaW = full ? memW : pad_->info.displaywidth2;
    const uint32_t areaH = full ? pad_->info.displayheight : pad_->info.displayheight2;
    const uint32_t storeH = full ? pad_->info.displayheight : pad_->info.displayheight2;
    const int32_t w = mono_ ? static_cast<int32_t>(areaW) : 1 + static_cast<int32_t>(rng() % 40);
    const int32_t h = mono_ ? static_cast<int32_t>(areaH) : 1 + static_cast<int32_t>(rng() % 20);
    Image img = RandomImage(rng, w, h, bpp, colours);
    const int32_t x = mono_ ? 0 : static_cast<int32_t>(rng() % (areaW - static_cast<uint32_t>(w) + 1));
    const int32_t y = mono_ ? 0 : static_cast<int32_t>(rng() % (areaH - static_cast<uint32_t>(h) + 1));
    ASSERT_EQ(APIStoreImage(index_, store, x, y, 1, &img.bmp, nullptr), 0) << "store " << store;
    const vxsim::Surface s = sim_->Store(store);
    ExpectPixels(s, img, x, y);

    // The cleared store is white around the image; its hash is the MD5 of
    // the whole store in the pad's format.
    std::vector<uint16_t> px(static_cast<size_t>(memW) * storeH, 0xFFFF);
    for (int32_t r = 0; r < h; ++r) {
      for (int32_t c = 0; c < w; ++c) {
        uint16_t v = img.Expected(c, r);
        if (mono_ && v != 0) v = 0xFFFF;
        px[static_cast<size_t>(y + r) * memW + static_cast<size_t>(x + c)] = v;
      }
    }
    uint8_t hash[16] = {};
    ASSERT_EQ(APIGetImageHash(index_, store, hash), 0);
    const std::array<uint8_t, 16> want = Md5(PadFormat(px, memW, storeH, mono_));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), hash)) << "store " << store;
  }
}

const Family kFamilies[] = {
    {"Varen_2_0", 1, 2, 0},    {"Quil", 5, 1, 0},          {"Morva1_short_runs", 11, 1, 20},
    {"Morva1", 12, 1, 30},     {"Morva2", 12, 2, 20},      {"Trell", 15, 1, 40},
    {"Faxon_1_20", 21, 1, 20}, {"Faxon_1_50", 23, 1, 50},  {"Bryla", 32, 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Families, SimRoundTripTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// Older Faxon firmware: transfers that end early in a new 128 KiB bank go in
// pieces; the pad's memory must not show the cuts.
TEST_F(SimPadTest, BankSplitStoresAndCopiesArePixelIdentical) {
  Start(Family{"Faxon_1_20", 22, 1, 20});
  for (uint16_t bpp : {uint16_t{1}, uint16_t{24}}) {
    SCOPED_TRACE(bpp);
    // Rows 0..51 at x = 0..299: the last row crosses into bank 1 (row 51, pixel 256).
    Image img = RandomImage(rng_, 300, 52, bpp, bpp == 1 ? 0 : 5);
    ASSERT_EQ(APIStoreImage(index_, 1, 0, 0, 1, &img.bmp, nullptr), 0);
    ExpectPixels(sim_->Store(1), img, 0, 0);
    // The same area copied to another store, cut the same way.
    const RECT area{0, 0, 300, 52};
    ASSERT_EQ(APICopyStoredImage(index_, 0, 1, 0, 0, &area), 0);
    ExpectPixels(sim_->Store(0), img, 0, 0);
  }
}

// The other display commands change the pad's memory as intended.
TEST_F(SimPadTest, EraseInvertCopyAndStoredDrawsOnTheMemory) {
  for (const Family& f : {Family{"Morva_1_6", 12, 1, 6}, Family{"Trell", 16, 1, 40}}) {
    SCOPED_TRACE(f.name);
    vx::core::DestroyPadList();
    if (server_) server_->Stop();
    Start(f);
    const RECT r{8, 16, 48, 40};
    ASSERT_EQ(APIEraseDisplay(index_, 0x0000FF, nullptr), 0);          // all red
    ASSERT_EQ(APIEraseDisplay(index_, 0xFF0000, &r), 0);               // a blue rectangle
    vxsim::Surface d = sim_->DisplayMemory(0);
    EXPECT_EQ(d.Get(0, 0), 0xF800);
    EXPECT_EQ(d.Get(8, 16), 0x001F);
    EXPECT_EQ(d.Get(47, 39), 0x001F);
    EXPECT_EQ(d.Get(48, 39), 0xF800);
    ASSERT_EQ(APIInvertImage(index_, &r), 0);
    EXPECT_EQ(sim_->DisplayMemory(0).Get(10, 20), static_cast<uint16_t>(~0x001F));
    // Display 0 to display 1 (early Morva copies whole memories only), then
    // a store into display 0 again.
    if (f.model == 16) {
      ASSERT_EQ(APICopyDisplay(index_, 1, 0, 100, 50, &r), 0);
      EXPECT_EQ(sim_->DisplayMemory(1).Get(100, 50), static_cast<uint16_t>(~0x001F));
      EXPECT_EQ(sim_->DisplayMemory(1).Get(99, 50), 0xFFFF);
    } else {
      ASSERT_EQ(APICopyDisplay(index_, 1, 0, 0, 0, nullptr), 0);
      EXPECT_EQ(sim_->DisplayMemory(1).Get(10, 20), static_cast<uint16_t>(~0x001F));
    }
    Image img = RandomImage(rng_, 20, 10, 24, 3);
    ASSERT_EQ(APIStoreImage(index_, 1, 5, 6, 1, &img.bmp, nullptr), 0);
    const RECT part{5, 6, 25, 16};
    ASSERT_EQ(APIDrawStoredImage(index_, 1, 0, 200, 100, &part), 0);
    ExpectPixels(sim_->DisplayMemory(0), img, 200, 100);
  }
}

// A monochrome pad shows black only for black, whichever form the erase takes.
TEST_F(SimPadTest, MonochromeEraseKeepsBlackBlack) {
  Start(Family{"Varen", 2, 2, 10});
  const RECT r{13, 5, 40, 9};  // not on the byte grid
  ASSERT_EQ(APIEraseDisplay(index_, 0x000000, nullptr), 0);
  EXPECT_EQ(sim_->DisplayMemory(0).Get(0, 0), 0x0000);
  ASSERT_EQ(APIEraseDisplay(index_, 0xFFFFFF, nullptr), 0);
  ASSERT_EQ(APIEraseDisplay(index_, 0x000000, &r), 0);
  vxsim::Surface d = sim_->DisplayMemory(0);
  EXPECT_EQ(d.Get(13, 5), 0x0000);
  EXPECT_EQ(d.Get(39, 8), 0x0000);
  ASSERT_EQ(APIEraseDisplay(index_, 0x808080, &r), 0);
  EXPECT_EQ(sim_->DisplayMemory(0).Get(20, 6), 0xFFFF);
}

}  // namespace
}  // namespace vx::commands
