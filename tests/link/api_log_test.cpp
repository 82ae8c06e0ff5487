/*
 * Tests the API log file. OpenApiLog takes a UTF-16 directory and writes to a daily file named by
 * ApiLogFileName. Each line starts with a time in milliseconds and a thread id; the file opens
 * with an Init line and closes with Exit and a dashed rule. The fixture makes a per-process
 * directory under the temp path and, after each test, closes the log before removing that
 * directory. The tests cover the exact line layout, lines dropped while suspended or closed, held
 * files pushing the log to the next retry name, and a missing directory leaving logging off.
 */
#include "link/api_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/exclusive_file.h"
#include "platform/local_time.h"
#include "platform/utf16.h"

namespace vx::link {
namespace {

namespace fs = std::filesystem;

class ApiLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs from sharing a directory.
    dir_ = fs::temp_directory_path() / ("vxlog-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    CloseApiLog();
    fs::remove_all(dir_);
  }
  std::string Today(int retry) const {
    // The name comes from today's date, so it matches the opened file unless the day changes
    // during the test.
    const platform::LocalTime t = platform::Now();
    return ApiLogFileName(dir_.string(), t.year, t.month, t.day, retry);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(ApiLogTest, WritesHeaderValueLinesAndExitInTheFixedLayout) {
  ASSERT_TRUE(OpenApiLog(platform::ToUtf16(dir_.string())));
  EXPECT_EQ(ApiLogDirectory(), platform::ToUtf16(dir_.string()));
  ApiLog("TolvarinAPIComm: PadCommPutBefehl() returns", -1);
  ApiLogHex("TolvarinAPIComm: msg =", 0x9a);
  ApiLog("TolvarinAPIPad: port", u"COM7");
  SuspendApiLog(true);
  ApiLogText("not written");
  SuspendApiLog(false);
  CloseApiLog();
  EXPECT_FALSE(ApiLogIsOpen());
  ApiLogText("not written either");

  const std::string text = Read(Today(0));
  // Thread ids must be eight hex digits whose first six are zero.
  const std::string prefix = R"(\d\d:\d\d:\d\d:\d\d\d - Thread 0x000000[0-9A-F]{2} - )";
  const std::regex expected("^" + prefix + "Init - Version 8\\.0\\.41\\.2 - RELEASE-CODE - x86\n" + prefix +
                            "TolvarinAPIComm: PadCommPutBefehl\\(\\) returns -1\n" + prefix +
                            "TolvarinAPIComm: msg = 0x9a\n" + prefix + "TolvarinAPIPad: port COM7\n" + prefix +
                            "Exit\n----------------------------\n$");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(ApiLogTest, FileHeldByAnotherWriterMovesToDollarNames) {
  int err = 0;
  // With retries 0 and 1 held open and writers denied, the log has to fall through to retry 2.
  auto held0 = platform::OpenAppendDenyWriters(Today(0), &err);
  auto held1 = platform::OpenAppendDenyWriters(Today(1), &err);
  ASSERT_TRUE(held0 && held1);
  ASSERT_TRUE(OpenApiLog(platform::ToUtf16(dir_.string())));
  CloseApiLog();
  EXPECT_NE(Read(Today(2)).find("Init - Version"), std::string::npos);
  const std::string base = fs::path(Today(0)).filename().string();  // VXPad-YYYYMMDD.log
  // Retry 2 keeps the first 14 characters of the base name and ends in $2.log.
  EXPECT_EQ(fs::path(Today(2)).filename().string(), base.substr(0, 14) + "$2.log");
}

TEST_F(ApiLogTest, UnwritableDirectoryLeavesLoggingOff) {
  EXPECT_FALSE(OpenApiLog(platform::ToUtf16((dir_ / "missing").string())));
  EXPECT_FALSE(ApiLogIsOpen());
}

}  // namespace
}  // namespace vx::link
