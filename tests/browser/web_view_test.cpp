// The simulator's web view in a real browser (headless Chromium): the page
// shows what the library drew, and a person's strokes on it reach the
// application as the pad's own pen data would.
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "browser/page_driver.h"
#include "signature_capture/capture_fixture.h"
#include "web_view.h"

namespace browsertest {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Events 1 (hotspot touched) beside the points of event 4.
struct Events : capturetest::PointEvents {
  std::vector<int> hotspots;
  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Events*>(context);
    if (id == 1 && size >= 4) {
      std::lock_guard lock(self->mutex);
      self->hotspots.push_back(*static_cast<const int*>(data));
      self->cv.notify_all();
      return;
    }
    PointEvents::Callback(id, data, size, context);
  }
  bool WaitForHotspots(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 30s, [&] { return hotspots.size() >= n; });
  }
};

class WebViewTest : public devicetest::DeviceTest {
 protected:
  // A Trell (800 x 480 colour, 1024 pressure levels) whose web view is open
  // in the browser, and the library holding the pad open.
  void OpenAll() {
    ShowPad(Config(16, 1, 40));
    ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    VXControlSetCallback(&Events::Callback, &events_);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  }
  // The pad of `cfg` on COM7 and its web view open in the browser.
  void ShowPad(const vxsim::PadConfig& cfg) {
    sim_ = &AddSim(cfg, 7);
    vxsim::SerialServer& server = Server(0);
    view_ = std::make_unique<vxsim::WebView>(
        *sim_, vxsim::Cable{[&server] { return server.plugged(); },
                            [&server](bool plug, std::string* error) {
                              if (plug) return server.Replug(error);
                              server.Unplug();
                              return true;
                            }});
    std::string error;
    ASSERT_TRUE(view_->Start("127.0.0.1", 0, &error)) << error;
    const Json opened = page_.Call({{"cmd", "open"}, {"url", view_->url()}});
    ASSERT_FALSE(opened.contains("error")) << opened["error"].get<std::string>();
    const Json& pad = opened["pad"];
    EXPECT_EQ(pad["width"], 800);
    EXPECT_EQ(pad["height"], 480);
    EXPECT_EQ(pad["sensorX"], sim_->info().sensorResX);
    EXPECT_EQ(pad["pressureLevels"], sim_->info().pressureOut);
    EXPECT_EQ(pad["name"], "Trell 16");
  }
  void TearDown() override {
    view_.reset();  // before the pad it shows
    DeviceTest::TearDown();
  }

  // Pixels where the canvas differs from the pad's screen (-1: no canvas).
  int CanvasDifferences() {
    const std::string path = dir_ + "/canvas.rgba";
    const Json c = page_.Call({{"cmd", "canvas"}, {"path", path}});
    if (c.contains("error")) {
      ADD_FAILURE() << c["error"].get<std::string>();
      return -1;
    }
    std::ifstream f(path, std::ios::binary);
    const std::vector<uint8_t> rgba{std::istreambuf_iterator<char>(f), {}};
    const vxsim::Surface screen = sim_->Screen();
    std::vector<uint8_t> rgb;
    screen.ToRgb(rgb);
    if (c["width"] != screen.width() || c["height"] != screen.height() || rgba.size() != rgb.size() / 3 * 4) return -1;
    int wrong = 0;
    for (size_t i = 0; i < rgb.size() / 3; ++i)
      if (rgba[4 * i] != rgb[3 * i] || rgba[4 * i + 1] != rgb[3 * i + 1] || rgba[4 * i + 2] != rgb[3 * i + 2] ||
          rgba[4 * i + 3] != 0xFF)
        ++wrong;
    return wrong;
  }
  // The page catches up with the screen within a generous time.
  void ExpectCanvasShowsScreen() {
    int wrong = -1;
    for (int i = 0; i < 100 && wrong != 0; ++i) {
      if (i) std::this_thread::sleep_for(100ms);
      wrong = CanvasDifferences();
    }
    EXPECT_EQ(wrong, 0) << "pixels of the canvas that differ from the pad's screen";
  }
  int InkedPixels() {
    const vxsim::Surface s = sim_->Screen();
    int n = 0;
    for (uint32_t y = 0; y < s.height(); ++y)
      for (uint32_t x = 0; x < s.width(); ++x) n += s.Get(static_cast<int32_t>(x), static_cast<int32_t>(y)) != vxsim::kWhite565;
    return n;
  }

  Json Stroke(const std::string& type, double force, const std::vector<std::array<int, 2>>& points) {
    Json pts = Json::array();
    for (const auto& p : points) pts.push_back({p[0], p[1]});
    const Json r = page_.Call({{"cmd", "stroke"}, {"type", type}, {"force", force}, {"points", pts}, {"interval_ms", 8}});
    EXPECT_FALSE(r.contains("error")) << r.dump();
    return r.contains("stroke") ? r["stroke"] : Json::object();
  }

  void SetUp() override {
    DeviceTest::SetUp();
    SetUpPorts("vxbrowser");
  }

  PageDriver page_;
  vxsim::Pad* sim_ = nullptr;
  std::unique_ptr<vxsim::WebView> view_;
  Events events_;
};

TEST_F(WebViewTest, CanvasShowsWhatTheLibraryDrawsAsItChanges) {
  OpenAll();
  ExpectCanvasShowsScreen();
  // Drawn after the page opened: the change is pushed, not polled for.
  ASSERT_GE(VXDisplaySetFont(u"Liberation Sans", 40, 1), 0);
  ASSERT_GE(VXDisplaySetText(40, 60, 0, u"Please sign below"), 0);
  ASSERT_GT(InkedPixels(), 200) << "the text is on the pad";
  ExpectCanvasShowsScreen();
  ASSERT_GE(VXDisplaySetText(500, 400, 0, u"12.34 EUR"), 0);
  ExpectCanvasShowsScreen();
}

// Nobody drives the pad: it falls idle and shows its standby picture by
// itself, with no message to report. The view wakes for that moment.
TEST_F(WebViewTest, StandbyPictureOfAnIdlePadIsShownWhenItComes) {
  vxsim::PadConfig cfg = Config(16, 1, 40);
  cfg.idleAfterMs = 1500;
  cfg.storedStores = {2};  // the standby store holds an earlier picture
  ShowPad(cfg);
  // A host message (the page took longer to open than the pad waits): the
  // pad is driven and shows its white display memory again.
  sim_->Receive({0x00, 31});
  ASSERT_FALSE(sim_->Idle());
  EXPECT_EQ(InkedPixels(), 0);
  ExpectCanvasShowsScreen();
  for (int i = 0; i < 100 && !sim_->Idle(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(sim_->Idle());
  ASSERT_GT(InkedPixels(), 1000) << "the standby picture";
  ExpectCanvasShowsScreen();
}

// Pen, mouse and touch strokes while a signature is captured: every sample
// the pad's clock took arrives as one event 4 with the pressure the pad's
// levels give the pointer's pressure; the ink shows on the page.
TEST_F(WebViewTest, StrokesBecomeSamplesAtThePadsRateWithTheirPressure) {
  OpenAll();
  ASSERT_EQ(VXSensorSetSignRect(0, 0, 800, 480), 0);
  ASSERT_EQ(VXSignatureStart(), 0);
  ASSERT_TRUE(sim_->Capturing());
  const double period = 1000.0 / sim_->SampleRate();
  const int levels = static_cast<int>(sim_->info().pressureOut);
  struct Case {
    const char* type;
    double force;  // what the pointer reports (a mouse: none)
    double pressure;  // what the pad should make of it
  } cases[] = {{"pen", 0.7, 0.7}, {"pen", 0.2, 0.2}, {"mouse", 0.9, 0.5}, {"touch", 0.35, 0.35}};
  size_t total = 0;
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.force));
    std::this_thread::sleep_for(100ms);  // a pause of many sample periods
    std::vector<std::array<int, 2>> points;
    for (int i = 0; i < 30; ++i) points.push_back({100 + 18 * i, 80 + 90 * row + (i % 5) * 6});
    ++row;
    const uint64_t before = view_->pen().samples();
    const Json stroke = Stroke(c.type, c.force, points);
    ASSERT_TRUE(stroke.contains("t0") && stroke["tUp"].is_number()) << stroke.dump();
    EXPECT_EQ(stroke["type"], c.type);
    ASSERT_TRUE(view_->pen().WaitIdle(30000));
    const uint64_t samples = view_->pen().samples() - before;
    // One sample per tick of the pad's clock from pen-down to pen-up.
    const double ticks = (stroke["tUp"].get<double>() - stroke["t0"].get<double>()) / period;
    EXPECT_GE(static_cast<double>(samples), std::floor(ticks));
    EXPECT_LE(static_cast<double>(samples), std::ceil(ticks) + 1);
    total += samples;
    ASSERT_TRUE(events_.WaitFor(total)) << events_.Take().size() << " of " << total;
    const std::vector<capturetest::Point> points4 = events_.Take();
    ASSERT_EQ(points4.size(), total);
    const int want = static_cast<int>(std::lround(c.pressure * (levels - 1)));
    // The pad's clock ran on during the pause before the stroke (since the
    // capture started or the last stroke ended): the library starts a new
    // stroke, which it marks with pressure 0.
    const size_t first = total - samples;
    EXPECT_EQ(points4[first][2], 0) << "the pause before the stroke is in the sample counter";
    for (size_t i = first + 1; i < total; ++i) EXPECT_EQ(points4[i][2], want) << "point " << i - first;
  }
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(events_.Take().size(), total) << "no point beyond the pad's samples";
  EXPECT_GT(InkedPixels(), 100) << "the pad inks the strokes";
  ExpectCanvasShowsScreen();
  EXPECT_EQ(VXSignatureConfirm(), static_cast<int>(total));
}

// Outside a capture a touch on the page is a touch on the pad: a hotspot
// under it is reported.
TEST_F(WebViewTest, TapOnTheCanvasPressesAHotspot) {
  OpenAll();
  ASSERT_EQ(VXSensorSetSignRect(0, 0, 800, 300), 0);
  ASSERT_EQ(VXSensorAddHotSpot(600, 380, 150, 60), 0);
  ASSERT_EQ(VXSensorAddHotSpot(50, 380, 150, 60), 1);
  Stroke("touch", 0.5, {{660, 400}, {662, 402}});
  ASSERT_TRUE(events_.WaitForHotspots(1));
  Stroke("mouse", 0, {{100, 410}});
  ASSERT_TRUE(events_.WaitForHotspots(2));
  std::lock_guard lock(events_.mutex);
  EXPECT_EQ(events_.hotspots, (std::vector<int>{0, 1}));
}

TEST_F(WebViewTest, UnplugAndReplugButtonsPullAndPlugTheCable) {
  OpenAll();
  auto pageSays = [&](bool plugged) {
    for (int i = 0; i < 100; ++i) {
      const Json r = page_.Call({{"cmd", "eval"}, {"expr", "vxpadView.state && vxpadView.state.plugged"}});
      if (r.value("value", !plugged) == plugged) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  EXPECT_TRUE(pageSays(true));
  ASSERT_FALSE(page_.Call({{"cmd", "click"}, {"selector", "#unplug"}}).contains("error"));
  EXPECT_TRUE(pageSays(false));
  EXPECT_FALSE(Server(0).plugged());
  ASSERT_FALSE(page_.Call({{"cmd", "click"}, {"selector", "#replug"}}).contains("error"));
  EXPECT_TRUE(pageSays(true));
  EXPECT_TRUE(Server(0).plugged());
}

// Browsers let any site open a WebSocket to 127.0.0.1; only the view's own
// page is let in, so a foreign page cannot write on or unplug the pad.
TEST_F(WebViewTest, PagesFromOtherOriginsCannotConnect) {
  OpenAll();
  const std::string tryConnect = "new Promise((done) => { const ws = new WebSocket('ws://127.0.0.1:" +
                                 std::to_string(view_->port()) +
                                 "/ws'); ws.onopen = () => { ws.close(); done('open'); }; "
                                 "ws.onerror = () => done('refused'); })";
  EXPECT_EQ(page_.Call({{"cmd", "eval"}, {"expr", tryConnect}}).value("value", ""), "open") << "the view's own page";
  // The same page from http://localhost:port is another origin than
  // 127.0.0.1:port; it may use its own host's socket, not 127.0.0.1's.
  const std::string other = "http://localhost:" + std::to_string(view_->port()) + "/";
  ASSERT_FALSE(page_.Call({{"cmd", "goto"}, {"url", other}}).contains("error"));
  EXPECT_EQ(page_.Call({{"cmd", "eval"}, {"expr", tryConnect}}).value("value", ""), "refused");
}

}  // namespace
}  // namespace browsertest
