// Stores that hold pictures of an earlier session or of another application
// (the simulator's --stored and --protect): showing them never writes them.
#include <string>

#include "content_fixture.h"

namespace contenttest {
namespace {

class StoredImageTest : public ContentTest {
 protected:
  int FirstStoreTarget() { return Controller()->Display()->Table().firstStoreTarget; }
  uint32_t ShownMemory() {
    uint32_t shown = 0;
    sim_->WithState([&](vxsim::PadState& st) { shown = st.showDisplay; });
    return shown;
  }
};

TEST_F(StoredImageTest, StoresOfAnotherApplicationAreShownUnchanged) {
  vxsim::PadConfig cfg = Config(kFaxon);
  cfg.dirty = true;
  cfg.storedStores = {0, 3};
  cfg.protectedStores = {3};
  OpenPad(cfg, 1);
  const std::string path = WritePicture(80, 60);
  // A full-size and a protected display-size store, each shown on the
  // memory the screen shows and after an erase made the other one shown.
  for (uint32_t n : {0u, 3u}) {
    SCOPED_TRACE(n);
    const auto hash = sim_->StoreHash(n);
    ASSERT_EQ(VXDisplaySetImageFromStore(static_cast<int>(n)), 0);
    ExpectScreenShowsStore(n);
    ASSERT_EQ(VXDisplaySetImageFromFile(500, 300, Wide(path).c_str()), 0);
    const uint32_t before = ShownMemory();
    ASSERT_EQ(VXDisplayErase(), 0);
    ASSERT_NE(ShownMemory(), before) << "the erase swaps the memories";
    ASSERT_EQ(VXDisplaySetImageFromStore(static_cast<int>(n)), 0);
    ExpectScreenShowsStore(n);
    EXPECT_EQ(sim_->StoreHash(n), hash) << "the pad's hash changed";
    EXPECT_EQ(sim_->Store(n).Md5(), hash) << "the store was written";
  }
}

TEST_F(StoredImageTest, StoreWrittenInOneSessionIsShownUnchangedInTheNext) {
  OpenPad(kFaxon);
  const int store = 2;
  ASSERT_EQ(VXDisplaySetTarget(FirstStoreTarget() + store), FirstStoreTarget() + store);
  ASSERT_EQ(VXDisplaySetImageFromFile(30, 20, Wide(WritePicture(200, 120)).c_str()), 0);
  // Closing shows the target, which writes the store.
  ASSERT_EQ(VXDeviceClose(0), 0);
  const auto hash = sim_->StoreHash(store);
  ASSERT_EQ(sim_->Store(store).Md5(), hash);

  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  ASSERT_EQ(VXDisplaySetImageFromStore(store), 0);
  ExpectScreenShowsStore(store);
  EXPECT_EQ(sim_->StoreHash(store), hash);
  // Selecting the store as target and closing does not write it either.
  ASSERT_EQ(VXDisplaySetTarget(FirstStoreTarget() + store), FirstStoreTarget() + store);
  ASSERT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(sim_->StoreHash(store), hash);
  EXPECT_EQ(sim_->Store(store).Md5(), hash);
}

TEST_F(StoredImageTest, BackgroundGetsAnotherApplicationsStoredPicture) {
  vxsim::PadConfig cfg = Config(kFaxon);
  cfg.dirty = true;
  cfg.storedStores = {2};
  OpenPad(cfg, 1);
  const std::string path = WritePicture(100, 70);
  // The overlay memory cannot receive it: the pad draws stores into memory
  // 0 only, and the library does not know the picture.
  ASSERT_EQ(VXDisplaySetTarget(2), 2);
  EXPECT_EQ(VXDisplaySetImageFromStore(2), -25);

  ASSERT_EQ(VXDisplaySetTarget(0), 0);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  // The background holds a drawing below the screen, then gets the store.
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXDisplaySetImageFromFile(100, 900, Wide(path).c_str()), 0);
  const auto hash = sim_->StoreHash(2);
  ASSERT_EQ(VXDisplaySetImageFromStore(2), 0);
  ExpectSavedImageIsScreen();
  EXPECT_EQ(sim_->StoreHash(2), hash);

  // The background's memory (0, the one the pad draws stores into) holds
  // the store's picture and the drawing below it.
  const vxsim::Surface page = sim_->DisplayMemory(0);
  const vxsim::Surface store = sim_->Store(2);
  const vx::sigdata::VXBitmap picture = Picture(100, 70);
  for (int y = 0; y < 800; y += 37) {
    for (int x = 0; x < 1280; x += 41) ASSERT_EQ(page.Get(x, y), store.Get(x, y)) << x << "," << y;
  }
  for (int y = 0; y < 70; y += 9) {
    for (int x = 0; x < 100; x += 11) {
      ASSERT_EQ(page.Get(100 + x, 900 + y), vx::controller::PadRgb565(picture.Row(y) + 3 * x)) << x << "," << y;
    }
  }
  ASSERT_EQ(VXSignatureStart(), 0);
  ExpectScreenShowsStore(2);
}

TEST_F(StoredImageTest, BackgroundGetsAStoreDrawnInThisSessionFromTheMirror) {
  OpenPad(kFaxon);
  const std::string path = WritePicture(100, 70);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  // Not written to the pad: the mirror's picture is sent, the store stays.
  const int store = 4;
  const auto empty = sim_->StoreHash(store);
  ASSERT_EQ(VXDisplaySetTarget(FirstStoreTarget() + store), FirstStoreTarget() + store);
  ASSERT_EQ(VXDisplaySetImageFromFile(40, 30, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXDisplaySetImageFromStore(store), 0);
  ExpectSavedImageIsScreen();
  EXPECT_EQ(sim_->StoreHash(store), empty);
  ASSERT_EQ(VXSignatureStart(), 0);
  ExpectSavedImageIsScreen();
}

}  // namespace
}  // namespace contenttest
