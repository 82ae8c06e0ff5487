/*
 * Checks how the controller takes its configuration: settings from a registry tree written as .reg
 * text and from VXPad.ini, values passed on to the command layer's record, the store table from
 * VXPadStores.ini, and the list of configuration folders. Each case writes its files into the
 * fixture's private home, then ends any controller with VXControlExit and calls Start so that a
 * new controller reads them. The checks then look at that controller and at a copy of the record
 * that APIGetConfig hands out.
 */
#include "api/frame.h"
#include "controller/config/settings_reader.h"
#include "controller/config/store_table.h"
#include "core/config_record.h"
#include "frame_fixture.h"

namespace {

class ConfigurationTest : public FrameTest {
 protected:
  // The version query is only a way to make an exported call; the reference is taken afterwards,
  // so it names the controller that call left in place.
  static vx::controller::CVXPadLib& Start() {
    VXWCHAR version[16];
    EXPECT_EQ(VXControlGetVersion(version), 0);
    return *vx::api::CurrentController();
  }
  // Returns a copy, so the checks see the record as it stood after Start.
  static vx::core::ApiConfig Record() {
    vx::core::ApiConfig* record = nullptr;
    EXPECT_EQ(vx::core::APIGetConfig(&record, 6), 0);
    return *record;
  }
};

TEST_F(ConfigurationTest, SettingsFromRegistryAndIni) {
  struct Case {
    const char* name;
    const char* hkcu;  // values of the current user's key
    const char* hklm;  // values of the machine key
    const char* ini;   // VXPad.ini
    bool controllerLog;
    bool commandLog;
    int rotation;
    int backlight;
    int forceVC;
  };
  // Expected outcomes: HKEY_CURRENT_USER wins over the machine key (0 beats 1). Logging 2 turns
  // off both logs even though the ini says LogAll=yes. A DisplayRotation of 90 in the registry
  // leaves the rotation at 0, and the ini's 180 is then not read. Out-of-range ini values (-180,
  // 4, maybe) each fall back to 0.
  const Case cases[] = {
      {"nothing configured", nullptr, nullptr, nullptr, false, false, 0, 0, 0},
      {"Logging 1: this library's log", "\"Logging\"=dword:00000001\n", nullptr, nullptr, true, false, 0, 0, 0},
      {"Logging 8: the command layer's log", "\"Logging\"=dword:00000008\n", nullptr, nullptr, false, true, 0, 0, 0},
      {"Logging 2: another component's bit", "\"Logging\"=dword:00000002\n", nullptr, "[Option]\nLogAll=yes\n", false,
       false, 0, 0, 0},
      {"machine key", nullptr, "\"Logging\"=dword:00000009\n\"BacklightMode\"=dword:00000003\n", nullptr, true, true, 0, 3, 0},
      {"current user before machine", "\"Logging\"=dword:00000000\n", "\"Logging\"=dword:00000001\n", nullptr, false,
       false, 0, 0, 0},
      {"component key in mixed case", nullptr, nullptr, "[Option]\nLogAll=no\nLogVXPadLib=YeS\n", true, false, 0, 0, 0},
      // The command layer reads the same key from the same file for its own log.
      {"old Logging key", nullptr, nullptr, "[Option]\nLogging=Yes\n", true, true, 0, 0, 0},
      {"rotation 90 in the registry is ignored, the ini not asked", "\"DisplayRotation\"=dword:0000005a\n", nullptr,
       "[Option]\nDisplayRotation=180\n", false, false, 0, 0, 0},
      {"ini values", nullptr, nullptr, "[Option]\nDisplayRotation=180\nBacklightMode=2\nForceVC=yes\n", false, false, 180,
       2, 1},
      {"out of range", nullptr, nullptr, "[Option]\nDisplayRotation=-180\nBacklightMode=4\nForceVC=maybe\n", false,
       false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ending the controller and deleting both folders before each case keeps an earlier case's
    // files or settings from carrying over.
    VXControlExit();
    std::filesystem::remove_all(home_.path() / "registry");
    std::filesystem::remove_all(home_.path() / "common");
    if (c.hkcu) WriteRegistry(c.hkcu);
    // The machine key goes in its own file, under the WOW6432Node path.
    if (c.hklm) WriteRegistry(c.hklm, "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Tolvarin\\VXPad", "hklm.reg");
    if (c.ini) WriteIni(c.ini);

    auto& pad = Start();
    EXPECT_EQ(pad.Log().IsOn(), c.controllerLog);
    // The command layer's log is a bit in the record's logflags: Logging 8 sets it, Logging 1 sets
    // only this library's log, and 9 sets both.
    EXPECT_EQ((Record().logflags & vx::core::kLogFlagApi) != 0, c.commandLog);
    EXPECT_EQ(pad.DisplayRotation(), c.rotation);
    EXPECT_EQ(pad.BacklightMode(), c.backlight);
    EXPECT_EQ(pad.ForceVC(), c.forceVC);
  }
}

TEST_F(ConfigurationTest, RegistryValuesReachTheCommandLayerRecord) {
  // Hex dwords: 0x1000 is 4096, 0xbb8 is 3000, 0x64 is 100.
  WriteRegistry("\"BufferSize\"=dword:00001000\n\"VCTimeoutOpen\"=dword:00000bb8\n\"AdditionalIPWaitTime\"=dword:00000064\n");
  Start();
  const vx::core::ApiConfig r = Record();
  EXPECT_EQ(r.comimagexmitbufsize, 4096);
  EXPECT_EQ(r.cvctimeoutopen, 3000);
  EXPECT_EQ(r.additionalipwaittime, 100);
  EXPECT_EQ(r.cvctimeoutstd, 300);  // not configured: the default stays
}

TEST_F(ConfigurationTest, StoreTableOfVXPadStoresIni) {
  using vx::controller::StoreOwner;
  struct Row {
    std::u16string name;
    int first, count;
  };
  struct Case {
    const char* name;
    const char* ini;
    std::vector<Row> rows;
  };
  const std::string longName(256, 'L');
  // Each row's first is the sum of the counts of the rows before it. In the second case A adds 0,
  // so C starts at 0 and D at 2. The missing Application2 section does not stop the reading, and
  // lower-case section and key names are read too. In the third case A has count -1, so B starts
  // at 0 + (-1) = -1.
  const Case cases[] = {
      {"two applications", "[Application1]\nName=A\nStoreCount=2\n[Application2]\nName=B\nStoreCount=3\n",
       {{u"A", 0, 2}, {u"B", 2, 3}}},
      {"a count of 0 and a missing section",
       "[Application1]\nName=A\nStoreCount=0\n[Application3]\nName=C\nStoreCount=2\n[application4]\nname=D\n"
       "storecount=1\n",
       {{u"A", 0, 0}, {u"C", 0, 2}, {u"D", 2, 1}}},
      // No valid count: -1, which the following first store includes.
      {"a name without a count", "[Application1]\nName=A\n[Application2]\nName=B\nStoreCount=3\n",
       {{u"A", 0, -1}, {u"B", -1, 3}}},
      {"a section without a name", "[Application1]\nStoreCount=5\n[Application2]\nName=B\nStoreCount=1\n",
       {{u"B", 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = std::filesystem::path(Home()) / "common" / "Tolvarin" / "config";
    std::filesystem::create_directories(dir);
    // The file is rewritten for every case, so no earlier table leaks into the next one.
    std::ofstream(dir / "VXPadStores.ini") << c.ini;
    const std::vector<StoreOwner> table = vx::controller::ReadStoreTable();
    ASSERT_EQ(table.size(), c.rows.size());
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].appName, c.rows[i].name) << i;
      EXPECT_EQ(table[i].first, c.rows[i].first) << i;
      EXPECT_EQ(table[i].count, c.rows[i].count) << i;
    }
  }
  // A name of 256 characters drops its row; 255 are kept.
  const auto dir = std::filesystem::path(Home()) / "common" / "Tolvarin" / "config";
  // The 256-character row is dropped and adds nothing to the sum, so the 255-character row starts
  // at 0.
  std::ofstream(dir / "VXPadStores.ini") << "[Application1]\nName=" << longName << "\nStoreCount=1\n[Application2]\nName="
                                         << longName.substr(1) << "\nStoreCount=2\n";
  const std::vector<StoreOwner> table = vx::controller::ReadStoreTable();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].appName.size(), 255u);
  EXPECT_EQ(table[0].first, 0);
  EXPECT_EQ(table[0].count, 2);

  // The controller reads it when it is built.
  std::ofstream(dir / "VXPadStores.ini") << "[Application1]\nName=A\nStoreCount=2\n[Application2]\nName=B\nStoreCount=3\n";
  // The table is read only when a controller is built, hence the exit and Start after writing it.
  VXControlExit();
  auto& pad = Start();
  ASSERT_EQ(pad.Standby().Owners().size(), 2u);
  EXPECT_EQ(pad.Standby().Owners()[1].appName, u"B");
  EXPECT_EQ(pad.Standby().Owners()[1].first, 2);
}

TEST_F(ConfigurationTest, ConfigurationFolders) {
  const std::string x86 = Home() + "/x86";
  struct Case {
    const char* x86;
    size_t folders;
  };
  // COMMONPROGRAMFILES(x86), whether unset or pointing at the same folder as COMMONPROGRAMFILES,
  // yields one folder; a different folder adds a second. In all three cases the COMMONPROGRAMFILES
  // folder comes last.
  for (const Case c : {Case{nullptr, 1}, Case{"same", 1}, Case{"other", 2}}) {
    if (!c.x86)
      unsetenv("COMMONPROGRAMFILES(x86)");
    else
      setenv("COMMONPROGRAMFILES(x86)", std::string(c.x86) == "same" ? (Home() + "/common").c_str() : x86.c_str(), 1);
    const auto dirs = vx::controller::ConfigDirectories();
    ASSERT_EQ(dirs.size(), c.folders) << (c.x86 ? c.x86 : "unset");
    EXPECT_EQ(dirs.back(), std::filesystem::path(Home()) / "common" / "Tolvarin" / "config");
  }
}

}  // namespace
