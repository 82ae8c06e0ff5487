/*
 * Checks that OpenAppendDenyWriters admits one writer at a time: a second open of the same path
 * fails and sets err to EACCES, and resetting the first handle lets a later open succeed.
 */
#include "platform/exclusive_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

TEST(ExclusiveFile, SecondWriterIsDeniedUntilTheFirstCloses) {
  const auto path = (std::filesystem::temp_directory_path() / "vx_excl_test.log").string();
  std::filesystem::remove(path);
  int err = 0;
  auto first = vx::platform::OpenAppendDenyWriters(path, &err);
  ASSERT_TRUE(first) << err;
  auto second = vx::platform::OpenAppendDenyWriters(path, &err);
  EXPECT_FALSE(second);
  EXPECT_EQ(err, EACCES);
  first.reset();
  auto third = vx::platform::OpenAppendDenyWriters(path, &err);
  EXPECT_TRUE(third);
  std::filesystem::remove(path);
}
