/*
 * Tests registry values read from text in the .reg export format. FromText keeps only the section
 * whose header names the requested root and subkey, matched in full and ignoring case. The Query
 * readers return a value only when its name matches ignoring case and its type fits the reader.
 * Open reads the same text from a per-root file, in VXPAD_REGISTRY_DIR when that is set, else
 * under XDG_CONFIG_HOME for the current-user tree, with a fixed /etc path for the machine tree.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

using vx::platform::RegistryFile;
using vx::platform::RegistryKey;
using vx::platform::RegistryRoot;
using vx::platform::RegType;

// Sections are separated by blank lines and use CRLF line ends. The Sub key checks whole-path
// matching and the rootless header checks headers without a tree name. Bad has nine hex digits,
// more than a DWORD holds.
constexpr const char* kTree =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Tolvarin\\VXPad]\r\n"
    "\"Logging\"=dword:00000008\r\n"
    "\"BufferSize\"=dword:0000FFFF\r\n"
    "\"Text\"=\"a \\\"quoted\\\" C:\\\\path\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03,04\r\n"
    "\"Bad\"=dword:123456789\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Tolvarin\\VXPad\\Sub]\r\n"
    "\"Logging\"=dword:00000001\r\n"
    "\r\n"
    "[SOFTWARE\\Other]\r\n"
    "\"Value\"=dword:00000002\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvarin\\VXPad]\r\n"
    "\"Logging\"=dword:00000010\r\n";

TEST(Registry, ValuesByTypeAndName) {
  // The subkey is given in lower case while the header is mixed case, so key paths match ignoring
  // case.
  auto key = RegistryKey::FromText(kTree, RegistryRoot::CurrentUser, "software\\tolvarin\\vxpad");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->QueryDword("LOGGING"), 8u);
  EXPECT_EQ(key->QueryDword("BufferSize"), 0xFFFFu);
  // A value of another type counts as missing for a DWORD reader, and the reverse.
  EXPECT_FALSE(key->QueryDword("Text"));
  EXPECT_FALSE(key->QueryDword("Blob"));
  EXPECT_FALSE(key->QueryDword("Bad"));
  EXPECT_FALSE(key->QueryString("Logging"));
  EXPECT_EQ(key->QueryString("text"), "a \"quoted\" C:\\path");
  EXPECT_FALSE(key->QueryDword("Absent"));
  // The first section lists five entries but only four are kept: Logging, BufferSize, Text and
  // Blob. The out-of-range Bad dword is dropped rather than stored as another type.
  ASSERT_EQ(key->Values().size(), 4u);
  EXPECT_EQ(key->Values()[3].type, RegType::Other);  // Blob, joined across its continuation line
  // The stored text loses the backslash, the line break and the leading spaces of the continuation
  // line.
  EXPECT_EQ(key->Values()[3].text, "hex:01,02,03,04");
}

TEST(Registry, KeysMatchWholePathAndTree) {
  struct Case {
    RegistryRoot root;
    const char* subkey;
    bool exists;
    uint32_t logging;
  } cases[] = {
      {RegistryRoot::CurrentUser, "SOFTWARE\\Tolvarin\\VXPad\\Sub", true, 1},
      {RegistryRoot::CurrentUser, "SOFTWARE\\Tolvarin", false, 0},       // no prefix matching
      {RegistryRoot::CurrentUser, "SOFTWARE\\Other", true, 0},           // header without root
      {RegistryRoot::LocalMachine, "SOFTWARE\\Tolvarin\\VXPad", true, 16},  // the other tree's key
  };
  for (const Case& c : cases) {
    auto key = RegistryKey::FromText(kTree, c.root, c.subkey);
    EXPECT_EQ(static_cast<bool>(key), c.exists) << c.subkey;
    // A logging value of 0 in a case means only existence is checked, because the value query is
    // skipped.
    if (key && c.logging) {
      EXPECT_EQ(key->QueryDword("Logging"), c.logging) << c.subkey;
    }
  }
}

TEST(Registry, TreesLiveInTheRelocatableDirectory) {
  const auto dir = std::filesystem::temp_directory_path() / "vx_registry_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "hklm.reg") << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Tolvarin\\VXPad]\n"
                                     "\"ForceVC\"=dword:00000001\n";
  // Open reads the file that RegistryFile names, so writing hklm.reg and deleting hkcu.reg gives
  // one present tree and one absent tree.
  std::filesystem::remove(dir / "hkcu.reg");
  ::setenv("VXPAD_REGISTRY_DIR", dir.c_str(), 1);
  EXPECT_EQ(RegistryFile(RegistryRoot::CurrentUser), dir / "hkcu.reg");
  EXPECT_EQ(RegistryFile(RegistryRoot::LocalMachine), dir / "hklm.reg");
  auto key = RegistryKey::Open(RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Tolvarin\\VXPad");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->QueryDword("ForceVC"), 1u);
  // With hkcu.reg absent, Open yields no key.
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::CurrentUser, "SOFTWARE\\Tolvarin\\VXPad"));

  ::unsetenv("VXPAD_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  // Without VXPAD_REGISTRY_DIR, the current-user file moves to a vxpad folder under
  // XDG_CONFIG_HOME, while the machine file stays at a fixed path.
  EXPECT_EQ(RegistryFile(RegistryRoot::CurrentUser), std::filesystem::path("/xdg/vxpad/hkcu.reg"));
  EXPECT_EQ(RegistryFile(RegistryRoot::LocalMachine), std::filesystem::path("/etc/vxpad/hklm.reg"));
  ::unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(dir);
}

}  // namespace
