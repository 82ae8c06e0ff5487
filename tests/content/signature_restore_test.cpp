// Taking a signature off a turned display: what lay under the ink comes
// back, also where the pad keeps no copy of the screen (Morva1 redraws, a
// pad with three memories has none to keep it in).
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "content_fixture.h"

namespace contenttest {
namespace {

std::atomic<int> gPoints{0};

void CountPoints(int id, void*, int, void*) {
  if (id == 4) ++gPoints;
}

class SignatureRestoreTest : public ContentTest, public ::testing::WithParamInterface<Model> {
 protected:
  // Waits (generously: the machine may be loaded) until the library took
  // the signer's points.
  static bool WaitForPoints() {
    for (int i = 0; i < 3000 && gPoints == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return gPoints > 0;
  }
};

TEST_P(SignatureRestoreTest, RetryOnATurnedDisplayLeavesNoHole) {
  OpenPad(GetParam());
  gPoints = 0;
  VXControlSetCallback(&CountPoints, nullptr);
  ASSERT_EQ(VXDisplaySetRotation(180), 180);
  // A picture inside the signing rectangle, both far from the screen's
  // centre, so that the turned rectangle does not meet the picture.
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(WritePicture(200, 150)).c_str()), 0);
  ASSERT_EQ(VXSensorSetSignRect(0, 0, 300, 200), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  sim_->PlayBuiltinSignature();
  ASSERT_TRUE(sim_->WaitPenIdle(30000));
  ASSERT_TRUE(WaitForPoints());
  ASSERT_EQ(VXSignatureRetry(), 0);
  ExpectSavedImageIsScreen(true, true);
  VXControlSetCallback(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Models, SignatureRestoreTest, ::testing::Values(Model{"Morva1", 12, 1, 40}, kFaxon),
                         [](const ::testing::TestParamInfo<Model>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace contenttest
