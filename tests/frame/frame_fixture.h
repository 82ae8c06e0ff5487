#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "VXPadLib.h"
#include "log_util.h"

// Each test starts without a controller, in English, with a profile folder,
// registry and configuration folder of its own, and leaves no controller
// behind.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : home_("frame_home") {}

  void SetUp() override {
    VXControlExit();
    SetLanguage("en_US.UTF-8");
    setenv("USERPROFILE", Home().c_str(), 1);
    setenv("VXPAD_REGISTRY_DIR", (home_.path() / "registry").c_str(), 1);
    setenv("COMMONPROGRAMFILES", (home_.path() / "common").c_str(), 1);
    unsetenv("COMMONPROGRAMFILES(x86)");
  }
  void TearDown() override { VXControlExit(); }

  std::string Home() const { return home_.path().string(); }

  // The current user's registry tree, in .reg text.
  void WriteRegistry(const std::string& values, const char* key = "HKEY_CURRENT_USER\\SOFTWARE\\Tolvarin\\VXPad",
                     const char* file = "hkcu.reg") {
    std::filesystem::create_directories(home_.path() / "registry");
    std::ofstream(home_.path() / "registry" / file) << "Windows Registry Editor Version 5.00\n\n[" << key << "]\n"
                                                   << values;
  }
  // VXPad.ini in the configuration folder.
  void WriteIni(const std::string& text) {
    const auto dir = home_.path() / "common" / "Tolvarin" / "config";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VXPad.ini") << text;
  }

  static void SetLanguage(const char* lang) {
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
  }

  // The two-call form: size, then text. Fails the test if either call fails.
  static std::u16string ErrorString(int code) {
    int size = 0;
    EXPECT_EQ(VXControlGetErrorString(nullptr, &size, code), 0);
    std::u16string text(static_cast<size_t>(size) / 2, u'?');
    EXPECT_EQ(VXControlGetErrorString(text.data(), &size, code), 0);
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }

  logtest::TempDir home_;
};
