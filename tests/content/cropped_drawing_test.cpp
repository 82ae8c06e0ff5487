// Images and text that stand partly outside the display memory: their
// visible part is drawn, nothing is refused.
#include <string>

#include "content_fixture.h"

namespace contenttest {
namespace {

class CroppedDrawingTest : public ContentTest, public ::testing::WithParamInterface<Model> {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    OpenPad(GetParam());
  }
  bool Colour() const { return GetParam().model != kQuil.model; }
};

TEST_P(CroppedDrawingTest, ImageLeftOfTheMemoryShowsItsVisiblePart) {
  const std::string path = WritePicture(100, 60);
  ASSERT_EQ(VXDisplaySetImageFromFile(-20, 10, Wide(path).c_str()), 0);
  // Entirely outside: nothing to draw, and no error either.
  ASSERT_EQ(VXDisplaySetImageFromFile(-100, 10, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, -60, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
  if (Colour()) {
    // Columns 20.. of the picture stand at the screen's left edge.
    const vx::sigdata::VXBitmap picture = Picture(100, 60);
    const vxsim::Surface screen = sim_->Screen();
    for (int y = 10; y < 70; y += 7) {
      for (int x = 0; x < 80; x += 9) {
        EXPECT_EQ(screen.Get(x, y), vx::controller::PadRgb565(picture.Row(y - 10) + 3 * (x + 20))) << x << "," << y;
      }
    }
  }
  // Across the memory's bottom right corner.
  const int w = VXDisplayGetTargetWidth(), h = VXDisplayGetTargetHeight();
  ASSERT_EQ(VXDisplaySetImageFromFile(w - 30, h - 20, Wide(path).c_str()), 0);
  if (h == VXDisplayGetHeight()) ExpectSavedImageIsScreen();
}

TEST_P(CroppedDrawingTest, TextCentredOrRightAlignedAtTheLeftEdgeShowsItsVisiblePart) {
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 40, 0), 0);
  EXPECT_GT(VXDisplaySetText(0, 20, 1, u"Centred at zero"), 0);
  EXPECT_GT(VXDisplaySetText(40, 90, 2, u"Right aligned"), 0);
  EXPECT_GE(VXDisplaySetText(VXDisplayGetWidth(), 160, 0, u"Off the right edge"), 0);
  ExpectSavedImageIsScreen();
}

INSTANTIATE_TEST_SUITE_P(Models, CroppedDrawingTest, ::testing::Values(kFaxon, kQuil),
                         [](const ::testing::TestParamInfo<Model>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace contenttest
