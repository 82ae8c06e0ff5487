// The signature exports' checks that come before any pad is needed.
#include <gtest/gtest.h>

#include "VXPadLib.h"

namespace {

class SignatureExportTest : public ::testing::Test {
 protected:
  // VXControlExit runs after every test, so whatever library state these calls leave behind does
  // not reach the next test.
  void TearDown() override { VXControlExit(); }
};

TEST_F(SignatureExportTest, ArgumentAndStateChecks) {
  int size = 0, l = 0, t = 0, r = 0, b = 0;
  const VXWCHAR path[] = {'/', 't', 'm', 'p', '/', 'x', '.', 'p', 'n', 'g', 0};
  struct Case {
    const char* what;
    int got, want;
  };
  // Every call runs while the array is built, in listed order, before any comparison. Argument
  // faults (a null pointer -1, an unknown file type -3) are expected before the missing points
  // (-17), so file types 11 and 0 pass the type check. The pad-bound calls answer -5.
  const Case cases[] = {
      {"state without capture", VXSignatureGetState(), 0},
      {"stream, size NULL", VXSignatureSaveAsStreamEx(nullptr, nullptr, 0, 0, 0, 1, 1, 0, 0), -1},
      {"stream, file type 5", VXSignatureSaveAsStreamEx(nullptr, &size, 0, 0, 0, 5, 1, 0, 0), -3},
      {"stream, no points", VXSignatureSaveAsStreamEx(nullptr, &size, 0, 0, 0, 11, 1, 0, 0), -17},
      {"file, path NULL", VXSignatureSaveAsFileEx(nullptr, 0, 0, 0, 1, 1, 0, 0), -1},
      {"file, file type -1", VXSignatureSaveAsFileEx(path, 0, 0, 0, -1, 1, 0, 0), -3},
      {"file, no points", VXSignatureSaveAsFileEx(path, 0, 0, 0, 0, 1, 0, 0), -17},
      {"bounds, NULL", VXSignatureGetBounds(&l, &t, nullptr, &b, 0), -1},
      {"bounds, no pad", VXSignatureGetBounds(&l, &t, &r, &b, 0), -5},
      {"scale, no pad", VXSignatureScaleToDisplay(100), -5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
