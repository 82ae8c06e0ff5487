// USB pads on a real kernel USB stack: the simulated pad is a gadget on the
// emulated host controller of the test machine (scripts/usb-vm), and the
// library finds it through hidraw and usbfs as it would a plugged-in pad.
// Outside such a machine (no USB device controller) every test is skipped.
#include <fcntl.h>
#include <libusb.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/enumerate.h"
#include "core/pad_list.h"
#include "content/content_fixture.h"
#include "device/device_fixture.h"
#include "link/api_log.h"
#include "platform/utf16.h"
#include "usb_gadget.h"

namespace usbtest {
namespace {

using namespace std::chrono_literals;
using devicetest::Disconnects;
using devicetest::Wide;

bool HaveDeviceController() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/sys/class/udc", ec)) {
    (void)e;
    return true;
  }
  return false;
}

// The first node under /dev whose name starts with `prefix`.
std::string FirstNode(const std::string& dir, const std::string& prefix) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
  }
  return {};
}

// The interface's current alternate setting, as sysfs shows it.
int CurrentAltSetting() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/sys/bus/usb/devices", ec)) {
    std::ifstream cls(e.path() / "bInterfaceClass");
    std::string c;
    if (!(cls >> c) || c != "ff") continue;
    std::ifstream alt(e.path() / "bAlternateSetting");
    int a = -1;
    alt >> a;
    return a;
  }
  return -1;
}

struct Kind {
  const char* name;
  bool hid, winusb;
  int model, major, minor;
  int connection;  // VXDeviceGetConnectionType: HID 0, WinUSB 1
};

class UsbTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    if (!HaveDeviceController()) GTEST_SKIP() << "no USB device controller: run through scripts/usb-vm/run-in-usb-vm";
    DeviceTest::SetUp();
  }
  void TearDown() override {
    DeviceTest::TearDown();
    gadget_.reset();
    pad_.reset();
  }

  // Plugs in a pad of `model` with the given interfaces; waits until the
  // host has set it up.
  vxsim::Pad& Plug(int model, int major, int minor, vxsim::UsbGadgetOptions o, double penScale = 1.0,
                   bool autosign = false) {
    vxsim::PadConfig cfg = Config(model, major, minor);
    cfg.penTimeScale = penScale;
    cfg.autosign = autosign;
    pad_ = std::make_unique<vxsim::Pad>(cfg);
    gadget_ = std::make_unique<vxsim::UsbGadget>(*pad_, o);
    std::string err;
    EXPECT_TRUE(gadget_->Start(&err)) << err;
    WaitForHost(o);
    return *pad_;
  }
  void Replug(const vxsim::UsbGadgetOptions& o) {
    std::string err;
    ASSERT_TRUE(gadget_->Replug(&err)) << err;
    WaitForHost(o);
  }
  static void WaitForHost(const vxsim::UsbGadgetOptions& o) {
    for (int i = 0; i < 100; ++i) {
      const bool hid = !o.hid || !FirstNode("/dev", "hidraw").empty();
      const bool usb = !o.winusb || CurrentAltSetting() >= 0;
      const bool acm = !o.acm || !FirstNode("/dev", "ttyACM").empty();
      if (hid && usb && acm) return;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the host did not set the device up";
  }

  std::unique_ptr<vxsim::Pad> pad_;
  std::unique_ptr<vxsim::UsbGadget> gadget_;
};

class DeviceFamilyOverUsb : public UsbTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(DeviceFamilyOverUsb, ListOpenUnplugReplug) {
  const Kind& k = GetParam();
  vxsim::UsbGadgetOptions o;
  o.hid = k.hid;
  o.winusb = k.winusb;
  Plug(k.model, k.major, k.minor, o);
  Disconnects seen;
  VXControlSetCallback(&Disconnects::Callback, &seen);

  // USB only is the default port list; a pad with both interfaces is listed once.
  ASSERT_EQ(VXDeviceGetCount(), 1);
  VXWCHAR serial[16];
  int type = 0;
  ASSERT_EQ(VXDeviceGetInfo(serial, &type, 0), 0);
  EXPECT_EQ(type, k.model);
  char expected[32];
  std::snprintf(expected, sizeof expected, "SIM%02d-%08u", k.model, 100000u * k.model + 1);
  EXPECT_EQ(std::u16string(serial), Wide(expected).substr(0, 15));
  EXPECT_EQ(VXDeviceGetConnectionType(0), k.connection);
  const int capabilities = VXDeviceGetCapabilities(0);
  EXPECT_GT(capabilities, 0);

  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceGetCapabilities(0), capabilities);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(pad_->ReadParamU32(32), 2u);

  // A real USB disconnect: event 0, then -22 from the pad's functions.
  gadget_->Unplug();
  ASSERT_TRUE(seen.WaitFor(1, 5000ms)) << "no event 0 after the unplug";
  EXPECT_EQ(VXDeviceSetLed(1), -22);
  EXPECT_EQ(VXDeviceClose(0), -8);
  EXPECT_EQ(VXDeviceClose(-1), 0);
  EXPECT_EQ(VXDeviceGetCount(), 0);

  Replug(o);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
  EXPECT_EQ(pad_->ReadParamU32(32), 1u) << "closing gives the pad its idle LED back";
  std::lock_guard lock(seen.mutex);
  ASSERT_EQ(seen.events.size(), 1u) << "one disconnection, reported once";
  EXPECT_EQ(seen.events[0].first, 0);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, DeviceFamilyOverUsb,
                         ::testing::Values(Kind{"Hid", true, false, 11, 2, 20, 0},
                                           Kind{"WinUsb", false, true, 15, 1, 40, 1},
                                           Kind{"BrylaOnBoth", true, true, 31, 1, 10, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Capture of the built-in signature; the points of one run.
std::vector<std::array<int, 4>> Capture(vxsim::Pad& sim) {
  struct Points {
    std::mutex mutex;
    std::vector<std::array<int, 4>> v;
    static void Callback(int id, void* data, int size, void* context) {
      if (id != 4 || size != 16) return;
      auto* self = static_cast<Points*>(context);
      const int* p = static_cast<const int*>(data);
      std::lock_guard lock(self->mutex);
      self->v.push_back({p[0], p[1], p[2], p[3]});
    }
  } points;
  VXControlSetCallback(&Points::Callback, &points);
  EXPECT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXSignatureStart(), 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(sim.WaitPenIdle(60000));
  // Let the last samples through the link.
  size_t seen = 0;
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(100ms);
    std::lock_guard lock(points.mutex);
    if (!points.v.empty() && points.v.size() == seen) break;
    seen = points.v.size();
  }
  const int confirmed = VXSignatureConfirm();
  EXPECT_EQ(VXDeviceClose(0), 0);
  VXControlSetCallback(nullptr, nullptr);
  std::lock_guard lock(points.mutex);
  EXPECT_EQ(confirmed, static_cast<int>(points.v.size()));
  return points.v;
}

TEST_F(UsbTest, BuiltInSignatureGivesTheSamePointsAsOverSerial) {
  for (bool winusb : {false, true}) {
    SCOPED_TRACE(winusb ? "WinUSB" : "HID");
    // The same pad on a serial port first.
    vxsim::PadConfig cfg = Config(31, 1, 10, 2000000);
    cfg.penTimeScale = 0.25;
    cfg.autosign = true;
    vxsim::Pad& serialPad = AddSim(cfg, 7);
    ASSERT_EQ(VXDeviceSetComPort(u"7;HighSpeed"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    const auto overSerial = Capture(serialPad);
    ASSERT_GT(overSerial.size(), 50u);

    // The serial pad goes; a fresh controller searches USB only (the default).
    VXControlExit();
    TearDownPorts();
    SetUpPorts("vxusb");
    vxsim::UsbGadgetOptions o;
    o.hid = !winusb;
    o.winusb = winusb;
    vxsim::Pad& usbPad = Plug(31, 1, 10, o, 0.25, true);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    EXPECT_EQ(VXDeviceGetConnectionType(0), winusb ? 1 : 0);
    const auto overUsb = Capture(usbPad);
    EXPECT_EQ(overUsb, overSerial);
    VXControlExit();
    gadget_.reset();
    pad_.reset();
  }
}

// The screen after a picture was drawn on a Bryla: image data goes as
// buffered blocks (63-byte slots in one transfer on WinUSB).
std::vector<uint16_t> DrawPicture(const std::string& png, vxsim::Pad& sim) {
  std::vector<uint16_t> pixels;
  EXPECT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(png).c_str()), 0);
  const vxsim::Surface screen = sim.Screen();
  for (uint32_t y = 0; y < screen.height(); ++y) {
    for (uint32_t x = 0; x < screen.width(); ++x) pixels.push_back(screen.Get(int32_t(x), int32_t(y)));
  }
  EXPECT_EQ(VXDeviceClose(0), 0);
  return pixels;
}

TEST_F(UsbTest, PicturesReachTheScreenAsOverSerial) {
  const std::string png = (std::filesystem::temp_directory_path() / "vxusb-picture.png").string();
  vx::sigdata::EncodeImageToFile(contenttest::Picture(200, 120), png.c_str(), vx::sigdata::kImagePng, 24);
  for (bool winusb : {true, false}) {
    SCOPED_TRACE(winusb ? "WinUSB" : "HID");
    vxsim::PadConfig cfg = Config(31, 1, 10, 2000000);
    vxsim::Pad& serialPad = AddSim(cfg, 7);
    ASSERT_EQ(VXDeviceSetComPort(u"7;HighSpeed"), 1);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    const auto overSerial = DrawPicture(png, serialPad);
    VXControlExit();
    TearDownPorts();
    SetUpPorts("vxusb");

    vxsim::UsbGadgetOptions o;
    o.hid = !winusb;
    o.winusb = winusb;
    vxsim::Pad& usbPad = Plug(31, 1, 10, o);
    ASSERT_EQ(VXDeviceGetCount(), 1);
    const auto overUsb = DrawPicture(png, usbPad);
    EXPECT_TRUE(overUsb == overSerial) << "the screens differ";
    size_t ink = 0;
    for (uint16_t p : overUsb) ink += p != vxsim::kWhite565;
    EXPECT_GT(ink, 1000u);
    VXControlExit();
    gadget_.reset();
    pad_.reset();
  }
  std::filesystem::remove(png);
}

// A pad that presents a serial port (CDC ACM) is a COM port to the library:
// /dev/ttyACM0 is COM65.
TEST_F(UsbTest, AcmPadIsFoundAndLostAsAComPort) {
  vxsim::UsbGadgetOptions o;
  o.acm = true;
  Plug(11, 2, 20, o);
  Disconnects seen;
  VXControlSetCallback(&Disconnects::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"65"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  EXPECT_EQ(VXDeviceGetConnectionType(0), 2);
  EXPECT_EQ(VXDeviceGetComPort(0), 65);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(pad_->ReadParamU32(32), 2u);
  gadget_->Unplug();
  ASSERT_TRUE(seen.WaitFor(1, 5000ms)) << "no event 0 after the unplug";
  EXPECT_EQ(VXDeviceSetLed(1), -22);
  EXPECT_EQ(VXDeviceClose(-1), 0);
  Replug(o);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
}

TEST_F(UsbTest, AnotherVendorIsNoPad) {
  vxsim::UsbGadgetOptions o;
  o.hid = true;
  o.vendorId = 0x1234;
  Plug(11, 2, 20, o);
  ASSERT_EQ(VXDeviceGetCount(), 0);
  // Searched again with the command layer's log open: the vendor id alone
  // turned the device away.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vxusb-log";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(vx::link::OpenApiLog(vx::platform::ToUtf16(dir.string())));
  EXPECT_EQ(VXDeviceGetCount(), 0);
  vx::link::CloseApiLog();
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path());
    log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  EXPECT_NE(log.find("OpenUSBPadComm() returns -1024 because VendorID = 0x1234"), std::string::npos) << log;
  EXPECT_EQ(log.find("invalid manufacturer"), std::string::npos);
}

TEST_F(UsbTest, HidDeviceHeldByAnotherProgramIsBusy) {
  vxsim::UsbGadgetOptions o;
  o.hid = true;
  Plug(11, 2, 20, o);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  const std::string node = FirstNode("/dev", "hidraw");
  ASSERT_FALSE(node.empty());
  {
    // Another program has the device open for itself.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(VXDeviceOpen(0, 1), -4);
    EXPECT_EQ(VXDeviceGetCount(), 0) << "a held HID device is not listed";
    ::close(fd);
  }
  ASSERT_EQ(VXDeviceGetCount(), 1);
  EXPECT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
}

TEST_F(UsbTest, WinUsbDeviceHeldByAnotherProgramReportsBusyAfterRetrying) {
  vxsim::UsbGadgetOptions o;
  o.winusb = true;
  Plug(15, 1, 40, o);
  libusb_context* ctx = nullptr;
  ASSERT_EQ(libusb_init(&ctx), 0);
  libusb_device_handle* h = libusb_open_device_with_vid_pid(ctx, 0x7A31, 15);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(libusb_claim_interface(h, 0), 0);
  // The WinUSB class leaves -4 behind; the HID class, which runs next in a
  // full search, starts afresh (a pad on both interfaces may be found there).
  ASSERT_EQ(VXDeviceGetCount(), 0);
  {
    std::lock_guard guard(vx::core::GlobalLock());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(vx::core::EnumeratePadClassUSB(0, 0), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "retried for about 250 ms first";
    EXPECT_EQ(vx::core::LastEnumError(), -4);
    EXPECT_EQ(vx::core::PadListHead(), nullptr);
  }
  libusb_release_interface(h, 0);
  libusb_close(h);
  libusb_exit(ctx);
  EXPECT_EQ(VXDeviceGetCount(), 1);
}

}  // namespace
}  // namespace usbtest
