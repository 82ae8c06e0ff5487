/*
 * Tests the process-wide configuration record, starting with its defaults. APISetConfig validates
 * a record and copies only the words that belong to the record's version, while APIGetConfig fills
 * only the words of the asked version. Tests also follow how logflags and logdir open, move and
 * close the API log file. Each test starts and ends with ResetConfig and closes the API log,
 * because the record and the log outlive a single test. CurrentRecord returns the full newest
 * record, so each case changes a few fields of it before setting it back.
 */
#include "core/config_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core_test_util.h"
#include "link/api_log.h"
#include "link/link_settings.h"
#include "platform/exclusive_file.h"

namespace vx::core {
namespace {

using testing::CurrentRecord;
using testing::ReadFile;
using testing::SetLogDir;
using testing::TempDir;
using testing::TodaysLog;

class ConfigRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConfig(); }
  void TearDown() override {
    ResetConfig();
    // Closing the log here keeps a file open in a removed temporary directory from reaching the
    // next test.
    link::CloseApiLog();
  }
};

TEST_F(ConfigRecordTest, DefaultsOfTheNewestVersion) {
  // Defaults as read back at version 6, the newest layout.
  const ApiConfig c = CurrentRecord();
  EXPECT_EQ(c.version, 6);
  EXPECT_EQ(c.comimagexmitbufsize, 2048);
  EXPECT_EQ(c.comimagexmitbufpause, 0);
  EXPECT_EQ(c.vcomimagexmitbufsize, 512);
  EXPECT_EQ(c.vcomimagexmitbufpause, 0);
  EXPECT_EQ(c.logflags, 0);
  EXPECT_EQ(c.redcompflag, 1);
  EXPECT_EQ(c.sensorthreshold, -1);
  EXPECT_EQ(c.cvctimeoutstd, 300);
  EXPECT_EQ(c.cvctimeoutopen, 7000);
  EXPECT_EQ(c.additionalipwaittime, 50);
  testing::EnvGuard env;
  // With USERPROFILE unset the default log directory falls back to HOME. ResetConfig runs after
  // the change so the defaults are taken again from the new environment.
  env.Set("USERPROFILE", std::nullopt);
  env.Set("HOME", "/home/someone");
  ResetConfig();
  EXPECT_EQ(std::u16string(CurrentRecord().logdir), u"/home/someone");
}

TEST_F(ConfigRecordTest, SetRejectsBadRecordsAndChangesNothing) {
  struct Case {
    int version;
    int32_t size;
    int32_t vcomsize;
    int expected;
  } cases[] = {
      {6, 263, 4000, -3}, {6, 4000, 263, -3}, {2, 4000, 263, -3}, {0, 4000, 4000, -2},
      {7, 4000, 4000, -2}, {-1, 4000, 4000, -2},
  };
  // A buffer size of 263 in either field fails with -3, while 264 is accepted below, so 264 is the
  // smallest allowed size. A version 2 record fails too with a VCom size of 263, since version 2
  // carries that word. Versions 0, 7 and -1 give -2. After each failure the stored sizes and
  // cvctimeoutstd must be unchanged.
  for (const Case& k : cases) {
    ApiConfig rec = CurrentRecord();
    rec.version = k.version;
    rec.comimagexmitbufsize = k.size;
    rec.vcomimagexmitbufsize = k.vcomsize;
    // A change outside the sizes, so the checks below also show that a rejected record changes no
    // other word.
    rec.cvctimeoutstd = 1234;
    EXPECT_EQ(APISetConfig(&rec), k.expected) << k.version << " " << k.size << " " << k.vcomsize;
    const ApiConfig now = CurrentRecord();
    EXPECT_EQ(now.comimagexmitbufsize, 2048);
    EXPECT_EQ(now.vcomimagexmitbufsize, 512);
    EXPECT_EQ(now.cvctimeoutstd, 300);
  }
  // A null record gives -1.
  EXPECT_EQ(APISetConfig(nullptr), -1);

  ApiConfig rec = CurrentRecord();
  rec.comimagexmitbufsize = 264;
  rec.vcomimagexmitbufsize = 264;
  EXPECT_EQ(APISetConfig(&rec), 0);
  EXPECT_EQ(CurrentRecord().comimagexmitbufsize, 264);
  EXPECT_EQ(CurrentRecord().vcomimagexmitbufsize, 264);
  // The link reads its copy without a lock.
  EXPECT_EQ(link::Settings().comimagexmitbufsize.load(), 264u);
}

TEST_F(ConfigRecordTest, VersionOneRecordIsThreeWordsAndSetsTheVComValuesToo) {
  // Exactly the caller's 12 bytes: reading further would be a fault.
  auto words = std::make_unique<int32_t[]>(3);
  // Only the three version 1 words are allocated: version, comimagexmitbufsize and
  // comimagexmitbufpause.
  words[0] = 1;
  words[1] = 4096;
  words[2] = 25;
  // A version 1 record copies its size and pause into the VCom pair as well, and leaves
  // redcompflag at its default.
  EXPECT_EQ(APISetConfig(reinterpret_cast<const ApiConfig*>(words.get())), 0);
  const ApiConfig c = CurrentRecord();
  EXPECT_EQ(c.comimagexmitbufsize, 4096);
  EXPECT_EQ(c.comimagexmitbufpause, 25);
  EXPECT_EQ(c.vcomimagexmitbufsize, 4096);
  EXPECT_EQ(c.vcomimagexmitbufpause, 25);
  EXPECT_EQ(c.redcompflag, 1);
  // The pause also reaches the link's own settings copy.
  EXPECT_EQ(link::Settings().vcomimagexmitbufpause.load(), 25u);
}

TEST_F(ConfigRecordTest, EachVersionSetsOnlyItsOwnWords) {
  struct Case {
    int version;
    bool logflags;  // words 5, 6
    bool logdir;    // words 7 to 127
    bool ipwait;    // word 128
  } cases[] = {{2, false, false, false}, {4, true, false, false}, {5, true, true, false}, {6, true, true, true}};
  // Each round sets every word and checks which ones the version applies. Version 2 takes the VCom
  // size only, and version 4 adds logflags and redcompflag. Version 5 adds logdir and
  // cvctimeoutopen, and version 6 adds additionalipwaittime. With logflags 2 the API log stays
  // closed, so the directory never has to exist.
  for (const Case& k : cases) {
    // Needed each round, since the previous round's version 6 would leave every word already set.
    ResetConfig();
    ApiConfig rec = CurrentRecord();
    rec.version = k.version;
    rec.vcomimagexmitbufsize = 999;
    rec.logflags = 2;  // virtual-channel log only: no file is opened here
    rec.redcompflag = 0;
    SetLogDir(rec, "/nowhere");
    rec.cvctimeoutopen = 1;
    rec.additionalipwaittime = 77;
    ASSERT_EQ(APISetConfig(&rec), 0) << k.version;
    const ApiConfig c = CurrentRecord();
    EXPECT_EQ(c.vcomimagexmitbufsize, 999) << k.version;
    EXPECT_EQ(c.logflags, k.logflags ? 2 : 0) << k.version;
    EXPECT_EQ(c.redcompflag, k.logflags ? 0 : 1) << k.version;
    EXPECT_EQ(std::u16string(c.logdir) == u"/nowhere", k.logdir) << k.version;
    EXPECT_EQ(c.cvctimeoutopen, k.logdir ? 1 : 7000) << k.version;
    EXPECT_EQ(c.additionalipwaittime, k.ipwait ? 77 : 50) << k.version;
  }
}

TEST_F(ConfigRecordTest, GetFillsOnlyTheWordsOfTheAskedVersion) {
  ApiConfig rec = CurrentRecord();
  rec.logflags = 2;
  rec.redcompflag = 5;
  rec.vcomimagexmitbufsize = 300;
  ASSERT_EQ(APISetConfig(&rec), 0);

  ApiConfig* out = nullptr;
  // A null out pointer gives -1 and versions 0 and 7 give -2; out stays null after these failures.
  EXPECT_EQ(APIGetConfig(nullptr, 6), -1);
  EXPECT_EQ(APIGetConfig(&out, 0), -2);
  EXPECT_EQ(APIGetConfig(&out, 7), -2);
  EXPECT_EQ(out, nullptr);

  struct Case {
    int version;
    int32_t vcomsize, logflags, redcomp, ipwait;
    bool logdir;
  } cases[] = {
      {1, 0, 0, 0, 0, false},     {2, 300, 0, 0, 0, false},  {3, 300, 0, 1, 0, false},
      {4, 300, 2, 5, 0, false},   {5, 300, 2, 5, 0, true},   {6, 300, 2, 5, 50, true},
  };
  // Words beyond the asked version read as zero. Version 1 gives no VCom size, and version 2 adds
  // it. Version 3 reports logflags as 0 and redcompflag as 1 instead of the stored 2 and 5.
  // Version 4 adds the stored flags, 5 the log directory and 6 the IP wait time.
  for (const Case& k : cases) {
    ASSERT_EQ(APIGetConfig(&out, k.version), 0);
    EXPECT_EQ(out->version, k.version);
    EXPECT_EQ(out->comimagexmitbufsize, 2048) << k.version;
    EXPECT_EQ(out->vcomimagexmitbufsize, k.vcomsize) << k.version;
    EXPECT_EQ(out->logflags, k.logflags) << k.version;
    EXPECT_EQ(out->redcompflag, k.redcomp) << k.version;
    EXPECT_EQ(out->logdir[0] != 0, k.logdir) << k.version;
    EXPECT_EQ(out->additionalipwaittime, k.ipwait) << k.version;
  }
  // Version 3 reports the API log switch alone.
  rec.logflags = 3;
  // A directory that does not exist, yet APISetConfig with bit 0 set still returns 0; the version
  // 3 read then turns the stored 3 into 1.
  SetLogDir(rec, "/nonexistent-dir");
  ASSERT_EQ(APISetConfig(&rec), 0);
  ASSERT_EQ(APIGetConfig(&out, 3), 0);
  EXPECT_EQ(out->logflags, 1);
}

TEST_F(ConfigRecordTest, VersionThreeKeepsOnlyWhetherLoggingIsOn) {
  TempDir dir("v3");
  ApiConfig rec = CurrentRecord();
  // The first set, at version 6, puts in place the directory that a version 3 record cannot carry.
  SetLogDir(rec, dir.path());
  ASSERT_EQ(APISetConfig(&rec), 0);
  rec.version = 3;
  // Any nonzero value in a version 3 record is stored as logflags 1 and opens the log, even 6,
  // whose bit 0 is clear.
  rec.logflags = 6;
  ASSERT_EQ(APISetConfig(&rec), 0);
  EXPECT_EQ(CurrentRecord().logflags, 1);
  EXPECT_TRUE(link::ApiLogIsOpen());
}

TEST_F(ConfigRecordTest, LogFileFollowsTheFlagAndTheDirectory) {
  TempDir first("log1");
  TempDir second("log2");
  ApiConfig rec = CurrentRecord();
  SetLogDir(rec, first.path());
  rec.logflags = 1;
  ASSERT_EQ(APISetConfig(&rec), 0);
  ASSERT_TRUE(link::ApiLogIsOpen());
  link::ApiLogText("first line");
  // The same settings again keep the file: no second header.
  ASSERT_EQ(APISetConfig(&rec), 0);
  link::ApiLogText("second line");

  // Moving to another directory closes the first file with its Exit line and opens a new one
  // there.
  SetLogDir(rec, second.path());
  ASSERT_EQ(APISetConfig(&rec), 0);
  EXPECT_EQ(link::ApiLogDirectory(), platform::ToUtf16(second.path().string()));
  const std::string old = ReadFile(TodaysLog(first.path()));
  // find and rfind agree only if "Init - Version" occurs once, so the repeated set with the same
  // values did not reopen the file.
  EXPECT_EQ(old.find("Init - Version 8.0.41.2 - RELEASE-CODE - x86"), old.rfind("Init - Version"));
  EXPECT_NE(old.find("second line"), std::string::npos);
  EXPECT_NE(old.find("Exit\n----------------------------\n"), std::string::npos);

  // Clearing bit 0 while keeping bit 1 closes the file, which ends with its own Exit line.
  rec.logflags = 2;
  ASSERT_EQ(APISetConfig(&rec), 0);
  EXPECT_FALSE(link::ApiLogIsOpen());
  const std::string now = ReadFile(TodaysLog(second.path()));
  EXPECT_NE(now.find("Init - Version"), std::string::npos);
  EXPECT_NE(now.find("Exit\n"), std::string::npos);
}

TEST_F(ConfigRecordTest, LogHeldByAnotherWriterGoesToTheDollarOneName) {
  TempDir dir("held");
  int err = 0;
  // Another handle holds today's name with writers denied, so the log has to fall back to the "$1"
  // name.
  auto held = platform::OpenAppendDenyWriters(TodaysLog(dir.path()).string(), &err);
  ASSERT_TRUE(held);
  ApiConfig rec = CurrentRecord();
  SetLogDir(rec, dir.path());
  rec.logflags = 1;
  ASSERT_EQ(APISetConfig(&rec), 0);
  link::CloseApiLog();
  EXPECT_NE(ReadFile(TodaysLog(dir.path(), 1)).find("Init - Version 8.0.41.2"), std::string::npos);
  // The held file receives nothing.
  EXPECT_EQ(ReadFile(TodaysLog(dir.path())), "");
}

TEST_F(ConfigRecordTest, UnterminatedLogDirectoryIsCut) {
  ApiConfig rec = CurrentRecord();
  // Fills every unit of logdir and leaves no terminator; the stored copy is cut to kLogDirChars -
  // 1 units so it stays terminated.
  std::fill(std::begin(rec.logdir), std::end(rec.logdir), u'x');
  ASSERT_EQ(APISetConfig(&rec), 0);
  EXPECT_EQ(std::u16string(CurrentRecord().logdir).size(), static_cast<size_t>(kLogDirChars - 1));
}

}  // namespace
}  // namespace vx::core
