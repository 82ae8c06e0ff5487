// The Device family against a simulated pad of each family.
#include <array>

#include "crypto_state.h"
#include "device_fixture.h"

namespace devicetest {
namespace {

using namespace std::chrono_literals;

struct Family {
  const char* name;
  int model, major, minor;
  uint32_t baud;
  const char16_t* ports;  // port list naming COM7
  int capabilities;
  const char* predicate;  // the one model predicate that holds
};

class FamilyTest : public DeviceTest, public ::testing::WithParamInterface<Family> {};

bool Predicate(vx::controller::CVXPadLib& pad, const std::string& name) {
  if (name == "Varen") return pad.IsPadVaren();
  if (name == "Quil") return pad.IsPadQuil();
  if (name == "Morva1") return pad.IsPadMorva1();
  if (name == "Morva2") return pad.IsPadMorva2();
  if (name == "Trell") return pad.IsPadTrell();
  if (name == "Faxon") return pad.IsPadFaxon();
  if (name == "Bryla") return pad.IsPadBryla();
  return false;
}

TEST_P(FamilyTest, ListIdentifyOpenClose) {
  const Family& f = GetParam();
  vxsim::Pad& sim = AddSim(Config(f.model, f.major, f.minor, f.baud), 7);

  EXPECT_EQ(VXDeviceSetComPort(f.ports), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);

  VXWCHAR serial[16];
  int type = 0;
  ASSERT_EQ(VXDeviceGetInfo(serial, &type, 0), 0);
  EXPECT_EQ(type, f.model);
  char expectedSerial[32];
  std::snprintf(expectedSerial, sizeof expectedSerial, "SIM%02d-%08u", f.model, 100000u * f.model + 1);
  EXPECT_EQ(std::u16string(serial), Wide(expectedSerial).substr(0, 15));

  VXWCHAR version[16];
  ASSERT_EQ(VXDeviceGetVersion(version, 0), 0);
  EXPECT_EQ(std::u16string(version), Wide(std::to_string(f.major) + "." + std::to_string(f.minor)));
  EXPECT_EQ(VXDeviceGetCapabilities(0), f.capabilities);
  EXPECT_EQ(VXDeviceGetConnectionType(0), 2);
  EXPECT_EQ(VXDeviceGetComPort(0), 7);
  VXWCHAR address[32];
  ASSERT_EQ(VXDeviceGetIPAddress(address, 0), 0);
  EXPECT_EQ(std::u16string(address), u"");
  EXPECT_EQ(VXDeviceGetIPAddress(nullptr, 0), -1);
  EXPECT_EQ(VXDeviceGetInfo(serial, &type, 1), -8);
  EXPECT_EQ(VXDeviceGetVersion(version, -1), -8);

  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceGetCapabilities(0), f.capabilities);
  {
    std::lock_guard lock(Controller().LibraryLock());
    for (const char* name : {"Varen", "Quil", "Morva1", "Morva2", "Trell", "Faxon", "Bryla"})
      EXPECT_EQ(Predicate(Controller(), name), std::string(name) == f.predicate) << name;
    EXPECT_EQ(Controller().Capabilities(), f.capabilities);
  }
  // One pad at a time; no new search and no port change while it is open.
  EXPECT_EQ(VXDeviceOpen(0, 1), -6);
  EXPECT_EQ(VXDeviceSetComPort(u"8"), -6);
  EXPECT_EQ(VXDeviceGetCount(), 1);

  EXPECT_EQ(VXDeviceSetLed(2), 0);
  EXPECT_EQ(sim.ReadParamU32(32), 2u);
  EXPECT_EQ(VXDeviceClose(5), -8);
  EXPECT_EQ(VXDeviceClose(0), 0);
  // Closing gives the pad its idle LED back.
  EXPECT_EQ(sim.ReadParamU32(32), 1u);
  EXPECT_EQ(VXDeviceClose(-1), 0);
  EXPECT_EQ(VXDeviceSetLed(2), -5);
  // Closed: a new search may run again.
  EXPECT_EQ(VXDeviceGetCount(), 1);
  EXPECT_EQ(VXDeviceOpen(0, 2), 0);
  EXPECT_EQ(VXDeviceClose(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Families, FamilyTest,
    ::testing::Values(Family{"Varen", 2, 2, 20, 115200, u"7", 0x80022, "Varen"},
                      Family{"Quil", 6, 2, 20, 115200, u"7;LowSpeed", 0xE0022, "Quil"},
                      Family{"Morva1", 12, 1, 40, 115200, u"7", 0x80007, "Morva1"},
                      Family{"Morva2", 12, 2, 20, 115200, u"7", 0xE0027, "Morva2"},
                      Family{"Trell", 16, 1, 40, 115200, u"7", 0xE0027, "Trell"},
                      Family{"Faxon", 22, 1, 40, 115200, u"7", 0xF0037, "Faxon"},
                      Family{"Bryla", 32, 1, 10, 2000000, u"7;HighSpeed", 0xB002F, "Bryla"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceTest, WithoutPadsAndWithoutOpenPad) {
  // Requiring functions create no controller.
  EXPECT_EQ(VXDeviceClose(0), -5);
  EXPECT_EQ(vx::api::CurrentController(), nullptr);
  EXPECT_EQ(VXDeviceSetComPort(u"7"), 1);
  EXPECT_EQ(VXDeviceGetCount(), 0);
  EXPECT_EQ(VXDeviceGetCapabilities(0), -8);
  EXPECT_EQ(VXDeviceOpen(0, 1), -8);
  EXPECT_EQ(VXDeviceClose(-1), 0);
  EXPECT_EQ(VXDeviceClose(5), -8);
  EXPECT_EQ(VXDeviceSetLed(1), -5);
  EXPECT_EQ(VXDeviceStartService(1), -5);
  EXPECT_EQ(VXDeviceDisableFeature(u"x"), -5);
  EXPECT_EQ(VXDeviceSetComPort(u"IP=10.1.1.1"), -3);
  {
    std::lock_guard lock(Controller().LibraryLock());
    EXPECT_FALSE(Controller().IsPadVaren());
    EXPECT_EQ(Controller().LastResult(), -105);
  }
  // BOOL: only 1 is true.
  EXPECT_EQ(VXDeviceGetLedDefaultFlag(), 1);
  VXDeviceSetLedDefaultFlag(2);
  EXPECT_EQ(VXDeviceGetLedDefaultFlag(), 0);
  VXDeviceSetLedDefaultFlag(1);
  EXPECT_EQ(VXDeviceGetLedDefaultFlag(), 1);
}

TEST_F(DeviceTest, OptionsOfTheOpenPad) {
  vxsim::Pad& sim = AddSim(Config(22, 1, 40), 7);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  // The NFC reader is reached with no pad open.
  EXPECT_EQ(VXDeviceGetNFCMode(0), 0);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceSetNFCMode(2, 0), 0);
  EXPECT_EQ(sim.ReadParamU32(107), 2u);
  EXPECT_EQ(VXDeviceGetNFCMode(0), 1);
  EXPECT_EQ(VXDeviceSetNFCMode(4, 0), -3);
  EXPECT_EQ(VXDeviceSetNFCMode(0, 3), -8);

  EXPECT_EQ(VXDeviceStartService(2), -3);
  // The pad's colours: outside its LED mask is refused.
  EXPECT_EQ(VXDeviceSetLed(0x80), -9);
  EXPECT_EQ(VXDeviceSetLed(4), 0);

  // Feature texts: the query returns the mask as it is; a bit that is
  // already clear changes nothing; anything else is refused.
  const int mask = 0x54008;
  EXPECT_EQ(VXDeviceDisableFeature(u"VXPAD-FEATURE-QUERY-4V3H2LG105VI"), mask);
  EXPECT_EQ(VXDeviceDisableFeature(u"VXPAD-FEATURE-QUERY-4V3H2LG105VIanything after the query"), mask);
  EXPECT_EQ(VXDeviceDisableFeature(u"VXPAD-FEATURE-OFF-BIT0-RKCYVDKD0VXPAD-FEATURE-OFF-BIT1-6H18V4D5W"), mask);
  EXPECT_EQ(VXDeviceDisableFeature(u"VXPAD-FEATURE-OFF-BIT0-RKCYVDKD0VXPAD-FEATURE-QUERY-4V3H2LG105VI"), -3);
  EXPECT_EQ(VXDeviceDisableFeature(u"VXPAD-FEATURE-OFF-BIT0-RKCYVDKD"), -3);
  EXPECT_EQ(VXDeviceDisableFeature(nullptr), -1);

  // A pad without the RSA engine has no device password.
  EXPECT_EQ(VXDeviceSetPassword(u"VXPAD-DEVICE-PASSWORD-T7EKYGRAND", u"", u"00112233"), -25);
  EXPECT_EQ(VXDeviceClose(0), 0);
}

// The device and the secure-mode password of an RSA pad: the pad keeps the
// new one only when the old one is right, refuses a wrong one (-36) and
// keeps the two apart. Unset, a password is all 0xFF (an empty text).
TEST_F(DeviceTest, DevicePasswordsChangeOnlyWithTheOldOne) {
  vxsim::PadConfig cfg = Config(22, 1, 40);
  cfg.rsa = true;
  vxsim::Pad& sim = AddSim(cfg, 7);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  using Block = std::array<uint8_t, 16>;
  auto block = [](std::initializer_list<uint8_t> bytes) {
    Block b;
    b.fill(0xFF);
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
  };
  auto held = [&](bool secure) {
    Block b{};
    sim.WithState([&](vxsim::PadState& st) { b = secure ? st.crypto->securePassword : st.crypto->devicePassword; });
    return b;
  };
  const struct {
    const char16_t* code;
    bool secure;
  } kinds[] = {{u"VXPAD-DEVICE-PASSWORD-T7EKYGRAND", false}, {u"VXPAD-SECURE-PASSWORD-JOD6RN7514", true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.secure ? "secure mode" : "device");
    EXPECT_EQ(VXDeviceSetPassword(k.code, u"", u"00112233"), 0);
    EXPECT_EQ(held(k.secure), block({0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(VXDeviceSetPassword(k.code, u"0011", u"44"), -36) << "wrong old password";
    EXPECT_EQ(held(k.secure), block({0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(VXDeviceSetPassword(k.code, u"00112233", u"a1B2"), 0);
    EXPECT_EQ(held(k.secure), block({0xA1, 0xB2}));
  }
  EXPECT_EQ(held(false), held(true));
  EXPECT_EQ(VXDeviceSetPassword(u"VXPAD-DEVICE-PASSWORD-T7EKYGRAND", u"a1b2", u""), 0);
  EXPECT_EQ(held(false), block({})) << "back to unset";
  EXPECT_EQ(held(true), block({0xA1, 0xB2}));
  EXPECT_EQ(VXDeviceClose(0), 0);
}

TEST_F(DeviceTest, NfcNeedsTheReaderOnTheOpenPad) {
  AddSim(Config(12, 2, 20), 7);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_EQ(VXDeviceGetNFCMode(0), -25);
  EXPECT_EQ(VXDeviceSetNFCMode(1, 0), -25);
  EXPECT_EQ(VXDeviceClose(0), 0);
}

}  // namespace
}  // namespace devicetest
