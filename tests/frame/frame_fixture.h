#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "VXPadLib.h"

// Each test starts without a controller, in English, and leaves none behind.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXControlExit();
    SetLanguage("en_US.UTF-8");
  }
  void TearDown() override { VXControlExit(); }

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
};
