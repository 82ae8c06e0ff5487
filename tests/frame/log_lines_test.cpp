/*
 * Tests the controller's log writer and its file names. LogBegin, LogValue, LogText and LogReturn
 * write lines indented by call depth into the file opened with Log().Open. The result is compared
 * with a golden file after the times are masked. LogReturn hands back the caller's status and
 * records the raw value in LastResult. While no file is open, nothing is written and the depth
 * stays 0. Other tests cover daily file names, their "$n" alternates for held files, the header
 * lines, and how OS and processor details are read.
 */
#include <cstdio>

#include "controller/cvxpad_lib.h"
#include "controller/log/log_header.h"
#include "log_util.h"
#include "platform/exclusive_file.h"
#include "platform/local_time.h"

namespace vx::controller {
namespace {

using logtest::TempDir;

TEST(ControllerLogLines, NestingValuesAndClosingLineMatchTheGoldenFile) {
  TempDir dir("log_lines");
  CVXPadLib pad;
  // Open returns false when the folder cannot be used, as the held-files test shows.
  ASSERT_TRUE(pad.Log().Open(dir.path().string(), "VXPadLib"));

  pad.LogBegin("CVXPad::DeviceOpen()");
  pad.LogBegin("CVXPad::DeviceGetInfo()", "begins; nIndex =", 2);
  pad.LogValue("CVXPad::DeviceGetInfo()", "szSerial =", u"A1-\u00e9");
  pad.LogReturn(180, "CVXPad::DisplaySetRotation()", "New value:", 0);
  pad.LogText("CVXPad::NameLongerThanTheFortyFiveColumnsOfTheLog()", "begins");
  // -105 comes back to the caller as -5, while LastResult keeps -105. The values -201 and -3 pass
  // through unchanged.
  EXPECT_EQ(pad.LogReturn(-105, "CVXPad::DeviceGetInfo()"), -5);
  EXPECT_EQ(pad.LastResult(), -105);
  EXPECT_EQ(pad.LogReturn(-201, "CVXPad::DeviceOpen()"), -201);
  EXPECT_EQ(pad.LogReturn(-3, "CVXPad::DeviceOpen()", "unbalanced returns stay at depth 0"), -3);
  {
    // What LogScope writes when the block ends without a LogReturn is fixed by the golden file.
    LogScope scope(pad, "CVXPad::ControlGetVersion()");
    pad.LogBegin("CVXPad::Left()");  // no return: the scope is left without one
  }
  const std::string path = pad.Log().Path();
  pad.Log().Close();
  EXPECT_FALSE(pad.Log().IsOn());

  const std::string text = logtest::ReadFile(path);
  EXPECT_EQ(logtest::MaskTimes(text), logtest::ReadFile(logtest::Golden("log_lines.golden")));

  // The thread field holds the low eight bits of the thread id.
  char thread[32];
  // The time prefix "hh:mm:ss:mmm" is 12 characters long. The field " - Thread 0x000000XX - " is
  // 10+8+2+3 = 23 characters, with XX being the id's low byte in hex.
  std::snprintf(thread, sizeof thread, " - Thread 0x000000%02X - ", platform::CurrentThreadId() & 0xFF);
  EXPECT_EQ(text.substr(12, 23), thread);
}

TEST(ControllerLogLines, NothingIsWrittenAndTheDepthStaysWhileTheLogIsOff) {
  CVXPadLib pad;
  pad.LogBegin("CVXPad::A()");
  EXPECT_EQ(pad.Log().Depth(), 0);
  EXPECT_EQ(pad.LogReturn(-105, "CVXPad::A()"), -5);
  EXPECT_EQ(pad.LastResult(), -105);  // recorded even without a file
  EXPECT_EQ(pad.LogReturn(4, "CVXPad::A()"), 4);
  // A non-negative return resets LastResult to 0.
  EXPECT_EQ(pad.LastResult(), 0);
}

TEST(ControllerLogFile, NameAndAlternateNames) {
  const platform::LocalTime day{2026, 3, 7, 0, 0, 0, 0};
  // The name is the folder, the base name, a dash, the date as YYYYMMDD, and ".log".
  EXPECT_EQ(ControllerLogFileName("/var/log", "VXPadLib", day), "/var/log/VXPadLib-20260307.log");
  struct Case {
    const char* name;
    int attempt;
    const char* next;
  };
  // An existing "$n" before the extension is replaced, not added to. A '$' or '.' in the folder
  // part is left alone, and a name without an extension gets "$n.log".
  const Case cases[] = {
      {"/d/VXPadLib-20260307.log", 1, "/d/VXPadLib-20260307$1.log"},
      {"/d/VXPadLib-20260307$1.log", 2, "/d/VXPadLib-20260307$2.log"},
      {"/d/VXPadLib-20260307$9.log", 10, "/d/VXPadLib-20260307$10.log"},
      {"/a$b.c/VXPadLib-20260307.log", 1, "/a$b.c/VXPadLib-20260307$1.log"},  // folder untouched
      {"/a.b/noext", 1, "/a.b/noext$1.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(AlternateLogFileName(c.name, c.attempt), c.next) << c.name;
}

TEST(ControllerLogFile, HeldFilesMoveTheLogToDollarNames) {
  TempDir dir("log_held");
  const std::string base = ControllerLogFileName(dir.path().string(), "VXPadLib", platform::Now());
  int err = 0;
  auto other = platform::OpenAppendDenyWriters(base, &err);
  ASSERT_TRUE(other);

  CVXPadLib first;
  ASSERT_TRUE(first.Log().Open(dir.path().string(), "VXPadLib"));
  // The first controller finds the base file held and takes "$1".
  EXPECT_EQ(first.Log().Path(), AlternateLogFileName(base, 1));
  CVXPadLib second;
  ASSERT_TRUE(second.Log().Open(dir.path().string(), "VXPadLib"));
  // "$1" is now held by the first controller, so the second one moves on to "$2".
  EXPECT_EQ(second.Log().Path(), AlternateLogFileName(AlternateLogFileName(base, 1), 2));

  CVXPadLib nowhere;
  EXPECT_FALSE(nowhere.Log().Open((dir.path() / "missing").string(), "VXPadLib"));
  EXPECT_FALSE(nowhere.Log().IsOn());
}

TEST(ControllerLogHeader, Lines) {
  EXPECT_EQ(LogVersionLine(), "Init - Version 8.5.2.10- RELEASE-CODE - x86");

  platform::OsVersion os{"Linux", "Debian GNU/Linux", "12", "6.1.0-18-amd64"};
  EXPECT_EQ(LogSystemLine(os), "Linux Debian GNU/Linux 12 Build 6.1.0-18-amd64 with no Service Pack installed");
  os.version.clear();
  EXPECT_EQ(LogSystemLine(os), "Linux Debian GNU/Linux Build 6.1.0-18-amd64 with no Service Pack installed");
  os.name.clear();
  EXPECT_EQ(LogSystemLine(os), "Linux Build 6.1.0-18-amd64 with no Service Pack installed");
  // Empty fields are dropped from the system line, and with no OS data at all the line reads
  // "Version not readable".
  EXPECT_EQ(LogSystemLine(std::nullopt), "Linux Version not readable");

  struct Case {
    int arch;
    const char* line;
  };
  const Case cases[] = {
      {platform::kArchAmd64, "4 AMD64 processors"}, {platform::kArchIntel, "4 Intel processors"},
      {platform::kArchIa64, "4 IA64 processors"},   {platform::kArchUnknown, "4 unknown processors"},
      {platform::kArchArm64, "4 processors of type 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogProcessorLine({4, c.arch}), c.line);

  EXPECT_EQ(platform::ArchitectureOfMachine("x86_64"), platform::kArchAmd64);
  EXPECT_EQ(platform::ArchitectureOfMachine("i686"), platform::kArchIntel);
  EXPECT_EQ(platform::ArchitectureOfMachine("aarch64"), platform::kArchArm64);
  // Machine strings that are not recognised map to kArchUnknown.
  EXPECT_EQ(platform::ArchitectureOfMachine("riscv64"), platform::kArchUnknown);

  platform::OsVersion parsed;
  platform::ParseOsRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                           "VERSION_ID=\"12\"\nID=debian\n",
                           parsed);
  // The name comes from NAME, not PRETTY_NAME, and the version from VERSION_ID, both without their
  // quotes.
  EXPECT_EQ(parsed.name, "Debian GNU/Linux");
  EXPECT_EQ(parsed.version, "12");
}

}  // namespace
}  // namespace vx::controller
