// The display content saved at stop stands behind an exported signature
// image (option 0x2); with 0x2000 the display as it is now is used instead.
#include <mutex>
#include <vector>

#include "capture_fixture.h"
#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "mirror/picture.h"

namespace capturetest {
namespace {

using vx::controller::test::Picture;

// Asks for the size with a null buffer first, then exports into a buffer of that size; callers
// differ only in the options.
std::vector<BYTE> Export(int options) {
  int size = 0;
  EXPECT_EQ(VXSignatureSaveAsStreamEx(nullptr, &size, 0, 200, 120, 1, 2, 0, options), 0);
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  EXPECT_EQ(VXSignatureSaveAsStreamEx(bytes.data(), &size, 0, 200, 120, 1, 2, 0, options), 0);
  return bytes;
}

// Draws under the controller's library lock, as the other tests that reach into the controller do.
void Draw(const Picture& picture, int x, int y) {
  auto& pad = *vx::api::CurrentController();
  std::lock_guard lock(pad.LibraryLock());
  ASSERT_EQ(pad.Display()->DrawInCurrentTarget(x, y, &picture.bmp), 0);
}

TEST_F(CaptureTest, ImageBackgroundIsTheDisplaySavedAtStop) {
  vxsim::Pad& sim = Open(Faxon());
  // Drawn before the capture starts, so this red picture is the display that is saved at stop.
  Draw(Picture::Solid(1280, 800, 0x0000FF), 0, 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  sim.Send(PenMessage({{0, 1000, 1000, 512}, {1, 1500, 1200, 512}, {2, 2000, 1000, 512}}));
  ASSERT_TRUE(events_.WaitFor(3));
  ASSERT_EQ(VXSignatureConfirm(), 3);

  const std::vector<BYTE> plain = Export(0);
  const std::vector<BYTE> saved = Export(0x2);
  EXPECT_NE(plain, saved) << "the red display stands behind the strokes";
  // Green is drawn after the stop, so only an export with 0x2000 should see it.
  Draw(Picture::Solid(1280, 800, 0x00FF00), 0, 0);
  EXPECT_EQ(Export(0x2), saved) << "the display as it was at stop";
  EXPECT_NE(Export(0x2 | 0x2000), saved) << "the display as it is now";
}

}  // namespace
}  // namespace capturetest
