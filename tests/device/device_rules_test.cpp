// The rules of the Device family that need no pad: port lists, the
// capability word, feature texts and password codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/device/capabilities.h"
#include "controller/device/feature_codes.h"
#include "controller/device/port_list.h"

namespace vx::controller {
namespace {

using Names = std::vector<std::u16string>;

struct PortCase {
  const char16_t* text;
  bool forceVC;
  int status;
  int usb;
  std::optional<Names> com;
  Names ip;
  uint32_t baud;
};

TEST(PortList, Table) {
  const PortCase cases[] = {
      // Default: USB only.
      {nullptr, false, 0, 1, std::nullopt, {}, 0},
      {u"", false, 0, 1, std::nullopt, {}, 0},
      // HID, COM 1 and one IP entry: the virtual-channel name of port 1 comes
      // first.
      {u"HID;1;IP=10.0.0.5:1002", false, 3, 1, Names{u"VXCPAD1", u"COM1"}, {u"IP=10.0.0.5:1002"}, 0},
      // All ports at high speed.
      {u"all;HighSpeed", false, 256, 0, Names{}, {}, 2000000},
      {u"ALL;5;bryla", false, 256, 0, Names{}, {}, 2000000},
      // Duplicates are ignored.
      {u"3;3", false, 1, 0, Names{u"COM3"}, {}, 0},
      {u"IP=pad:1;IP=pad:1;hid", false, 2, 1, Names{}, {u"IP=pad:1"}, 0},
      // Only the first of ports 1 and 2 gets the virtual-channel name.
      {u"4;2;1;LowSpeed", false, 3, 0, Names{u"COM4", u"VXCPAD2", u"COM2", u"COM1"}, {}, 115200},
      // ForceVC: both virtual-channel names lead.
      {u"7;1", true, 2, 0, Names{u"VXCPAD1", u"VXCPAD2", u"COM7", u"COM1"}, {}, 0},
      // An IP token without a colon, with two colons, with nothing after the
      // colon, or too long for its field is no entry; alone, no port is left.
      {u"IP=10.0.0.5", false, -103, 0, std::nullopt, {}, 0},
      {u"IP=a:1:2;IP=b:;IP=host-with-a-long-name.example:1002", false, -103, 0, std::nullopt, {}, 0},
      {u"IP=x:1;IP=y", false, 1, 0, Names{}, {u"IP=x:1"}, 0},
      // Empty tokens are skipped; speed words alone name no port.
      {u";;HighSpeed;", false, -103, 0, std::nullopt, {}, 2000000},
  };
  for (const PortCase& c : cases) {
    const std::string label = c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "NULL";
    SCOPED_TRACE(label);
    const ParsedPortList parsed = ParsePortList(c.text, c.forceVC);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.settings.usb, c.usb);
    EXPECT_EQ(parsed.settings.baud, c.baud);
    if (c.status > 0) {
      ASSERT_TRUE(parsed.settings.com.has_value());
      EXPECT_EQ(*parsed.settings.com, *c.com);
      ASSERT_TRUE(parsed.settings.ip.has_value());
      EXPECT_EQ(*parsed.settings.ip, c.ip);
      // The arrays handed to the search end with a null entry.
      const auto com = PortArray(parsed.settings.com);
      ASSERT_EQ(com.size(), c.com->size() + 1);
      EXPECT_EQ(com.back(), nullptr);
    } else {
      EXPECT_FALSE(parsed.settings.com.has_value());
      EXPECT_FALSE(parsed.settings.ip.has_value());
      EXPECT_TRUE(PortArray(parsed.settings.com).empty());
    }
  }
}

struct CapCase {
  const char* name;
  uint32_t model, major, minor, mfg;
  int keypadCapacity;
  int expected;
};

TEST(Capabilities, Table) {
  const CapCase cases[] = {
      // The simulated families.
      {"Varen 2.20", 2, 2, 20, 0x8, -1, 0x80022},
      {"Varen 1.16", 1, 1, 16, 0x8, -1, 0x80002},
      {"Quil", 6, 2, 20, 0x40008, 32, 0xE0022},
      {"Morva1", 12, 1, 40, 0x8, -1, 0x80007},
      {"Morva2", 12, 2, 20, 0x44008, 32, 0xE0027},
      {"Morva2 small keypad", 12, 2, 10, 0x44008, 8, 0xA0027},
      {"Trell", 16, 1, 40, 0x44008, 32, 0xE0027},
      {"Faxon", 22, 1, 40, 0x54008, 32, 0xF0037},
      {"Bryla", 32, 1, 10, 0x54008, 8, 0xB002F},
      // RSA pads and old firmware.
      {"Varen RSA 1.17", 1, 1, 17, 0x118, -1, 0x811C2},
      {"Bryla RSA 1.5", 31, 1, 5, 0x90, -1, 0x80967},
      {"Faxon RSA 1.30", 21, 1, 30, 0x22010, -1, 0x8E1E7},
      {"keypad query failed", 15, 1, 40, 0x40000, -1, 0xA0027},
      // No service mode: only the model's own bits.
      {"Morva without service", 11, 1, 20, 0x80000, -1, 0x4},
      {"unknown model", 40, 1, 0, 0x10010, -1, 0x961C0},
  };
  for (const CapCase& c : cases) {
    PadInfo info{};
    info.modelnumber = c.model;
    info.fwmajor = c.major;
    info.fwminor = c.minor;
    info.capabilities = c.mfg;
    EXPECT_EQ(ComputeCapabilities(info, c.keypadCapacity), c.expected) << c.name;
  }
}

TEST(Capabilities, FollowTheFeatureMask) {
  // With the RSA bit the sub-features follow their own bits; without it
  // all of them go.
  EXPECT_EQ(CapabilitiesForFeatureMask(0x8E1E7, 0x10), 0x861E7);
  EXPECT_EQ(CapabilitiesForFeatureMask(0x8FFE7, 0x2090), 0x8E9E7);
  EXPECT_EQ(CapabilitiesForFeatureMask(0x8E1E7, 0x0), 0x86187);
}

// The texts integrators are given (docs/device-features.md).
TEST(FeatureCodes, KnownTextsAndOnlyThose) {
  const struct {
    const char16_t* text;
    FeatureMatch::Kind kind;
    int bit;
  } features[] = {
      {u"VXPAD-FEATURE-OFF-BIT0-RKCYVDKD0", FeatureMatch::kClearBit, 0},
      {u"VXPAD-FEATURE-OFF-BIT1-6H18V4D5W", FeatureMatch::kClearBit, 1},
      {u"VXPAD-FEATURE-OFF-BIT2-2YCVKPAMC", FeatureMatch::kClearBit, 2},
      {u"VXPAD-FEATURE-OFF-BIT4-YICU4H6NG", FeatureMatch::kClearBit, 4},
      {u"VXPAD-FEATURE-OFF-BIT5-IA4VAU3HH", FeatureMatch::kClearBit, 5},
      {u"VXPAD-FEATURE-OFF-BIT6-7YSWVDMO0", FeatureMatch::kClearBit, 6},
      {u"VXPAD-FEATURE-OFF-BIT7-ISPDHXX6F", FeatureMatch::kClearBit, 7},
      {u"VXPAD-FEATURE-OFF-BIT8-ACMQY1R7T", FeatureMatch::kClearBit, 8},
      {u"VXPAD-FEATURE-OFF-BIT9-BU34SE55W", FeatureMatch::kClearBit, 9},
      {u"VXPAD-FEATURE-QUERY-4V3H2LG105VI", FeatureMatch::kQuery, -1},
      // One character off, or a different case, is nothing.
      {u"VXPAD-FEATURE-OFF-BIT0-RKCYVDKD1", FeatureMatch::kNone, -1},
      {u"vxpad-feature-query-4v3h2lg105vi", FeatureMatch::kNone, -1},
      {u"", FeatureMatch::kNone, -1},
  };
  for (const auto& f : features) {
    const FeatureMatch m = MatchFeature(f.text);
    EXPECT_EQ(m.kind, f.kind);
    EXPECT_EQ(m.bit, f.bit);
  }
  EXPECT_EQ(MatchPasswordCode(u"VXPAD-DEVICE-PASSWORD-T7EKYGRAND"), PasswordKind::kDevice);
  EXPECT_EQ(MatchPasswordCode(u"VXPAD-SECURE-PASSWORD-JOD6RN7514"), PasswordKind::kSecureMode);
  EXPECT_EQ(MatchPasswordCode(u"VXPAD-SECURE-PASSWORD-JOD6RN751"), PasswordKind::kNone);
  EXPECT_EQ(MatchPasswordCode(u"VXPAD-FEATURE-QUERY-4V3H2LG105VI"), PasswordKind::kNone);
}

}  // namespace
}  // namespace vx::controller
