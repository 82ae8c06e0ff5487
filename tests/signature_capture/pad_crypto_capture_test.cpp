// Captures on pads with the AES engine and the RSA keys: pen data that
// arrives in AES blocks, and the secure signing mode from enabling it to the
// hidden export.
#include <thread>

#include "capture_fixture.h"
#include "crypto_state.h"
#include "pen_script.h"

namespace capturetest {
namespace {

// A stroke across the middle of a Faxon's display with a rising force, in
// display pixels; 37 samples, so that some pen messages are not full.
vxsim::PenScript Stroke() {
  vxsim::PenScript s;
  for (int i = 0; i < 37; ++i) s.points.push_back(vxsim::PenPoint{i * 2.0, 300.0 + 11 * i, 400.0 + 3 * i, 0.2 + i / 60.0});
  s.points.push_back(vxsim::PenPoint{74.0, 700.0, 508.0, 0});
  return s;
}

class PadCryptoCapture : public CaptureTest {
 protected:
  vxsim::PadConfig FaxonConfig() {
    vxsim::PadConfig cfg = Config(22, 1, 40);
    cfg.penTimeScale = 0;
    return cfg;
  }

  void OpenIndex(int index) {
    VXControlSetCallback(&PointEvents::Callback, &events_);
    ASSERT_EQ(VXDeviceOpen(index, 1), 0);
  }

  // Signs the stroke on `sim` and returns the points the application got;
  // the confirmed count is `perPoint` times the points.
  std::vector<Point> SignStroke(vxsim::Pad& sim, int* count, int perPoint = 1) {
    events_.Clear();
    EXPECT_EQ(VXSignatureStart(), 0);
    sim.PlayPen(Stroke());
    EXPECT_TRUE(sim.WaitPenIdle(30000));
    *count = VXSignatureConfirm();
    EXPECT_TRUE(events_.WaitFor(static_cast<size_t>(*count / perPoint)));
    return events_.Take();
  }
};

TEST_F(PadCryptoCapture, EncryptedPenDataGivesTheClearPoints) {
  vxsim::PadConfig clear = FaxonConfig();
  vxsim::PadConfig encrypted = FaxonConfig();
  encrypted.encryptedPen = true;
  vxsim::Pad& clearSim = AddSim(clear, 7);
  vxsim::Pad& encryptedSim = AddSim(encrypted, 8);
  ASSERT_EQ(VXDeviceSetComPort(u"7;8"), 2);
  ASSERT_EQ(VXDeviceGetCount(), 2);

  OpenIndex(0);
  int clearCount = 0;
  const std::vector<Point> clearPoints = SignStroke(clearSim, &clearCount);
  ASSERT_EQ(VXDeviceClose(0), 0);

  OpenIndex(1);
  int encryptedCount = 0;
  const std::vector<Point> encryptedPoints = SignStroke(encryptedSim, &encryptedCount);
  bool keyed = false;
  encryptedSim.WithState([&](vxsim::PadState& st) { keyed = st.crypto && st.crypto->chain.HasKey(); });
  EXPECT_TRUE(keyed) << "the pad sent its pen data in AES blocks";
  ASSERT_EQ(VXDeviceClose(1), 0);

  ASSERT_GT(clearCount, 30);
  EXPECT_EQ(encryptedCount, clearCount);
  EXPECT_EQ(encryptedPoints, clearPoints);
}

// Secure signing on a pad that holds the encryption key: the application is
// told four zeros per point, the count is scaled by rate / 125, and neither
// biometric export gives the points away until they are deleted.
TEST_F(PadCryptoCapture, SecureModeHidesThePoints) {
  vxsim::PadConfig cfg = FaxonConfig();
  cfg.rsa = true;
  cfg.encryptionKey = true;
  vxsim::Pad& sim = AddSim(cfg, 7);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  OpenIndex(0);
  ASSERT_EQ(VXSensorSetSampleRateMode(2), 0);  // 500 Hz
  ASSERT_EQ(VXSignatureSetSecureMode(1), 0);
  // Option 18 holds the pad's pressure levels / 100, rounded.
  EXPECT_EQ(sim.ReadParamU32(18), 10u);

  int count = 0;
  const std::vector<Point> points = SignStroke(sim, &count, 4);
  ASSERT_FALSE(points.empty());
  for (const Point& p : points) EXPECT_EQ(p, (Point{0, 0, 0, 0}));
  EXPECT_EQ(count, static_cast<int>(points.size()) * 4) << "points x 500 / 125";

  int size = 0;
  EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), -84);
  EXPECT_EQ(VXSignatureGetIsoData(nullptr, &size, 0, nullptr, 0, 0), -84);
  // Switched off, the points taken while it was on stay hidden ...
  ASSERT_EQ(VXSignatureSetSecureMode(0), 0);
  EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), -84);
  EXPECT_EQ(VXSignatureGetIsoData(nullptr, &size, 0, nullptr, 0, 0), -84);
  // ... until they are deleted.
  ASSERT_EQ(VXSignatureCancel(1), 0);
  events_.Clear();
  const std::vector<Point> after = SignStroke(sim, &count);
  ASSERT_FALSE(after.empty());
  EXPECT_NE(after.front(), (Point{0, 0, 0, 0}));
  EXPECT_EQ(count, static_cast<int>(after.size()));
  EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), 0);
  EXPECT_GT(size, 0);
}

// Without the encryption key the secure mode cannot be switched on: the
// pad's "no key" is passed on.
TEST_F(PadCryptoCapture, SecureModeNeedsTheEncryptionKey) {
  vxsim::PadConfig cfg = FaxonConfig();
  cfg.rsa = true;
  AddSim(cfg, 7);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  OpenIndex(0);
  EXPECT_EQ(VXSignatureSetSecureMode(1), -28);
  EXPECT_EQ(VXSignatureSetSecureMode(1), -28) << "remembered, not asked again";
}

}  // namespace
}  // namespace capturetest
