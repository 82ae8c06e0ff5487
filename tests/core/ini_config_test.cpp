/*
 * Tests ReadIniFile, which reads the [Option] section of an ini file into the configuration
 * record, and CommandLayerIniPath, which picks where that file lives. Read sets a starting record
 * with APISetConfig and writes the keys after an [Other] section that must be ignored. It then
 * reads the file and returns the record as now stored. Cases show that some missing keys keep the
 * old value while others fall to a fixed one, that a result failing validation changes nothing,
 * and that the resulting values are written to the API log.
 */
#include "core/ini_config.h"

#include <gtest/gtest.h>

#include "core/config_record.h"
#include "core_test_util.h"
#include "link/api_log.h"

namespace vx::core {
namespace {

using testing::CurrentRecord;
using testing::ReadFile;
using testing::SetLogDir;
using testing::TempDir;
using testing::TodaysLog;
using testing::WriteFile;

class IniConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConfig(); }
  void TearDown() override {
    ResetConfig();
    link::CloseApiLog();
  }
  // Starts from `start`, reads an [Option] section with `keys`.
  ApiConfig Read(const ApiConfig& start, const std::string& keys, int* status = nullptr) {
    ApiConfig rec = start;
    EXPECT_EQ(APISetConfig(&rec), 0);
    // If the [Other] section were read, comimagexmitbufsize would come back as 999, so passing
    // cases also show that only [Option] counts.
    WriteFile(dir_.path() / "VXPad.ini", "[Other]\nBufferSize=999\n[Option]\n" + keys);
    const int s = ReadIniFile(dir_.path() / "VXPad.ini");
    // Callers expecting a failure pass status and check it themselves; all others require 0.
    if (status) {
      *status = s;
    } else {
      EXPECT_EQ(s, 0) << keys;
    }
    return CurrentRecord();
  }
  TempDir dir_{"ini"};
};

TEST_F(IniConfigTest, LogSwitchesAcceptThreeSpellingsOfYes) {
  ApiConfig off = CurrentRecord();
  off.logflags = 0;
  ApiConfig on = off;
  on.logflags = 3;
  SetLogDir(on, dir_.path() / "nolog");  // bit 0 on but no file: the directory does not exist
  SetLogDir(off, dir_.path() / "nolog");
  struct Case {
    const ApiConfig* start;
    const char* keys;
    int32_t expected;
  } cases[] = {
      {&off, "LogVXPad=YES\n", 1},
      {&off, "LogVXPad=Yes\n", 1},
      {&off, "LogVXPad=yes\n", 1},
      {&off, "LogVXPad=yEs\n", 0},
      {&off, "Logging=yes\n", 1},                  // the older key
      {&off, "LogVXPad=no\nLogging=Yes\n", 1},     // either key switches it on
      {&off, "LogVXVCPad=YES\n", 2},
      {&off, "LogVXPad=1\nLogVXVCPad=true\n", 0},
      {&on, "", 3},                                // missing keys keep the flags
      {&on, "LogVXPad=no\n", 2},                   // any other text clears
      {&on, "Logging=NO\nLogVXVCPad=No\n", 0},
  };
  // Only YES, Yes and yes count as yes; yEs, 1 and true do not. LogVXPad or the older Logging sets
  // bit 0, and LogVXVCPad sets bit 1. A missing key keeps its bit, and any other text present
  // clears it.
  for (const Case& k : cases) EXPECT_EQ(Read(*k.start, k.keys).logflags, k.expected) << k.keys;
}

TEST_F(IniConfigTest, NumericKeys) {
  // The starting pauses and redcompflag differ from the defaults, so each case shows whether a key
  // kept the old value or set a fixed one.
  ApiConfig start = CurrentRecord();
  start.comimagexmitbufpause = 100;
  start.vcomimagexmitbufpause = 40;
  start.redcompflag = 0;
  struct Case {
    const char* keys;
    int32_t ApiConfig::*field;
    int32_t expected;
  } cases[] = {
      {"BufferSize=4096\n", &ApiConfig::comimagexmitbufsize, 4096},
      {"BufferSize=  5000abc\n", &ApiConfig::comimagexmitbufsize, 5000},
      {"BufferSize=0\n", &ApiConfig::comimagexmitbufsize, 2048},
      {"", &ApiConfig::comimagexmitbufpause, 0},                 // missing: 0, not the old value
      {"BufferWait=ERROR\n", &ApiConfig::comimagexmitbufpause, 0},
      {"BufferWait=-5\n", &ApiConfig::comimagexmitbufpause, 100},
      {"BufferWait=30\n", &ApiConfig::comimagexmitbufpause, 30},
      {"", &ApiConfig::vcomimagexmitbufsize, 512},
      {"BufferSize=3000\nBufferSizeVCom=0\n", &ApiConfig::vcomimagexmitbufsize, 3000},
      {"BufferSizeVCom=700\n", &ApiConfig::vcomimagexmitbufsize, 700},
      {"", &ApiConfig::vcomimagexmitbufpause, 40},
      {"BufferWait=7\nBufferWaitVCom=-1\n", &ApiConfig::vcomimagexmitbufpause, 7},
      {"", &ApiConfig::redcompflag, 1},                          // missing: 1, not the old value
      {"CompressionMode=0\n", &ApiConfig::redcompflag, 0},
      {"CompressionMode=2\n", &ApiConfig::redcompflag, 0},
      {"SensorThreshold=12\n", &ApiConfig::sensorthreshold, 12},
      {"VCTimeoutStd=400\n", &ApiConfig::cvctimeoutstd, 400},
      {"VCTimeoutOpen=9000\n", &ApiConfig::cvctimeoutopen, 9000},
      {"AdditionalIPWaitTime=75\n", &ApiConfig::additionalipwaittime, 75},
      {"additionalipwaittime=76\n", &ApiConfig::additionalipwaittime, 76},
  };
  // "  5000abc" gives 5000, skipping leading spaces and trailing text, and BufferSize 0 gives
  // 2048. A missing or non-numeric BufferWait gives 0, while -5 keeps the starting 100.
  // BufferSizeVCom 0 takes BufferSize, BufferWaitVCom -1 takes BufferWait, and a missing
  // BufferWaitVCom keeps 40. A missing CompressionMode gives 1, and 0 and 2 give 0. Key names
  // match regardless of case.
  for (const Case& k : cases) EXPECT_EQ(Read(start, k.keys).*k.field, k.expected) << k.keys;
}

TEST_F(IniConfigTest, RejectedResultChangesNothingAndLogsNothing) {
  ApiConfig start = CurrentRecord();
  start.logflags = 1;
  SetLogDir(start, dir_.path());
  int status = 0;
  // BufferSize 263 is below the allowed minimum, so ReadIniFile returns -3 and VCTimeoutStd=1 from
  // the same file is dropped too.
  const ApiConfig c = Read(start, "BufferSize=263\nVCTimeoutStd=1\n", &status);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(c.comimagexmitbufsize, 2048);
  EXPECT_EQ(c.cvctimeoutstd, 300);
  link::CloseApiLog();
  // No ReadIniFile line reaches the log for a rejected result.
  EXPECT_EQ(ReadFile(TodaysLog(dir_.path())).find("ReadIniFile()"), std::string::npos);
}

TEST_F(IniConfigTest, LogsEveryResultingValueInTheLogItOpened) {
  ApiConfig start = CurrentRecord();
  SetLogDir(start, dir_.path());
  // The log is opened by the ini's own LogVXPad key, and the value lines land in that file; keys
  // the ini leaves out are logged with their resulting defaults.
  Read(start, "LogVXPad=yes\nBufferSize=4096\n");
  link::CloseApiLog();
  const std::string log = ReadFile(TodaysLog(dir_.path()));
  for (const char* line : {"TolvarinAPIMain: ReadIniFile() has set comimagexmitbufsize 4096\n",
                           "TolvarinAPIMain: ReadIniFile() has set comimagexmitbufpause 0\n",
                           "TolvarinAPIMain: ReadIniFile() has set vcomimagexmitbufsize 512\n",
                           "TolvarinAPIMain: ReadIniFile() has set logflags 1\n",
                           "TolvarinAPIMain: ReadIniFile() has set redcompflag 1\n",
                           "TolvarinAPIMain: ReadIniFile() has set sensorthreshold -1\n",
                           "TolvarinAPIMain: ReadIniFile() has set additionalipwaittime 50\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(IniConfigTest, IniPathPrefersTheX86DirectoryWhenItsFileExists) {
  testing::EnvGuard env;
  TempDir common("common");
  TempDir common86("common86");
  env.Set("COMMONPROGRAMFILES", common.path().string());
  env.Set("COMMONPROGRAMFILES(x86)", common86.path().string());
  const auto tail = std::filesystem::path("Tolvarin") / "config" / "VXPad.ini";
  // With no file under the x86 directory, the plain COMMONPROGRAMFILES path is used even though
  // the x86 variable is set.
  EXPECT_EQ(CommandLayerIniPath(), common.path() / tail);
  WriteFile(common86.path() / tail, "[Option]\n");
  // Once the file exists under the x86 directory, that path wins.
  EXPECT_EQ(CommandLayerIniPath(), common86.path() / tail);
  env.Set("COMMONPROGRAMFILES(x86)", std::nullopt);
  env.Set("COMMONPROGRAMFILES", std::nullopt);
  // With neither variable set, the path falls back under /etc/vxpad/common.
  EXPECT_EQ(CommandLayerIniPath(), std::filesystem::path("/etc/vxpad/common") / tail);
}

}  // namespace
}  // namespace vx::core
