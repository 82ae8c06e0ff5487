// Scroll speed, rotation, backlight, pen and overlay on simulated pads.
#include <fstream>

#include "content_fixture.h"

namespace contenttest {
namespace {

using PropertiesTest = ContentTest;

TEST_F(PropertiesTest, ScrollSpeedIsLimitedAndRoundedToWholeTicks) {
  OpenPad(kFaxon);
  EXPECT_EQ(VXDisplayGetScrollSpeed(), 100);  // 2 pixels every 20 ms
  struct Case {
    int speed, result, step, tick;
  } cases[] = {
      {5000, 1000, 20, 20},  // as 1000: 1 ms per pixel, 20 pixels per 20 ms tick
      {1000, 1000, 20, 20}, {100, 100, 2, 20}, {30, 30, 1, 33}, {0, 1, 1, 1000}, {-5, 1, 1, 1000},
      {70, 71, 1, 14},  // 14.3 ms per pixel: one pixel per 14 ms tick is 71 per second
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXDisplaySetScrollSpeed(c.speed), c.result) << c.speed;
    EXPECT_EQ(VXDisplayGetScrollSpeed(), c.result) << c.speed;
    EXPECT_EQ(Controller()->ScrollStep(), c.step) << c.speed;
    EXPECT_EQ(Controller()->ScrollTick(), c.tick) << c.speed;
  }
}

TEST_F(PropertiesTest, RotationIsEither0Or180) {
  OpenPad(kFaxon);
  EXPECT_EQ(VXDisplayGetRotation(), 0);
  EXPECT_EQ(VXDisplaySetRotation(180), 180);
  EXPECT_EQ(Controller()->Display()->rotation, 180);
  EXPECT_EQ(VXDisplaySetRotation(90), 0);
  EXPECT_EQ(VXDisplayGetRotation(), 0);
  EXPECT_EQ(Controller()->Display()->rotation, 0);
}

TEST_F(PropertiesTest, BacklightValueIsSentOnlyWhenItChanges) {
  OpenPad(kBryla);
  auto padBacklight = [&] {
    uint32_t v = 0;
    sim_->WithState([&](vxsim::PadState& st) { v = st.backlight; });
    return v;
  };
  ASSERT_EQ(VXDisplaySetBacklight(2), 0);
  EXPECT_EQ(padBacklight(), 25u);
  // The pad is changed behind the library's back: a repeated call that
  // sent the value again would undo that.
  sim_->WithState([](vxsim::PadState& st) { st.backlight = 77; });
  ASSERT_EQ(VXDisplaySetBacklight(2), 0);
  EXPECT_EQ(padBacklight(), 77u);
  ASSERT_EQ(VXDisplaySetBacklight(3), 0);
  EXPECT_EQ(padBacklight(), 255u);
  ASSERT_EQ(VXDisplaySetBacklight(0), 0);
  EXPECT_EQ(padBacklight(), 0u);
  EXPECT_EQ(VXDisplaySetBacklight(4), -3);
  EXPECT_EQ(VXDisplaySetBacklight(-1), -3);
}

TEST_F(PropertiesTest, BacklightLowOnOtherModels) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetBacklight(2), 0);
  uint32_t v = 0;
  sim_->WithState([&](vxsim::PadState& st) { v = st.backlight; });
  EXPECT_EQ(v, 122u);
}

TEST_F(PropertiesTest, PenInkSettings) {
  OpenPad(kFaxon);
  EXPECT_EQ(VXDisplayConfigPen(-1, 0), -3);
  ASSERT_EQ(VXDisplayConfigPen(3, 0x0000FF), 0);
  uint32_t width = 0;
  sim_->WithState([&](vxsim::PadState& st) { width = st.inkWidth; });
  EXPECT_EQ(width, 3u);
}

TEST_F(PropertiesTest, ContentFunctionsNeedAnOpenPad) {
  ASSERT_GE(VXDeviceGetCount(), 0);  // makes the controller
  EXPECT_EQ(VXDisplaySetTextInRect(0, 0, 10, 10, 0, u"x", 0), -5);
  EXPECT_EQ(VXDisplayErase(), -5);
  EXPECT_EQ(VXDisplayEraseRect(0, 0, 10, 10), -5);
  EXPECT_EQ(VXDisplaySetBacklight(1), -5);
  EXPECT_EQ(VXDisplaySetScrollPos(0, 0), -5);
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, u"/nonexistent.png"), -5);
  int size = 0;
  EXPECT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 1, 0), -5);
}

TEST_F(PropertiesTest, ScrollPositionStaysInsideTheMemory) {
  OpenPad(kFaxon);  // 1280 x 800 visible, 1600 rows of memory
  EXPECT_EQ(VXDisplaySetScrollPos(0, 801), -3);
  EXPECT_EQ(VXDisplaySetScrollPos(1, 0), -3);
  EXPECT_EQ(VXDisplaySetScrollPos(-1, 0), -3);
  ASSERT_EQ(VXDisplaySetScrollPos(0, 300), 0);
  int x = -1, y = -1;
  ASSERT_EQ(VXDisplayGetScrollPos(&x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 300);
  uint32_t padY = 0;
  sim_->WithState([&](vxsim::PadState& st) { padY = st.scrollY; });
  EXPECT_EQ(padY, 300u);
  EXPECT_EQ(VXDisplayGetScrollPos(nullptr, &y), -1);
  // The other memory keeps its own position until it is shown.
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXDisplaySetScrollPos(0, 100), 0);
  ASSERT_EQ(VXDisplayGetScrollPos(&x, &y), 0);
  EXPECT_EQ(y, 100);
  sim_->WithState([&](vxsim::PadState& st) { padY = st.scrollY; });
  EXPECT_EQ(padY, 300u);
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

TEST_F(PropertiesTest, OverlayShowsTheOverlayMemoryInsideItsRectangle) {
  OpenPad(Model{"Trell", 16, 1, 40});
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 40, 1), 0);
  ASSERT_GT(VXDisplaySetText(10, 10, 0, u"Background text here"), 0);
  ASSERT_EQ(VXDisplaySetTarget(2), 2);
  ASSERT_GT(VXDisplaySetText(0, 0, 0, u"Overlay memory"), 0);
  ASSERT_EQ(VXDisplaySetTarget(0), 0);
  ASSERT_EQ(VXDisplaySetOverlayRect(0, 0, 150, 60), 0);
  EXPECT_EQ(Controller()->Display()->Overlay(), (vx::platform::Rect{0, 0, 150, 60}));
  ExpectSavedImageIsScreen();
  // Narrower: what the overlay memory held outside is erased.
  ASSERT_EQ(VXDisplaySetOverlayRect(0, 0, 80, 60), 0);
  ExpectSavedImageIsScreen();
  ASSERT_EQ(VXDisplaySetOverlayRect(0, 0, 0, 0), 0);
  EXPECT_TRUE(Controller()->Display()->Overlay().IsEmpty());
  ExpectSavedImageIsScreen();
}

TEST_F(PropertiesTest, OverlayNeedsAnOverlayMemory) {
  OpenPad(Model{"Varen", 2, 2, 20});
  EXPECT_EQ(VXDisplaySetOverlayRect(0, 0, 10, 10), -25);
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

TEST_F(PropertiesTest, BacklightModeSetting) {
  // Bit 0: the pad's stored value at open; bit 1: off at close.
  {
    std::ofstream reg(dir_ + "/hkcu.reg");
    reg << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Tolvarin\\VXPad]\n"
           "\"BacklightMode\"=dword:00000003\n";
  }
  OpenPad(kFaxon);
  auto padBacklight = [&] {
    uint32_t v = 0;
    sim_->WithState([&](vxsim::PadState& st) { v = st.backlight; });
    return v;
  };
  ASSERT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(padBacklight(), 0u);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(padBacklight(), sim_->ReadParamU32(38));
  // Already the stored value: nothing is sent.
  sim_->WithState([](vxsim::PadState& st) { st.backlight = 9; });
  ASSERT_EQ(VXDisplaySetBacklight(1), 0);
  EXPECT_EQ(padBacklight(), 9u);
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

TEST_F(PropertiesTest, RotationIsKeptWhileASignatureIsCaptured) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXDisplaySetRotation(180), 0);
  EXPECT_EQ(Controller()->Display()->rotation, 0);
  ASSERT_EQ(VXSignatureCancel(0), 0);
  EXPECT_EQ(VXDisplaySetRotation(180), 180);
}

}  // namespace
}  // namespace contenttest
