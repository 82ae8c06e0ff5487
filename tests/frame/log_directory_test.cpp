/*
 * Tests VXControlSetLogDirectory through the C API on a built controller. A folder path, with
 * %NAME% environment references expanded and a length limit, is checked first. Flag bits then
 * decide whether the controller keeps its own daily log file in that folder, and which
 * command-layer logs are on. The command-layer folder and flags are read back from the record that
 * APIGetConfig returns. Whole log files are compared with a golden file after the times are
 * masked.
 */
#include <string>

#include "api/frame.h"
#include "controller/log/controller_log.h"
#include "controller/log/log_header.h"
#include "core/config_record.h"
#include "frame_fixture.h"
#include "link/api_log.h"
#include "platform/exclusive_file.h"
#include "platform/local_time.h"
#include "platform/utf16.h"

namespace {

using vx::controller::AlternateLogFileName;
using vx::controller::ControllerLogFileName;
namespace fs = std::filesystem;

// Helpers shared by these tests, all working on the current controller and its config record.
class LogDirectoryTest : public FrameTest {
 protected:
  // The controller's log file of today in `dir`.
  static std::string LogFile(const std::string& dir) {
    // The file name carries the current date, so each call finds the file written today in that
    // folder.
    return ControllerLogFileName(dir, "VXPadLib", vx::platform::Now());
  }
  static std::u16string RecordDirectory() {
    vx::core::ApiConfig* record = nullptr;
    // A null record gives an empty folder here, and -1 in RecordLogFlags, so a failed read shows
    // up as a mismatch and not as a crash.
    EXPECT_EQ(vx::core::APIGetConfig(&record, 6), 0);
    return record ? std::u16string(record->logdir) : u"";
  }
  static int RecordLogFlags() {
    vx::core::ApiConfig* record = nullptr;
    EXPECT_EQ(vx::core::APIGetConfig(&record, 6), 0);
    return record ? record->logflags : -1;
  }
  static vx::controller::CVXPadLib& Pad() { return *vx::api::CurrentController(); }
  static int SetLogDirectory(const std::string& path, int flags) {
    const std::u16string wide = vx::platform::ToUtf16(path);
    return VXControlSetLogDirectory(wide.c_str(), flags);
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search restarts one character after each match, so overlapping matches all count: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// The log of a short session, switched on by the registry at start.
TEST_F(LogDirectoryTest, SessionLogMatchesTheGoldenFile) {
  // The registry value must be in place before the first API call, because that call builds the
  // controller and starts the log.
  WriteRegistry("\"Logging\"=dword:00000001\n");
  VXWCHAR version[16];
  ASSERT_EQ(VXControlGetVersion(version), 0);
  ASSERT_TRUE(Pad().Log().IsOn());
  EXPECT_EQ(VXControlGetVersion(nullptr), -1);
  ASSERT_EQ(SetLogDirectory(Home(), 1), 0);  // the same folder: no second header
  EXPECT_EQ(ErrorString(-5), u"No connection has been opened to this signature pad.");
  VXControlExit();

  std::string expected = logtest::ReadFile(logtest::Golden("session.golden"));
  auto replace = [&](const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the marker is
    // never replaced again.
    for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
      expected.replace(at, from.size(), to);
  };
  // The machine's own lines, padded to the name column like any name.
  auto padded = [](std::string name) {
    // Names shorter than 45 characters get trailing spaces up to column 45, and longer names stay
    // as they are.
    if (name.size() < 45) name.append(45 - name.size(), ' ');
    return name;
  };
  replace("@SYSTEM@", padded(vx::controller::LogSystemLine(vx::platform::ReadOsVersion())));
  replace("@PROCESSORS@", padded(vx::controller::LogProcessorLine(vx::platform::ReadProcessorInfo())));
  replace("@HOME@", Home());
  // MaskTimes replaces each line's time and thread id with fixed text, so the file can match the
  // golden copy.
  EXPECT_EQ(logtest::MaskTimes(logtest::ReadFile(LogFile(Home()))), expected);
}

TEST_F(LogDirectoryTest, PathLengthLimit) {
  struct Case {
    size_t length;
    int result;
  };
  for (const Case c : {Case{260, 0}, Case{261, -3}, Case{400, -3}}) {
    std::string path = Home() + "/";
    // Appending 'a' makes the whole path, Home() and the slash included, exactly c.length
    // characters long. A path of 260 is accepted, while 261 and 400 fail with -3.
    path.append(c.length - path.size(), 'a');
    EXPECT_EQ(SetLogDirectory(path, 0), c.result) << c.length;
    if (c.result != 0) {
      EXPECT_EQ(RecordDirectory().size(), 235u) << "a rejected path must change nothing";
    }
  }
}

TEST_F(LogDirectoryTest, EnvironmentReferences) {
  setenv("VX_TEST_LOGS", "/var/tmp/vx", 1);
  unsetenv("VX_TEST_NO_SUCH_VARIABLE");
  struct Case {
    const char* path;
    int result;
    const char16_t* directory;  // the command layer's log folder afterwards
  };
  const Case cases[] = {
      {"%VX_TEST_LOGS%", 0, u"/var/tmp/vx"},
      {"%VX_TEST_LOGS%/sub", 0, u"/var/tmp/vx/sub"},
      {"/pre%VX_TEST_LOGS%", 0, u"/pre/var/tmp/vx"},
      {"%VX_TEST_NO_SUCH_VARIABLE%/x", -3, u"/pre/var/tmp/vx"},  // unchanged
      {"/plain", 0, u"/plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetLogDirectory(c.path, 0), c.result) << c.path;
    EXPECT_EQ(RecordDirectory(), c.directory) << c.path;
  }
  // %USERPROFILE% expands to the fixture's home folder.
  EXPECT_EQ(SetLogDirectory("%USERPROFILE%", 0), 0);
  EXPECT_EQ(vx::platform::ToUtf8(RecordDirectory()), Home());
}

TEST_F(LogDirectoryTest, FlagsSwitchTheLogs) {
  ASSERT_EQ(SetLogDirectory(Home(), 1 | 2), 0);
  EXPECT_TRUE(Pad().Log().IsOn());
  // With flags 1|2, the record keeps 1 in its two low bits, the command-layer log opens, and the
  // controller log is on.
  EXPECT_EQ(RecordLogFlags() & 3, 1);
  EXPECT_TRUE(vx::link::ApiLogIsOpen());

  ASSERT_EQ(SetLogDirectory(Home(), 4), 0);  // same folder, bit 0 clear: this log stays
  EXPECT_TRUE(Pad().Log().IsOn());
  EXPECT_EQ(RecordLogFlags() & 3, 2);
  EXPECT_FALSE(vx::link::ApiLogIsOpen());

  EXPECT_EQ(VXControlSetLogDirectory(nullptr, 0), 0);  // both command layer logs off
  EXPECT_EQ(RecordLogFlags() & 3, 0);
  EXPECT_TRUE(Pad().Log().IsOn());
}

TEST_F(LogDirectoryTest, MovingTheLogClosesTheOldFileAndOpensANewOne) {
  const std::string other = Home() + "/other";
  fs::create_directories(other);
  // Setting the same folder twice writes a single header. Moving to another folder writes one Exit
  // line into the first file and starts a new file with its own header.
  ASSERT_EQ(SetLogDirectory(Home(), 1), 0);
  ASSERT_EQ(SetLogDirectory(Home(), 1), 0);
  ASSERT_EQ(SetLogDirectory(other, 1), 0);
  const std::string first = logtest::ReadFile(LogFile(Home()));
  EXPECT_EQ(Count(first, "Init - Version"), 1u);
  EXPECT_EQ(Count(first, "Exit\n------"), 1u);
  EXPECT_EQ(Count(logtest::ReadFile(LogFile(other)), "Init - Version"), 1u);

  ASSERT_EQ(SetLogDirectory(Home(), 0), 0);  // another folder without bit 0: log off
  EXPECT_FALSE(Pad().Log().IsOn());
  EXPECT_EQ(Count(logtest::ReadFile(LogFile(other)), "Exit\n------"), 1u);
}

TEST_F(LogDirectoryTest, HeldFileGivesTheDollarOneName) {
  int err = 0;
  // Holding today's file open while denying other writers forces the controller log onto the "$1"
  // name.
  auto other = vx::platform::OpenAppendDenyWriters(LogFile(Home()), &err);
  ASSERT_TRUE(other) << err;
  ASSERT_EQ(SetLogDirectory(Home(), 1), 0);
  EXPECT_EQ(Pad().Log().Path(), AlternateLogFileName(LogFile(Home()), 1));
  EXPECT_NE(Pad().Log().Path().find("$1.log"), std::string::npos);
  EXPECT_EQ(Count(logtest::ReadFile(Pad().Log().Path()), "Init - Version 8.5.2.10- RELEASE-CODE - x86"), 1u);
}

TEST_F(LogDirectoryTest, UnopenableFolderLeavesTheLogOffButSucceeds) {
  // A folder that does not exist still returns 0, but the log stays off.
  EXPECT_EQ(SetLogDirectory(Home() + "/does/not/exist", 1), 0);
  EXPECT_FALSE(Pad().Log().IsOn());
}

}  // namespace
