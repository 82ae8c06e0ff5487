// Signatures captured end to end: the pad's pen data through the link, the
// event thread and the point transform to the application's event 4, and
// the capture state machine around it.
#include <algorithm>
#include <thread>

#include "capture_fixture.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad_lib.h"

namespace capturetest {
namespace {

class FamilyCapture : public CaptureTest, public ::testing::WithParamInterface<Family> {};

// Pixels of the pad's screen inside `r` that are not white.
int InkedPixels(vxsim::Pad& sim, const vxsim::Rect& r) {
  const vxsim::Surface screen = sim.Screen();
  int n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (screen.Get(x, y) != 0xFFFF) ++n;
  return n;
}

TEST_P(FamilyCapture, PointsInsideTheWindowReachTheApplicationAndConfirmCountsThem) {
  vxsim::Pad& sim = Open(GetParam());
  const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  const vxsim::Rect window{w / 4, h / 4, w / 4 + w / 2, h / 4 + h / 2};
  ASSERT_EQ(VXSensorSetSignRect(window.left, window.top, window.width(), window.height()), 0);
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{uint32_t(window.left), uint32_t(window.top),
                                                     uint32_t(window.right), uint32_t(window.bottom)}));

  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXSignatureGetState(), 1);
  ASSERT_TRUE(sim.Capturing());

  // A stroke across the screen that crosses the window twice.
  vxsim::PenScript stroke;
  stroke.points = {{0, w * 0.1, h * 0.5, 0.6}, {300, w * 0.9, h * 0.45, 0.6}};
  size_t inside = 0;
  sim.WithState([&](vxsim::PadState& st) {
    for (const vxsim::PenSample& s : vxsim::Resample(stroke, st.sampleRate))
      if (s.down && vxsim::EncodePenPoint(st, s.x, s.y, s.force, 0).inWindow) ++inside;
  });
  ASSERT_GT(inside, 5u);
  sim.PlayPen(stroke);
  ASSERT_TRUE(sim.WaitPenIdle(30000));
  ASSERT_TRUE(events_.WaitFor(inside)) << events_.Take().size() << " of " << inside;
  // Nothing beyond what fell inside arrives.
  std::this_thread::sleep_for(200ms);
  const std::vector<Point> points = events_.Take();
  EXPECT_EQ(points.size(), inside);
  for (size_t i = 1; i < points.size(); ++i) {
    EXPECT_GE(points[i][3], points[i - 1][3]) << "time runs forward";
    EXPECT_GT(points[i][0], points[i - 1][0]) << "the stroke runs left to right";
  }
  EXPECT_GT(InkedPixels(sim, window), 0) << "the pad inks the window";

  EXPECT_EQ(VXSignatureConfirm(), static_cast<int>(inside));
  EXPECT_EQ(VXSignatureGetState(), 0);
  EXPECT_FALSE(sim.Capturing());
  EXPECT_EQ(InkedPixels(sim, window), 0) << "confirming gives the screen back as it was";
  EXPECT_EQ(VXDeviceClose(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyCapture, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, StateTransitions) {
  vxsim::Pad& sim = Open(Faxon());
  EXPECT_EQ(VXSignatureStop(), -17);
  EXPECT_EQ(VXSignatureConfirm(), -17);
  EXPECT_EQ(VXSignatureRetry(), -17);
  EXPECT_EQ(VXSignatureCancel(1), 0) << "nothing to cancel";

  ASSERT_EQ(VXSignatureStart(), 0);
  const uint64_t commands = PadCommands(sim);
  EXPECT_EQ(VXSignatureStart(), 0) << "already capturing";
  EXPECT_EQ(PadCommands(sim), commands);
  EXPECT_EQ(VXSignatureRetry(), 0) << "nothing written yet: only the timeout restarts";
  EXPECT_EQ(VXSignatureGetState(), 1);
  EXPECT_EQ(PadCommands(sim), commands);

  sim.Send(PenMessage({{0, 2560, 1600, 512}, {1, 2570, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(2));
  EXPECT_EQ(VXSignatureStop(), 2);
  EXPECT_EQ(VXSignatureGetState(), 0);
  EXPECT_FALSE(sim.Capturing());
  EXPECT_EQ(VXSignatureStop(), -17);

  // Confirming a stopped signature sends no second stop: a pad that still
  // believed it was capturing would be left so.
  sim.WithState([](vxsim::PadState& st) { st.capturing = true; });
  EXPECT_EQ(VXSignatureConfirm(), 2);
  EXPECT_TRUE(sim.Capturing());
  sim.WithState([](vxsim::PadState& st) { st.capturing = false; });

  // Retry after confirming starts a new signature.
  events_.Clear();
  ASSERT_EQ(VXSignatureRetry(), 0);
  EXPECT_EQ(VXSignatureGetState(), 1);
  EXPECT_TRUE(sim.Capturing());
  sim.Send(PenMessage({{0, 2560, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(1));

  // Retry while capturing with points: the old points go, capture restarts.
  ASSERT_EQ(VXSignatureRetry(), 0);
  EXPECT_EQ(VXSignatureGetState(), 1);
  EXPECT_TRUE(sim.Capturing());
  EXPECT_EQ(VXSignatureStop(), 0);

  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXSignatureCancel(0), 0);
  EXPECT_EQ(VXSignatureGetState(), 0);
  EXPECT_FALSE(sim.Capturing());
  EXPECT_EQ(VXSignatureRetry(), -17) << "a cancelled signature is not retried";
  EXPECT_EQ(VXSignatureConfirm(), 0) << "confirming what was cancelled: no points";
  ASSERT_EQ(VXSignatureStart(), 0) << "a new signature after cancelling";
  EXPECT_EQ(VXSignatureCancel(1), 0);

  EXPECT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(VXSignatureStart(), -5);
  EXPECT_EQ(VXSignatureStop(), -5);
}

// Samples the pad sent before it answered the stop belong to the signature,
// whether or not the event thread had taken them yet; nothing that arrives
// later changes a stopped signature.
TEST_F(CaptureTest, StopTakesInEverySampleSentBeforeIt) {
  vxsim::Pad& sim = Open(Faxon());
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    events_.Clear();
    ASSERT_EQ(VXSignatureStart(), 0);
    for (uint32_t m = 0; m < 8; ++m) {
      const uint32_t c = 4 * m;
      sim.Send(PenMessage({{c, 2560, 1600, 512}, {c + 1, 2570, 1600, 512}, {c + 2, 2580, 1600, 512},
                           {c + 3, 2590, 1600, 512}}));
    }
    EXPECT_EQ(VXSignatureStop(), 32) << "no waiting for the events first";
    EXPECT_EQ(events_.Take().size(), 32u);
    sim.Send(PenMessage({{40, 2600, 1600, 512}}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(VXSignatureConfirm(), 32) << "a late sample is left out";
    EXPECT_EQ(events_.Take().size(), 32u);
  }
}

// Faxon pressures: the pad sends Z1 = levels - raw pressure, 0xFFFF for pen
// up; at 125 Hz the sample counter steps 8 ms and a gap above 16 ms starts a
// new stroke.
TEST_F(CaptureTest, PenUpAndPausesStartNewStrokes) {
  vxsim::Pad& sim = Open(Faxon());
  ASSERT_EQ(VXSensorSetSampleRateMode(0), 0);
  EXPECT_EQ(sim.SampleRate(), 125u);
  ASSERT_EQ(VXSignatureStart(), 0);
  sim.Send(PenMessage({{0, 2560, 1600, 512}, {1, 2570, 1600, 512}, {2, 2580, 1600, 512}, {3, 2590, 1600, 0xFFFF}}));
  sim.Send(PenMessage({{4, 2600, 1600, 512}, {5, 2610, 1600, 512}, {7, 2620, 1600, 512}, {10, 2630, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(7));
  std::this_thread::sleep_for(100ms);
  const std::vector<Point> p = events_.Take();
  ASSERT_EQ(p.size(), 7u) << "the pen-up record is never stored";
  const int pressure[] = {1, 1, 1, 0, 1, 1, 0};  // 1: above 0
  const int time[] = {0, 8, 16, 32, 40, 56, 80};
  for (size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p[i][2] > 0 ? 1 : 0, pressure[i]);
    EXPECT_EQ(p[i][3], time[i]);
  }
  EXPECT_EQ(p[0][2], 512);
  EXPECT_EQ(VXSignatureConfirm(), 7);
}

TEST_F(CaptureTest, ClockRestartContinuesFromTheLastPoint) {
  vxsim::Pad& sim = Open(Faxon());
  ASSERT_EQ(VXSensorSetSampleRateMode(0), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  sim.Send(PenMessage({{100, 2560, 1600, 512}, {101, 2570, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(2));
  sim.Send(PenMessage({{0, 2580, 1600, 512}, {1, 2590, 1600, 512}}));
  ASSERT_TRUE(events_.WaitFor(4));
  const std::vector<Point> p = events_.Take();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0][3], 800);
  EXPECT_EQ(p[1][3], 808);
  EXPECT_EQ(p[2][3], 808);
  EXPECT_EQ(p[3][3], 816);
  EXPECT_EQ(VXSignatureConfirm(), 4);
}

// A sample the pad maps outside its sensor is counted, logged and left out;
// the handler's batch value (points received less rejected ones) drops by one.
TEST_F(CaptureTest, SampleOutsideTheSensorIsRejectedAndCounted) {
  vxsim::Pad& sim = Open(Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  vx::controller::CVXPadLib& pad = Controller();
  auto unread = [] {
    uint32_t n = 0, written = 0;
    vx::commands::APIGetReadPoints(Controller().OpenIndex(), &n, &written, 0);
    return n;
  };
  {
    // The event thread waits while the test runs the handler itself.
    std::lock_guard events(pad.EventLock());
    sim.Send(PenMessage({{0, 2560, 1600, 512}, {1, 65000, 1600, 512}, {2, 2580, 1600, 512}}));
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (unread() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(unread(), 3u);
    std::lock_guard library(pad.LibraryLock());
    EXPECT_EQ(pad.OnSign(pad.OpenIndex()), 3 - 1);
    EXPECT_EQ(pad.SignPoints().InvalidCount(), 1u);
    EXPECT_EQ(pad.OnSign(pad.OpenIndex()), 0) << "nothing left";
  }
  EXPECT_EQ(events_.Take().size(), 2u);
  EXPECT_EQ(VXSignatureConfirm(), 2);
}

TEST_F(CaptureTest, SampleRateModes) {
  vxsim::Pad& sim = Open(Varen());
  const uint64_t before = PadCommands(sim);
  const int mode = VXSensorGetSampleRateMode();
  EXPECT_EQ(mode, 0) << "the Varen starts at 125 Hz";
  EXPECT_EQ(VXSensorSetSampleRateMode(mode), 0);
  EXPECT_EQ(PadCommands(sim), before) << "the known rate is not asked again, nor sent";
  EXPECT_EQ(VXSensorSetSampleRateMode(4), -3);
  EXPECT_EQ(VXSensorSetSampleRateMode(-1), -3);
  EXPECT_EQ(VXSensorSetSampleRateMode(1), 0);
  EXPECT_EQ(sim.SampleRate(), 250u);
  EXPECT_EQ(VXSensorGetSampleRateMode(), 1);
  // 500 Hz is not a Varen rate: refused, and the pad keeps 250 Hz.
  EXPECT_EQ(VXSensorSetSampleRateMode(2), -3);
  EXPECT_EQ(sim.SampleRate(), 250u);
  EXPECT_EQ(VXSensorGetSampleRateMode(), 1);
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXSensorSetSampleRateMode(0), -12) << "not while capturing";
  EXPECT_EQ(VXSignatureCancel(0), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(VXSensorGetSampleRateMode(), -5);
}

// A pad whose rate is none of the four modes is given the model's default
// once; one that refuses it too makes the query fail instead of looping.
TEST_F(CaptureTest, RateOutsideTheModes) {
  vxsim::PadConfig cfg = Config(22, 1, 40);
  vxsim::Pad& odd = AddSim(cfg, 7);
  odd.WithState([](vxsim::PadState& st) {
    st.info.sampleRates.push_back(300);
    st.sampleRate = 300;
  });
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXSensorGetSampleRateMode(), 1) << "250 Hz, the default";
  EXPECT_EQ(odd.SampleRate(), 250u);
  ASSERT_EQ(VXDeviceClose(0), 0);

  odd.WithState([](vxsim::PadState& st) {
    st.info.sampleRates = {300};
    st.sampleRate = 300;
  });
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  const uint64_t before = PadCommands(odd);
  EXPECT_EQ(VXSensorGetSampleRateMode(), -3);
  EXPECT_LE(PadCommands(odd) - before, 1u) << "the default is not sent again and again";
  EXPECT_EQ(VXDeviceClose(0), 0);
}

TEST_F(CaptureTest, SignRectangle) {
  vxsim::Pad& sim = Open(Faxon());
  // Opening makes the whole display the window.
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{0, 0, 1280, 800}));
  ASSERT_EQ(VXSensorSetSignRect(10, 20, 100, 50), 0);
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{10, 20, 110, 70}));
  // Width or height 0, or an edge beyond the display, reach to the edge.
  ASSERT_EQ(VXSensorSetSignRect(0, 0, 0, 0), 0);
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{0, 0, 1280, 800}));
  ASSERT_EQ(VXSensorSetSignRect(1000, 700, 5000, 0), 0);
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{1000, 700, 1280, 800}));
  // Too small for the pad.
  EXPECT_EQ(VXSensorSetSignRect(10, 10, 2, 50), -21);

  // Without a rectangle, starting takes the whole display.
  ASSERT_EQ(VXSensorSetSignRect(10, 20, 100, 50), 0);
  ASSERT_EQ(VXSensorClearSignRect(), 0);
  EXPECT_EQ(VXSensorClearSignRect(), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{0, 0, 1280, 800}));
  EXPECT_EQ(VXSensorSetSignRect(10, 20, 100, 50), -12) << "not while capturing";
  EXPECT_EQ(VXSignatureCancel(1), 0);
}

TEST_F(CaptureTest, SecureModeAndCaptureExportsWithoutPad) {
  EXPECT_EQ(VXSignatureStart(), -5) << "no controller yet";
  Open(Faxon());
  // A pad without the RSA functions holds no key for the secure mode.
  EXPECT_EQ(VXSignatureSetSecureMode(1), -25);
  EXPECT_EQ(VXSignatureSetSecureMode(0), 0);
  EXPECT_EQ(VXSignatureSetSecureMode(2), 0) << "only 1 means true";
  ASSERT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXSignatureSetSecureMode(0), -12);
  EXPECT_EQ(VXSignatureCancel(1), 0);
}

}  // namespace
}  // namespace capturetest
