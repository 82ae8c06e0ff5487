// The biometric exports' checks that come before any signature is needed.
#include <gtest/gtest.h>

#include "VXPadLib.h"

namespace {

class ExportChecks : public ::testing::Test {
 protected:
  // SetUp and TearDown both destroy the controller, so each test starts without one and leaves
  // none behind. The first expectations below depend on that.
  void SetUp() override { VXControlExit(); }
  void TearDown() override { VXControlExit(); }
};

TEST_F(ExportChecks, NoControllerNoPadNoSizePointer) {
  int size = 7;
  BYTE custom[4] = {1, 2, 3, 4};
  // Neither getter creates the controller.
  EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), -5);
  // With no controller, both getters fail with -5 even when caller data is passed, and they leave
  // size at 7.
  EXPECT_EQ(VXSignatureGetIsoData(nullptr, &size, 1, custom, 4, 1), -5);
  EXPECT_EQ(size, 7);

  VXWCHAR version[16];
  ASSERT_EQ(VXControlGetVersion(version), 0);  // creates the controller
  struct Case {
    const char* what;
    int got, want;
  };
  // Each call runs while the array is built, after the controller exists. A NULL size gives -1
  // even though no pad is open, so the size pointer is checked before the pad.
  const Case cases[] = {
      {"SignData, size NULL", VXSignatureGetSignData(nullptr, nullptr), -1},
      {"SignData, no pad", VXSignatureGetSignData(nullptr, &size), -5},
      {"SignData, buffer but no pad", VXSignatureGetSignData(custom, &size), -5},
      {"ISO, size NULL", VXSignatureGetIsoData(nullptr, nullptr, 0, nullptr, 0, 0), -1},
      {"ISO, no pad", VXSignatureGetIsoData(nullptr, &size, 0, nullptr, 0, 0), -5},
      {"ISO with caller data, no pad", VXSignatureGetIsoData(nullptr, &size, 1, custom, 4, 1), -5},
      {"stdcall twin", VXSignatureGetSignData_stdcall(nullptr, nullptr), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(size, 7) << "no size is reported for a failed call";
}

}  // namespace
