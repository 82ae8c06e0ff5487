// What opening fills in for the exporters, a turned display, and the
// capture ending with the pad: closed, or lost.
#include <cmath>
#include <mutex>
#include <thread>

#include "capture_fixture.h"
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "sigdata/iso/iso_writer.h"

namespace capturetest {
namespace {

struct Params {
  Family family;
  double sensorWidth, sensorHeight, xResolution, displayResolution, sampleRate, maxPressure;
  int modelType;
  const char* padId;
};

// The exporters' parameters follow the pad and the application name as they
// are when the data is built: a name set after open reaches the ISO vendor
// block, cut to 15 bytes between two characters ("ß" would straddle the
// cut).
TEST_F(CaptureTest, OpeningFillsTheExportersParameters) {
  const Params cases[] = {
      {Faxon(), 5120, 3200, 5120 / (216000 / 25400.0), 1280 / (216000 / 25400.0), 500, 1023, 122, "2200001"},
      {Varen(), 3200, 1600, 3200 / (64000 / 25400.0), 320 / (64000 / 25400.0), 125, 1023, 102, "200001"},
      {kFamilies[6], 6144, 10928, 6144 / (147500 / 25400.0), 768 / (147500 / 25400.0), 500, 4095, 132, "3200001"},
  };
  for (const Params& c : cases) {
    SCOPED_TRACE(c.family.name);
    TearDown();
    SetUp();
    vxsim::Pad& sim = Open(c.family);
    {
      std::lock_guard lock(Controller().LibraryLock());
      EXPECT_EQ(Controller().SignParams().SoftwareName(), "VXPadLib") << "no application name yet";
    }
    // "Anwendung Größe": the 15th byte is the first of "ß".
    VXControlSetAppName(u"Anwendung Gr\u00F6\u00DFe");
    ASSERT_EQ(VXSignatureStart(), 0);
    sim.Send(PenMessage({{0, 400, 400, 512}, {1, 404, 404, 512}}));
    ASSERT_TRUE(events_.WaitFor(2));
    ASSERT_EQ(VXSignatureConfirm(), 2);
    int size = 0;
    ASSERT_EQ(VXSignatureGetIsoData(nullptr, &size, 1, nullptr, 0, 0), 0);
    std::vector<uint8_t> record(static_cast<size_t>(size));
    ASSERT_EQ(VXSignatureGetIsoData(record.data(), &size, 1, nullptr, 0, 0), 0);
    vx::sigdata::IsoRecord iso;
    ASSERT_EQ(vx::sigdata::ReadIsoRecord(record, iso), 0);
    ASSERT_EQ(iso.vendorBlock.size(), 111u);
    // Software name: 16 bytes from offset 95, zero-terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&iso.vendorBlock[95])), "Anwendung Gr\xC3\xB6");

    std::lock_guard lock(Controller().LibraryLock());
    const vx::sigdata::SignDataParams& p = Controller().SignParams();
    EXPECT_EQ(p.SensorWidth, c.sensorWidth);
    EXPECT_EQ(p.SensorHeight, c.sensorHeight);
    EXPECT_NEAR(p.SensorXResolution, c.xResolution, 1e-9);
    EXPECT_NEAR(p.DisplayResolution, c.displayResolution, 1e-9);
    EXPECT_EQ(p.SampleRate, c.sampleRate);
    EXPECT_EQ(p.MaxPressure, c.maxPressure);
    EXPECT_EQ(p.nModelType, c.modelType);
    EXPECT_EQ(p.PadId(), c.padId);
    EXPECT_EQ(p.SoftwareName(), "Anwendung Gr\xC3\xB6") << "14 bytes: \"ß\" would not fit whole";
    EXPECT_EQ(p.VersionWords[0], 0x50008u);
    EXPECT_EQ(p.VersionWords[1], 0xA0002u);
  }
}

// On a display turned by 180 degrees the pad gets the window mirrored, and
// its points come back in the application's orientation.
TEST_F(CaptureTest, TurnedDisplayMirrorsWindowAndPoints) {
  vxsim::Pad& sim = Open(Faxon());
  {
    std::lock_guard lock(Controller().LibraryLock());
    Controller().Display()->rotation = 180;
  }
  ASSERT_EQ(VXSensorSetSignRect(10, 20, 100, 50), 0);
  EXPECT_EQ(PadWindow(sim), (std::array<uint32_t, 4>{1280 - 110, 800 - 70, 1280 - 10, 800 - 20}));
  ASSERT_EQ(VXSignatureStart(), 0);
  // The pad's screen position (1260, 770) is (20, 30) for the application:
  // sensor units 4 per pixel.
  sim.Send(PenMessage({{0, 1260 * 4, 770 * 4, 512}}));
  ASSERT_TRUE(events_.WaitFor(1));
  const Point p = events_.Take()[0];
  EXPECT_EQ(p[0], 20 * 4);
  EXPECT_EQ(p[1], 30 * 4);
  EXPECT_EQ(VXSignatureCancel(1), 0);
}

TEST_F(CaptureTest, ClosingCancelsTheCapture) {
  vxsim::Pad& sim = Open(Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  ASSERT_TRUE(sim.Capturing());
  EXPECT_EQ(VXDeviceClose(0), 0);
  EXPECT_FALSE(sim.Capturing());
  EXPECT_EQ(VXSignatureGetState(), 0);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXSignatureStop(), -17) << "a new pad starts idle";
}

TEST_F(CaptureTest, LosingThePadEndsTheCapture) {
  Open(Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  Server().Unplug();
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (VXSignatureGetState() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(VXSignatureGetState(), 0);
  EXPECT_EQ(VXSignatureStart(), -22);
  EXPECT_EQ(VXSignatureConfirm(), -22);
  EXPECT_EQ(VXSensorSetSignRect(0, 0, 0, 0), -22);
}

// Opening, step by step as the pad allows it: a pad that refuses to say
// which memories it uses, to show one or to erase it is opened all the same;
// a pen-scrolling pad is given the signature rectangle (the whole display)
// as its scroll area, other pads keep theirs.
TEST_F(CaptureTest, OpeningSurvivesRefusedDisplayStepsAndSetsTheScrollArea) {
  const struct {
    const Family& family;
    std::vector<uint8_t> commands, parameters;  // refused by the pad
    bool penScroll;
  } cases[] = {
      {Faxon(), {0x86}, {}, true},       // erase
      {kFamilies[4], {0xA0}, {}, true},  // Trell: memory selection
      {kFamilies[6], {}, {35}, true},    // Bryla: which memories are used
      {kFamilies[3], {}, {}, true},      // Morva2
      {kFamilies[2], {}, {}, false},     // Morva1
      {Varen(), {0x86}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family.name);
    TearDown();
    SetUp();
    vxsim::PadConfig cfg = Config(c.family.model, c.family.major, c.family.minor, c.family.baud);
    cfg.penTimeScale = 0;
    cfg.refuseCommands = c.commands;
    cfg.refuseParameters = c.parameters;
    vxsim::Pad& sim = AddSim(cfg, 7);
    ASSERT_EQ(VXDeviceSetComPort(c.family.ports), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
    vxsim::Rect area;
    sim.WithState([&](vxsim::PadState& st) {
      area = st.scrollArea;
      st.refusedCommands.clear();
      st.refusedParameters.clear();
    });
    const vxsim::ModelInfo& m = sim.info();
    const auto w = static_cast<int32_t>(m.visWidth), h = static_cast<int32_t>(c.penScroll ? m.visHeight : m.memHeight);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, w);
    EXPECT_EQ(area.bottom, h);
    EXPECT_EQ(VXSignatureStart(), 0) << "the pad works";
    EXPECT_EQ(VXSignatureCancel(0), 0);
    EXPECT_EQ(VXDeviceClose(0), 0);
  }
}

// A sample rate the pad did not tell at open is asked for again when the
// capture starts; a pad that still does not tell it fails the start.
TEST_F(CaptureTest, ARateUnknownAtOpenIsAskedForAtStart) {
  vxsim::PadConfig cfg = Config(Faxon().model, Faxon().major, Faxon().minor);
  cfg.penTimeScale = 0;
  cfg.refuseParameters = {49};
  vxsim::Pad& sim = AddSim(cfg, 7);
  ASSERT_EQ(VXDeviceSetComPort(Faxon().ports), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  VXControlSetCallback(&PointEvents::Callback, &events_);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);

  EXPECT_EQ(VXSignatureStart(), -20) << "the pad still refuses";
  EXPECT_EQ(VXSignatureGetState(), 0);
  EXPECT_FALSE(sim.Capturing());

  sim.WithState([](vxsim::PadState& st) { st.refusedParameters.clear(); });
  ASSERT_EQ(VXSignatureStart(), 0);
  // 2 ms apart at 500 Hz: one stroke, both points with the same pressure.
  sim.Send(PenMessage({{0, 400, 400, 512}, {1, 404, 404, 512}}));
  ASSERT_TRUE(events_.WaitFor(2));
  const std::vector<Point> points = events_.Take();
  EXPECT_GT(points[0][2], 0);
  EXPECT_EQ(points[1][2], points[0][2]) << "not a new stroke (pressure 0) at every point";
  ASSERT_EQ(VXSignatureConfirm(), 2);
  int size = 0;
  EXPECT_EQ(VXSignatureGetIsoData(nullptr, &size, 0, nullptr, 0, 0), 0);
  EXPECT_GT(size, 0);
  std::lock_guard lock(Controller().LibraryLock());
  EXPECT_EQ(Controller().SignParams().SampleRate, 500.0);
}

// A retry whose new start fails ends the capture as cancelled, not stuck in
// the middle of the retry: secure mode can be changed and a start works.
TEST_F(CaptureTest, ARetryThatCannotStartAgainEndsCancelled) {
  vxsim::Pad& sim = Open(Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  sim.Send(PenMessage({{0, 400, 400, 512}, {1, 404, 404, 512}}));
  ASSERT_TRUE(events_.WaitFor(2));
  sim.WithState([](vxsim::PadState& st) { st.refusedCommands = {0x82}; });
  EXPECT_EQ(VXSignatureRetry(), -20);
  {
    std::lock_guard lock(Controller().LibraryLock());
    EXPECT_EQ(Controller().GetSignState(), vx::controller::SignState::kCancelled);
  }
  EXPECT_FALSE(sim.Capturing());
  EXPECT_EQ(VXSignatureSetSecureMode(0), 0) << "no capture running";
  sim.WithState([](vxsim::PadState& st) { st.refusedCommands.clear(); });
  EXPECT_EQ(VXSignatureStart(), 0);
  EXPECT_TRUE(sim.Capturing());
  EXPECT_EQ(VXSignatureCancel(0), 0);
}

// The application closes the pad from inside event 4 while VXSignatureStop
// takes in the samples the pad sent before it stopped. The stop completes
// first (its count covers both points); the close then finds a stopped
// signature and leaves nothing behind.
TEST_F(CaptureTest, ClosingThePadFromInsideEvent4) {
  vxsim::Pad& sim = Open(Faxon());
  struct Closer {
    std::vector<int> closed;
    static void Callback(int id, void*, int, void* context) {
      if (id == 4) static_cast<Closer*>(context)->closed.push_back(VXDeviceClose(0));
    }
  } closer;
  VXControlSetCallback(&Closer::Callback, &closer);
  ASSERT_EQ(VXSignatureStart(), 0);
  {
    // Held so that the pad event thread cannot take the samples first.
    std::lock_guard lock(Controller().LibraryLock());
    sim.Send(PenMessage({{0, 400, 400, 512}, {1, 404, 404, 512}}));
    uint32_t unread = 0, written = 0;
    for (int i = 0; i < 3000 && unread < 2; ++i) {
      ASSERT_EQ(vx::commands::APIGetReadPoints(Controller().OpenIndex(), &unread, &written, 0), 0);
      if (unread < 2) std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(unread, 2u);
    EXPECT_EQ(VXSignatureStop(), 2);
  }
  EXPECT_EQ(closer.closed, (std::vector<int>{0, -8}));
  EXPECT_FALSE(sim.Capturing());
  {
    std::lock_guard lock(Controller().LibraryLock());
    EXPECT_EQ(Controller().GetSignState(), vx::controller::SignState::kIdle);
    EXPECT_FALSE(Controller().IsOpen());
  }
  VXControlSetCallback(nullptr, nullptr);
  EXPECT_EQ(VXSignatureStop(), -5);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXSignatureStart(), 0);
  EXPECT_EQ(VXSignatureCancel(0), 0);
}

}  // namespace
}  // namespace capturetest
