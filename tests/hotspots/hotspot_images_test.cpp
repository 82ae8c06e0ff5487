// Hotspots in pictures of the display: painted into an exported signature's
// background (option 0x4), blanked in a saved display (option 1), and kept
// on the part of a scrolled screen that stays in place (-95).
#include <mutex>
#include <vector>

#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "hotspots/hotspot_fixture.h"
#include "mirror/picture.h"

namespace hotspottest {
namespace {

using vx::controller::test::Picture;

std::vector<BYTE> ExportSignature(int options) {
  int size = 0;
  EXPECT_EQ(VXSignatureSaveAsStreamEx(nullptr, &size, 0, 0, 0, 2, 2, 0, options), 0);
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  EXPECT_EQ(VXSignatureSaveAsStreamEx(bytes.data(), &size, 0, 0, 0, 2, 2, 0, options), 0);
  return bytes;
}

// The saved display as an uncompressed BMP (file type 2).
std::vector<BYTE> SaveDisplay(int options) {
  int size = 0;
  EXPECT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 2, options), 0);
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  EXPECT_EQ(VXDisplaySaveImageAsStream(bytes.data(), &size, 2, options), 0);
  return bytes;
}

void FillDisplay(uint32_t colour) {
  auto& pad = *vx::api::CurrentController();
  std::lock_guard lock(pad.LibraryLock());
  const int w = pad.Display()->MemoryWidth(), h = pad.Display()->MemoryHeight();
  const Picture picture = Picture::Solid(w, h, colour);
  ASSERT_EQ(pad.Display()->DrawInCurrentTarget(0, 0, &picture.bmp), 0);
}

// The 24-bit pixel at (x, y) of a bottom-up BMP, as 0x00BBGGRR.
uint32_t BmpPixel(const std::vector<BYTE>& bmp, int x, int y) {
  auto u32 = [&](size_t o) { return bmp[o] | bmp[o + 1] << 8 | bmp[o + 2] << 16 | uint32_t(bmp[o + 3]) << 24; };
  const uint32_t offset = u32(10);
  const int width = static_cast<int>(u32(18)), height = static_cast<int>(u32(22));
  EXPECT_EQ(bmp[28], 24);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  const size_t o = offset + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
  return bmp[o + 2] | bmp[o + 1] << 8 | uint32_t(bmp[o]) << 16;
}

TEST_F(HotspotTest, SavedDisplayBlanksEnabledHotspotsWithOptionOne) {
  OpenPad();
  FillDisplay(0x0000FF);
  ASSERT_EQ(VXSensorAddHotSpot(10, 10, 100, 40), 0);
  ASSERT_EQ(VXSensorAddHotSpot(150, 10, 100, 40), 1);
  ASSERT_EQ(VXSensorSetHotspotMode(0, 1), 0);
  const std::vector<BYTE> plain = SaveDisplay(0), blanked = SaveDisplay(1);
  EXPECT_EQ(BmpPixel(plain, 20, 20), 0x0000FFu);
  EXPECT_EQ(BmpPixel(blanked, 20, 20), 0xFFFFFFu) << "enabled hotspot blanked";
  EXPECT_EQ(BmpPixel(blanked, 160, 20), 0x0000FFu) << "disabled hotspot kept";
  EXPECT_EQ(BmpPixel(blanked, 300, 20), 0x0000FFu) << "outside every hotspot";
}

TEST_F(HotspotTest, SignatureBackgroundPaintsTheHotspotsOfTheStop) {
  vxsim::Pad& sim = OpenPad();
  FillDisplay(0x0000FF);
  ASSERT_EQ(VXSensorAddHotSpot(10, 10, 100, 40), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  Play(sim, Script({{0, 300, 300, 0.5}, {30, 400, 350, 0.5}, {31, 400, 350, 0}}));
  ASSERT_TRUE(WaitForPoints(3));
  ASSERT_GT(VXSignatureConfirm(), 0);
  const std::vector<BYTE> background = ExportSignature(0x2), painted = ExportSignature(0x2 | 0x4);
  EXPECT_EQ(BmpPixel(background, 20, 20), 0x0000FFu);
  EXPECT_EQ(BmpPixel(painted, 20, 20), 0xFFFFFFu) << "the hotspot painted";
  EXPECT_EQ(BmpPixel(painted, 300, 20), 0x0000FFu);
  // The hotspots as they were at stop, not as they are now; option 0x2000
  // takes the current ones.
  ASSERT_EQ(VXSensorClearHotSpots(), 0);
  EXPECT_EQ(ExportSignature(0x2 | 0x4), painted);
  EXPECT_EQ(BmpPixel(ExportSignature(0x2 | 0x4 | 0x2000), 20, 20), 0x0000FFu);
}

TEST_F(HotspotTest, OverlayMustHoldTheHotspots) {
  OpenPad();
  ASSERT_EQ(VXSensorAddHotSpot(10, 10, 100, 40), 0);
  // Outside or only partly inside the new fixed part: refused, and the
  // overlay stays as it was.
  EXPECT_EQ(VXDisplaySetOverlayRect(0, 60, 400, 40), -95);
  EXPECT_EQ(VXDisplaySetOverlayRect(0, 0, 50, 50), -95);
  EXPECT_EQ(VXDisplaySetOverlayRect(0, 0, 400, 60), 0);
  // A disabled hotspot does not count.
  ASSERT_EQ(VXSensorSetHotspotMode(0, 0), 0);
  EXPECT_EQ(VXDisplaySetOverlayRect(0, 60, 400, 40), 0);
  // No overlay at all is always possible.
  ASSERT_EQ(VXSensorSetHotspotMode(1, 0), 0);
  EXPECT_EQ(VXDisplaySetOverlayRect(0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace hotspottest
