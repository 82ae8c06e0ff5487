// The colour depth of an exported signature follows the pad's display: a
// black pen on a monochrome pad gives a 1-bit picture even with the display
// behind the strokes; a colour display behind them needs 24 bits. Checked on
// the files the exports write, read back by their own headers and decoded.
#include <mutex>
#include <string>
#include <vector>

#include "capture/image_depth.h"
#include "capture_fixture.h"
#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "mirror/picture.h"
#include "platform/codecs/image_codec.h"

namespace capturetest {
namespace {

using vx::controller::test::Picture;

struct DepthFamily {
  Family family;
  bool monochrome;
};

void PrintTo(const DepthFamily& f, std::ostream* os) { *os << f.family.name; }

class ExportDepth : public CaptureTest, public ::testing::WithParamInterface<DepthFamily> {};

std::vector<uint8_t> Stream(int fileType, uint32_t pen, int options) {
  int size = 0;
  EXPECT_EQ(VXSignatureSaveAsStreamEx(nullptr, &size, 0, 0, 0, fileType, 2, pen, options), 0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  EXPECT_EQ(VXSignatureSaveAsStreamEx(bytes.data(), &size, 0, 0, 0, fileType, 2, pen, options), 0);
  return bytes;
}

// Dark pixels of a decoded image.
int DarkPixels(const std::vector<uint8_t>& file) {
  vx::platform::DecodedImage img;
  EXPECT_EQ(vx::platform::DecodeImage(file.data(), file.size(), img), vx::platform::CodecStatus::kOk);
  int n = 0;
  for (size_t i = 0; i + 3 < img.bgra.size(); i += 4)
    if (img.bgra[i + 3] == 255 && img.bgra[i] + img.bgra[i + 1] + img.bgra[i + 2] < 200) ++n;
  return n;
}

TEST_P(ExportDepth, BlackPenDepthFollowsTheDisplay) {
  const DepthFamily& f = GetParam();
  vxsim::Pad& sim = Open(f.family);
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  ASSERT_GT(w, 0);
  {
    // A black block on the screen, to be seen behind the strokes.
    auto& pad = *vx::api::CurrentController();
    std::lock_guard lock(pad.LibraryLock());
    const Picture block = f.monochrome ? Picture::Mono(w / 4, h / 4, true) : Picture::Solid(w / 4, h / 4, 0);
    ASSERT_EQ(pad.Display()->DrawInCurrentTarget(4, 4, &block.bmp), 0);
  }
  ASSERT_EQ(VXSignatureStart(), 0);
  vxsim::PenScript stroke;
  stroke.points = {{0, w * 0.4, h * 0.5, 0.6}, {200, w * 0.9, h * 0.7, 0.6}};
  sim.PlayPen(stroke);
  ASSERT_TRUE(sim.WaitPenIdle(30000));
  ASSERT_TRUE(events_.WaitFor(3));
  ASSERT_GT(VXSignatureConfirm(), 0);

  struct Case {
    const char* what;
    int options;
    int monochromeDepth, colourDepth;
  };
  const Case cases[] = {
      {"display behind the strokes", 0x2, 1, 24},
      {"display behind, 1 bit asked", 0x2 | 0x200, 1, 24},
      {"no background", 0, 1, 1},
      {"1 bit asked, no background", 0x200, 1, 1},
      {"anti-aliased asked", 0x2 | 0x400, 24, 24},
  };
  const int plainInk = DarkPixels(Stream(1, 0, 0x8));
  for (const Case& c : cases) {
    const int want = f.monochrome ? c.monochromeDepth : c.colourDepth;
    const std::vector<uint8_t> png = Stream(1, 0, c.options | 0x8);
    EXPECT_EQ(vx::test::FileDepth(png, 1), want) << c.what;
    // The background is really there, at whatever depth.
    if (c.options & 0x2) {
      EXPECT_GT(DarkPixels(png), plainInk + (w / 8) * (h / 8)) << c.what;
    }
  }

  // The file export plans the same way.
  const std::string path = std::string(VX_BUILD_DIR) + "/export_depth_" + f.family.name + ".tif";
  std::u16string wide(path.begin(), path.end());
  ASSERT_EQ(VXSignatureSaveAsFileEx(reinterpret_cast<const VXWCHAR*>(wide.c_str()), 0, 0, 0, 0, 2, 0, 0x2), 0);
  std::vector<uint8_t> tif;
  ASSERT_EQ(vx::platform::ReadFileBytes(path, tif), vx::platform::CodecStatus::kOk);
  EXPECT_EQ(vx::test::FileDepth(tif, 0), f.monochrome ? 1 : 24);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Families, ExportDepth,
                         ::testing::Values(DepthFamily{kFamilies[0], true}, DepthFamily{kFamilies[1], true},
                                           DepthFamily{kFamilies[5], false}),
                         [](const auto& info) { return std::string(info.param.family.name); });

}  // namespace
}  // namespace capturetest
