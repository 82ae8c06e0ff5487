// Display memories that hold an earlier application's content at power-on
// (the simulator's --dirty pattern): the screen shows only what the library
// drew, and always what the saved display image shows.
#include <string>

#include "content_fixture.h"

namespace contenttest {
namespace {

class DirtyMemoryTest : public ContentTest, public ::testing::WithParamInterface<Model> {
 protected:
  void OpenDirty(int eraseDisplay) {
    vxsim::PadConfig cfg = Config(GetParam());
    cfg.dirty = true;
    OpenPad(cfg, eraseDisplay);
  }
  bool Scrolls() const { return VXDisplayGetTargetHeight() > VXDisplayGetHeight(); }
};

TEST_P(DirtyMemoryTest, EraseAndTheBackgroundNeverShowTheOldContent) {
  OpenDirty(1);
  const std::string path = WritePicture(120, 80);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
  // The swap shows the other memory, which the library never drew into.
  ASSERT_EQ(VXDisplayErase(), 0);
  ExpectSavedImageIsScreen(false);
  // The memory the erase left behind still holds the first picture.
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXDisplaySetImageFromFile(200, 100, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen(false);
  ASSERT_EQ(VXSignatureStart(), 0);
  ExpectSavedImageIsScreen();
  ASSERT_EQ(VXSignatureCancel(0), 0);
  ExpectSavedImageIsScreen();
}

TEST_P(DirtyMemoryTest, ErasingARectangleOfTheBackgroundErasesAllOfIt) {
  OpenDirty(1);
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXDisplayEraseRect(10, 10, 50, 50), 0);
  ASSERT_EQ(VXDisplaySetImageFromFile(100, 60, Wide(WritePicture(60, 40)).c_str()), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  ExpectSavedImageIsScreen();
}

TEST_P(DirtyMemoryTest, ShowingAnUntouchedBackgroundShowsItBlank) {
  OpenDirty(1);
  const std::string path = WritePicture(60, 40);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  // Signature start shows the background target, drawn into or not.
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXSignatureStart(), 0);
  ExpectSavedImageIsScreen(false);
}

TEST_P(DirtyMemoryTest, OpeningWithoutEraseDrawsOnABlankMemoryAndScrollsOverOne) {
  OpenDirty(0);
  // Nothing drawn yet: an erase shows a blank memory.
  ASSERT_EQ(VXDisplayErase(), 0);
  ExpectSavedImageIsScreen(false);
  const std::string path = WritePicture(100, 60);
  ASSERT_EQ(VXDisplaySetImageFromFile(30, 20, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
  if (Scrolls()) {
    // The part of the memory below the screen is blank too.
    ASSERT_EQ(VXDisplaySetScrollPos(0, VXDisplayGetTargetHeight() - VXDisplayGetHeight()), 0);
    ExpectSavedImageIsScreen(false);
  }
}

TEST_P(DirtyMemoryTest, OverlayShowsOnlyWhatWasDrawnIntoTheOverlayMemory) {
  OpenDirty(1);
  const std::string path = WritePicture(60, 40);
  ASSERT_EQ(VXDisplaySetImageFromFile(150, 100, Wide(path).c_str()), 0);
  // The overlay memory was never drawn into: the rectangle shows it blank.
  const int status = VXDisplaySetOverlayRect(0, 0, 200, 120);
  if (status == -25) GTEST_SKIP() << "no overlay memory";
  ASSERT_EQ(status, 0);
  ExpectSavedImageIsScreen();
  ASSERT_EQ(VXDisplaySetTarget(2), 2);
  ASSERT_EQ(VXDisplaySetImageFromFile(5, 5, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
}

INSTANTIATE_TEST_SUITE_P(Models, DirtyMemoryTest,
                         ::testing::Values(kFaxon, kQuil, Model{"Morva1", 12, 1, 40}, kBryla),
                         [](const ::testing::TestParamInfo<Model>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace contenttest
