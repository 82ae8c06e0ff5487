/*
 * Tests the reference-counted start and stop of the command layer. APIInit checks its arguments
 * and hands out a version 1 or version 2 information record. The first call brings up the private
 * heap and the device watch, and APIExit tears them down only when the count returns to zero. Each
 * test points COMMONPROGRAMFILES and USERPROFILE at its own temporary directories, so both the ini
 * file and the default log directory are under the test's control. Other tests check that every
 * APIInit rereads the defaults and the ini file, and that the log closes on the last exit.
 */
#include "core/api_init.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config_record.h"
#include "core/device_watch.h"
#include "core/pad_list.h"
#include "core/system_libraries.h"
#include "core_test_util.h"
#include "link/api_log.h"
#include "platform/private_heap.h"

namespace vx::core {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TodaysLog;
using testing::WriteFile;

// Every test starts with the command layer down, an ini directory and a
// profile directory of its own.
class ApiInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A layer left up by an earlier test would make every count check here wrong, so the test
    // stops at once instead.
    ASSERT_EQ(ApiInitCount(), 0);
    env_.Set("COMMONPROGRAMFILES", common_.path().string());
    // Clearing the x86 variable keeps the ini lookup on COMMONPROGRAMFILES alone; if a file
    // existed under the x86 directory it would be preferred, as the ini path test shows.
    env_.Set("COMMONPROGRAMFILES(x86)", std::nullopt);
    // The default log directory follows USERPROFILE, which the config test below checks against
    // this profile directory.
    env_.Set("USERPROFILE", profile_.path().string());
  }
  void TearDown() override {
    while (ApiInitCount() > 0) APIExit();
    // Runs after all exits so a record changed by APISetConfig does not reach the next test.
    ResetConfig();
  }
  void WriteIni(const std::string& keys) {
    // Writes the ini where CommandLayerIniPath looks when only COMMONPROGRAMFILES is set, with the
    // keys always placed under an [Option] section.
    WriteFile(common_.path() / "Tolvarin" / "config" / "VXPad.ini", "[Option]\n" + keys);
  }
  testing::EnvGuard env_;
  TempDir common_{"common"};
  TempDir profile_{"profile"};
};

TEST_F(ApiInitTest, ArgumentChecks) {
  const void* info = nullptr;
  EXPECT_EQ(APIInit(nullptr, 1), -1);
  // Versions 0, 3 and -1 are outside the two record versions and give -2, distinct from the -1 for
  // a null out pointer; neither failure touches info or starts anything.
  for (int version : {0, 3, -1}) EXPECT_EQ(APIInit(&info, version), -2) << version;
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(ApiInitCount(), 0);
  EXPECT_FALSE(DeviceWatchRunning());
}

TEST_F(ApiInitTest, InformationRecordsOfBothVersions) {
  const void* info = nullptr;
  ASSERT_EQ(APIInit(&info, 1), 0);
  // The version 1 record is read through ApiInfoV1; its description must be a non-empty UTF-16
  // string shorter than 128 units.
  const auto* v1 = static_cast<const ApiInfoV1*>(info);
  EXPECT_EQ(v1->version, 1);
  EXPECT_EQ(v1->date, 0x14122004u);
  EXPECT_EQ(v1->build, 41);
  EXPECT_EQ(v1->revision, 2);
  EXPECT_EQ(v1->reserved, -1);
  EXPECT_NE(v1->description[0], 0);
  EXPECT_LT(std::char_traits<char16_t>::length(v1->description), 128u);

  // A second APIInit while already up still succeeds and returns the other layout, with the same
  // build, revision and description.
  ASSERT_EQ(APIInit(&info, 2), 0);
  const auto* v2 = static_cast<const ApiInfoV2*>(info);
  EXPECT_EQ(v2->version, 2);
  EXPECT_EQ(v2->build, 41);
  EXPECT_EQ(v2->revision, 2);
  EXPECT_EQ(v2->reserved, -1);
  EXPECT_EQ(v2->padinfoversion, 3);
  EXPECT_EQ(std::u16string(v2->description), std::u16string(v1->description));
}

TEST_F(ApiInitTest, ReferenceCountKeepsTheLayerUpUntilTheLastExit) {
  const void* info = nullptr;
  ASSERT_EQ(APIInit(&info, 2), 0);
  EXPECT_TRUE(platform::PrivateHeapExists());
  EXPECT_TRUE(DeviceWatchRunning());
  // A pad added after the first init must survive the inner APIExit and be gone after the last
  // one.
  ASSERT_NE(AddPadList(CreatePadDesk()), nullptr);
  ASSERT_EQ(APIInit(&info, 1), 0);
  EXPECT_EQ(ApiInitCount(), 2);

  // With the count at 2 this exit only drops it to 1, so the watch and the pad list stay.
  EXPECT_EQ(APIExit(), 0);
  EXPECT_EQ(ApiInitCount(), 1);
  EXPECT_TRUE(DeviceWatchRunning());
  EXPECT_NE(GetPadDesk(0), nullptr);

  // The last exit stops the watch, empties the pad list and removes the private heap.
  EXPECT_EQ(APIExit(), 0);
  EXPECT_EQ(ApiInitCount(), 0);
  EXPECT_FALSE(DeviceWatchRunning());
  EXPECT_EQ(PadListHead(), nullptr);
  EXPECT_FALSE(platform::PrivateHeapExists());

  // And up again.
  ASSERT_EQ(APIInit(&info, 2), 0);
  // After a full shutdown a new init starts everything again.
  EXPECT_TRUE(DeviceWatchRunning());
  EXPECT_TRUE(platform::PrivateHeapExists());
}

TEST_F(ApiInitTest, EveryInitStartsFromDefaultsAndTheIniFile) {
  // LogVXPad=yes sets bit 0 of logflags, which opens the API log in the profile directory.
  WriteIni("BufferSize=4096\nLogVXPad=yes\n");
  const void* info = nullptr;
  ASSERT_EQ(APIInit(&info, 2), 0);
  ApiConfig* c = nullptr;
  ASSERT_EQ(APIGetConfig(&c, 6), 0);
  EXPECT_EQ(c->comimagexmitbufsize, 4096);
  EXPECT_EQ(c->logflags, 1);
  EXPECT_EQ(std::u16string(c->logdir), platform::ToUtf16(profile_.path().string()));
  EXPECT_TRUE(link::ApiLogIsOpen());

  ApiConfig changed = *c;
  // Changed through APISetConfig to show that the next init throws the change away.
  changed.cvctimeoutstd = 1;
  ASSERT_EQ(APISetConfig(&changed), 0);
  WriteIni("BufferWaitVCom=9\n");
  // This second init, while already up, still resets the record to defaults and rereads the new
  // ini. BufferSize is back to 2048, cvctimeoutstd is back to 300, and with no log key logflags
  // falls to 0, which closes the log.
  ASSERT_EQ(APIInit(&info, 2), 0);
  ASSERT_EQ(APIGetConfig(&c, 6), 0);
  EXPECT_EQ(c->comimagexmitbufsize, 2048);
  EXPECT_EQ(c->vcomimagexmitbufpause, 9);
  EXPECT_EQ(c->cvctimeoutstd, 300);
  EXPECT_EQ(c->logflags, 0);
  EXPECT_FALSE(link::ApiLogIsOpen());

  // The file written during the first init keeps the ini value line and ends with the Exit line
  // written when the reinit closed it.
  const std::string log = ReadFile(TodaysLog(profile_.path()));
  EXPECT_NE(log.find("ReadIniFile() has set comimagexmitbufsize 4096"), std::string::npos);
  EXPECT_NE(log.find("Exit\n"), std::string::npos);
}

TEST_F(ApiInitTest, LastExitClosesTheLogWithTheExitLine) {
  WriteIni("Logging=Yes\n");
  const void* info = nullptr;
  ASSERT_EQ(APIInit(&info, 1), 0);
  // The second init logs that the version 1 record is already filled.
  ASSERT_EQ(APIInit(&info, 1), 0);
  // The inner exit leaves the log open; only the last one closes it.
  APIExit();
  EXPECT_TRUE(link::ApiLogIsOpen());
  APIExit();
  EXPECT_FALSE(link::ApiLogIsOpen());
  const std::string log = ReadFile(TodaysLog(profile_.path()));
  EXPECT_NE(log.find("APIInit() returns 0 because gspaiv1 is already filled"), std::string::npos);
  // The 34 characters are the 5 of "Exit\n" plus 28 dashes and a newline, so the file must end
  // exactly with the closing block.
  EXPECT_EQ(log.substr(log.size() - 34), "Exit\n----------------------------\n");
}

TEST_F(ApiInitTest, MissingVirtualChannelPluginIsTolerated) {
  const void* info = nullptr;
  ASSERT_EQ(APIInit(&info, 2), 0);
  // Init succeeds although the virtual channel plugin is not loaded, and looking up one of its
  // entries returns null instead of failing.
  EXPECT_FALSE(VirtualChannelLoaded());
  EXPECT_EQ(VirtualChannelEntry("WFVirtualChannelOpen"), nullptr);
  APIExit();
  // After the last exit the USB backend is not loaded either.
  EXPECT_FALSE(UsbBackendLoaded());
}

}  // namespace
}  // namespace vx::core
