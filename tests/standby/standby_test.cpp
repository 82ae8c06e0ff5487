// Standby picture, slideshow, standby id and store reservation against the
// simulated pad, through the C interface: what the pad shows once the
// application has closed it and the pad is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VXPadLib.h"
#include "commands/display/display_commands.h"
#include "content/content_fixture.h"
#include "controller/cvxpad_lib.h"
#include "controller/display/empty_image_hash.h"
#include "controller/display/store_hash.h"
#include "controller/standby/standby_stores.h"

namespace standbytest {
namespace {

using contenttest::ContentTest;
using contenttest::Model;
using vx::controller::StandbyStores;
using vx::controller::StoreHash;
using vx::controller::StoreOwner;

const Model kTrell{"Trell", 16, 1, 40};
const Model kMorva2{"Morva2", 11, 2, 20};
const Model kMorva1{"Morva1", 12, 1, 40};
const Model kVaren{"Varen", 2, 2, 20};

// A picture that differs per `seed`: colour bands on colour pads, black
// and white blocks on monochrome ones (so that the pad's depth keeps it).
vx::sigdata::VXBitmap Picture(int w, int h, int seed, bool mono) {
  vx::sigdata::VXBitmap b = vx::sigdata::VXBitmap::Create(w, h, 24, 0xFFFFFF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Row(y) + 3 * x;
      if (mono) {
        const bool ink = ((x / (8 + 4 * seed)) + (y / 8)) % 2 == 0;
        p[0] = p[1] = p[2] = ink ? 0 : 255;
      } else {
        p[0] = static_cast<uint8_t>((x * 255 / w + 80 * seed) % 256);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = static_cast<uint8_t>(60 * seed + ((x / 16 + y / 16) % 2 ? 0 : 120));
      }
    }
  }
  return b;
}

class StandbyTest : public ContentTest {
 protected:
  // The pad's visible size and depth, as the simulator has them.
  int Width() const { return static_cast<int>(sim_->info().visWidth); }
  int Height() const { return static_cast<int>(sim_->info().visHeight); }
  bool Mono() const { return !sim_->info().colour(); }

  std::u16string WritePicture(int seed) {
    const std::string path = dir_ + "/standby" + std::to_string(seed) + ".png";
    vx::sigdata::EncodeImageToFile(Picture(Width(), Height(), seed, Mono()), path.c_str(), vx::sigdata::kImagePng, 24);
    return std::u16string(path.begin(), path.end());
  }

  // The pad's screenshot equals picture `seed` at the pad's colour depth.
  void ExpectScreenShowsPicture(int seed) {
    const std::string shotPath = dir_ + "/idle.png";
    std::string error;
    ASSERT_TRUE(sim_->SaveScreenshot(shotPath, &error)) << error;
    const vx::sigdata::VXBitmap shot = ReadPng(shotPath);
    const vx::sigdata::VXBitmap want = Picture(Width(), Height(), seed, Mono());
    ASSERT_EQ(shot.Width(), Width());
    ASSERT_EQ(shot.Height(), Height());
    int wrong = 0;
    for (int y = 0; y < Height() && wrong < 5; ++y) {
      for (int x = 0; x < Width() && wrong < 5; ++x) {
        const uint8_t* s = want.Row(y) + 3 * x;
        const uint8_t* p = shot.Row(y) + 3 * x;
        uint8_t r, g, b;
        vxsim::Rgb565ToRgb(vx::controller::PadRgb565(s), r, g, b);
        if (p[0] != b || p[1] != g || p[2] != r) {
          ++wrong;
          ADD_FAILURE() << "picture " << seed << " pixel " << x << "," << y << ": want " << int(r) << "," << int(g)
                        << "," << int(b) << " screen " << int(p[2]) << "," << int(p[1]) << "," << int(p[0]);
        }
      }
    }
  }

  // The application closes the pad and the pad is left alone.
  void CloseAndLeaveIdle() {
    ASSERT_EQ(VXDeviceClose(0), 0);
    EXPECT_FALSE(sim_->Idle());
    sim_->EnterIdle();
    ASSERT_TRUE(sim_->Idle());
  }

  int FirstStoreTarget() { return Controller()->Display()->Table().firstStoreTarget; }
  int FullStores() { return static_cast<int>(sim_->info().fullStores); }
};

class StandbyImageTest : public StandbyTest, public ::testing::WithParamInterface<Model> {};

TEST_P(StandbyImageTest, IsWhatTheIdlePadShows) {
  OpenPad(GetParam());
  const std::u16string path = WritePicture(1);
  // Something else on the screen while the application runs.
  ASSERT_GE(VXDisplaySetText(10, 10, 0, u"Application"), 0);
  ASSERT_EQ(VXDisplaySetStandbyImageFromFileEx(reinterpret_cast<const VXWCHAR*>(path.c_str()), 5000), 0);
  CloseAndLeaveIdle();
  ExpectScreenShowsPicture(1);

  // The host speaks again: the pad is driven, not idle.
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  EXPECT_FALSE(sim_->Idle());
}

INSTANTIATE_TEST_SUITE_P(Models, StandbyImageTest,
                         ::testing::Values(contenttest::kFaxon, contenttest::kBryla, contenttest::kQuil, kTrell,
                                           kMorva1, kMorva2, kVaren),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandbyTest, StandbyIdIsTheStandbyStoresHash) {
  OpenPad(contenttest::kFaxon);
  int size = -1;
  // A fresh pad: no protected store, so no id.
  EXPECT_EQ(VXDisplayGetStandbyId(nullptr, &size), 0);
  EXPECT_EQ(size, 0);
  BYTE none[4] = {'x', 'x', 'x', 'x'};
  size = sizeof none;
  EXPECT_EQ(VXDisplayGetStandbyId(none, &size), 0);
  EXPECT_EQ(none[0], 'x');

  const std::u16string path = WritePicture(2);
  ASSERT_EQ(VXDisplaySetStandbyImageFromFile(reinterpret_cast<const VXWCHAR*>(path.c_str())), 0);
  const uint32_t standby = static_cast<uint32_t>(FullStores());
  // Protected on the pad, and only that store.
  sim_->WithState([&](vxsim::PadState& st) {
    for (uint32_t n = 0; n < st.stores.size(); ++n) EXPECT_EQ(st.stores[n].protect, n == standby) << n;
  });
  ASSERT_EQ(VXDisplayGetStandbyId(nullptr, &size), 1);
  ASSERT_EQ(size, 32);
  std::vector<BYTE> id(32);
  ASSERT_EQ(VXDisplayGetStandbyId(id.data(), &size), 1);
  std::string want;
  char hex[3];
  for (uint8_t b : sim_->StoreHash(standby)) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    want += hex;
  }
  EXPECT_EQ(std::string(id.begin(), id.end()), want);
}

// Three pictures in three stores, shown one after the other by the idle
// pad: one time per slide (pairs) on the Faxon and Trell, a common time on
// the Morva2.
struct SlideCase {
  Model model;
  const char16_t* durations;
};

class SlideshowTest : public StandbyTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideshowTest, ThreePicturesInTurn) {
  OpenPad(GetParam().model);
  const int first = FullStores();  // the display-size stores
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(VXDisplaySetTarget(FirstStoreTarget() + first + 1 + k), FirstStoreTarget() + first + 1 + k);
    const std::u16string path = WritePicture(k + 3);
    ASSERT_EQ(VXDisplaySetImageFromFile(0, 0, reinterpret_cast<const VXWCHAR*>(path.c_str())), 0);
  }
  ASSERT_EQ(VXDisplaySetTarget(0), 0);
  const std::string slides =
      std::to_string(first + 1) + "," + std::to_string(first + 2) + "," + std::to_string(first + 3) + ",";
  const std::u16string wide(slides.begin(), slides.end());
  ASSERT_EQ(VXDisplayConfigSlideShowEx(reinterpret_cast<const VXWCHAR*>(wide.c_str()),
                                       reinterpret_cast<const VXWCHAR*>(GetParam().durations)),
            3);
  CloseAndLeaveIdle();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ExpectScreenShowsPicture(k + 3);
    sim_->AdvanceIdle(20000);
  }
  ExpectScreenShowsPicture(3);  // round again
}

INSTANTIATE_TEST_SUITE_P(Models, SlideshowTest,
                         ::testing::Values(SlideCase{contenttest::kFaxon, u"20000,20000,20000,"},
                                           SlideCase{kTrell, u"20000,20000,20000"},
                                           SlideCase{kMorva2, u"20000,"}),
                         [](const auto& info) { return std::string(info.param.model.name); });

TEST_F(StandbyTest, DurationsAreLimited) {
  OpenPad(kMorva2);
  // One duration for two slides: a common time, limited to 100..300000.
  ASSERT_EQ(VXDisplayConfigSlideShowEx(reinterpret_cast<const VXWCHAR*>(u"2,3,"),
                                       reinterpret_cast<const VXWCHAR*>(u"50")),
            2);
  sim_->WithState([](vxsim::PadState& st) { EXPECT_EQ(st.slideTime, 100u); });
  ASSERT_EQ(VXDisplayConfigSlideShow(reinterpret_cast<const VXWCHAR*>(u"2,3,"), 400000), 2);
  sim_->WithState([](vxsim::PadState& st) {
    EXPECT_EQ(st.slideTime, 300000u);
    EXPECT_EQ(st.slideList, (vxsim::Bytes{2, 3}));
    EXPECT_TRUE(st.slideshowRunning);
  });
  // Off again.
  EXPECT_EQ(VXDisplayConfigSlideShowEx(nullptr, nullptr), 0);
  sim_->WithState([](vxsim::PadState& st) { EXPECT_FALSE(st.slideshowRunning); });
  // Slides without durations; malformed lists.
  EXPECT_EQ(VXDisplayConfigSlideShowEx(reinterpret_cast<const VXWCHAR*>(u"2,"), nullptr), -1);
  EXPECT_EQ(VXDisplayConfigSlideShowEx(reinterpret_cast<const VXWCHAR*>(u"2,x,"),
                                       reinterpret_cast<const VXWCHAR*>(u"1000")),
            -3);
  EXPECT_EQ(VXDisplayConfigSlideShowEx(reinterpret_cast<const VXWCHAR*>(u"99,"),
                                       reinterpret_cast<const VXWCHAR*>(u"1000")),
            -3);
}

TEST_F(StandbyTest, PairFormCounts) {
  OpenPad(contenttest::kFaxon);
  ASSERT_EQ(VXDisplayConfigSlideShowEx(reinterpret_cast<const VXWCHAR*>(u"2;3;4;5"),
                                       reinterpret_cast<const VXWCHAR*>(u"30000;50;400000;2500")),
            4);
  sim_->WithState([](vxsim::PadState& st) {
    // 30000: seconds, 30; 50 -> 100 ms: one tenth; 400000 -> 300000: 255 s;
    // 2500: 25 tenths.
    EXPECT_EQ(st.slideList, (vxsim::Bytes{2 | 0x40, 30, 3, 1, 4 | 0x40, 255, 5, 25}));
    EXPECT_EQ(st.slideTime, 0xFFFFFFFFu);
  });
}

TEST(StandbyRulesTest, DurationsAndPairs) {
  EXPECT_EQ(StandbyStores::ClampDuration(50), 100);
  EXPECT_EQ(StandbyStores::ClampDuration(400000), 300000);
  EXPECT_EQ(StandbyStores::ClampDuration(-5), 100);
  struct Case {
    int ms;
    uint8_t storeByte, count;
  } cases[] = {{30000, 0x40 | 7, 30}, {25500, 7, 255}, {25600, 0x40 | 7, 25}, {100, 7, 1},
               {99, 7, 1},           {255000, 0x40 | 7, 255}, {300000, 0x40 | 7, 255}, {1000, 7, 10}};
  for (const Case& c : cases) {
    const auto pair = StandbyStores::Pair(7, c.ms);
    EXPECT_EQ(pair[0], c.storeByte) << c.ms;
    EXPECT_EQ(pair[1], c.count) << c.ms;
  }
  std::vector<long> n;
  EXPECT_TRUE(StandbyStores::ParseNumbers(u"1,-2;30", &n));
  EXPECT_EQ(n, (std::vector<long>{1, -2, 30}));
  EXPECT_TRUE(StandbyStores::ParseNumbers(u"", &n));
  EXPECT_TRUE(n.empty());
  EXPECT_FALSE(StandbyStores::ParseNumbers(u"1,,2", &n));
}

// The owner table of the configuration: Application1 A with 2 stores,
// Application2 B with 3.
class ReservationTest : public StandbyTest {
 protected:
  void SetUp() override {
    StandbyTest::SetUp();
    OpenPad(contenttest::kFaxon);
    Controller()->Standby().SetOwners({{u"A", 0, 2}, {u"B", 2, 3}});
  }
  int Reserve(const char16_t* app, int type = -1, int ignore = 0) {
    VXControlSetAppName(reinterpret_cast<const VXWCHAR*>(app));
    return Controller()->ReserveStore(type, ignore);
  }
  // Target number of display-size store d.
  int DisplayStore(int d) { return FirstStoreTarget() + FullStores() + d; }
  int Mode(int d) {
    int mode = -1;
    EXPECT_EQ(Controller()->GetStoreMode(FullStores() + d, &mode), 0);
    return mode;
  }
};

TEST_F(ReservationTest, EachApplicationGetsOnlyItsOwnStores) {
  EXPECT_EQ(Reserve(u"A"), DisplayStore(0));
  EXPECT_EQ(Mode(0), 2);
  EXPECT_EQ(Reserve(u"B"), DisplayStore(2));
  // B's search passed A's stores: another application's.
  EXPECT_EQ(Mode(0), 3);
  EXPECT_EQ(Mode(1), 3);
  EXPECT_EQ(Mode(2), 2);
  // A store in use here is passed over: the application's next one.
  ASSERT_EQ(Controller()->SetStoreMode(FullStores() + 2, 1), 0);
  EXPECT_EQ(Reserve(u"B"), DisplayStore(3));
  // Through the display target as an application asks for it.
  VXControlSetAppName(reinterpret_cast<const VXWCHAR*>(u"A"));
  EXPECT_EQ(VXDisplaySetTarget(-1), DisplayStore(0));
}

TEST_F(ReservationTest, AllStoresForeignGivesTheBackground) {
  // An application the table does not name owns nothing.
  EXPECT_EQ(Reserve(u"C"), 1);
  for (int d = 0; d < static_cast<int>(sim_->info().displayStores); ++d) EXPECT_EQ(Mode(d), 3) << d;
  VXControlSetAppName(reinterpret_cast<const VXWCHAR*>(u"C"));
  EXPECT_EQ(VXDisplaySetTarget(-1), 1);
  // And A, with both its stores in use.
  ASSERT_EQ(Controller()->SetStoreMode(FullStores() + 0, 1), 0);
  ASSERT_EQ(Controller()->SetStoreMode(FullStores() + 1, 1), 0);
  EXPECT_EQ(Reserve(u"A"), 1);
}

TEST_F(ReservationTest, ProtectedStoreIsRefusedUnlessProtectionIsIgnored) {
  ASSERT_EQ(Controller()->SetLockState(FullStores() + 0, 1), 0);
  sim_->WithState([&](vxsim::PadState& st) { EXPECT_TRUE(st.stores[FullStores()].protect); });
  EXPECT_EQ(Reserve(u"A"), DisplayStore(1));
  EXPECT_EQ(Reserve(u"A", -1, 1), DisplayStore(0));
  // Both of A's protected: nothing left for A.
  ASSERT_EQ(Controller()->SetLockState(FullStores() + 1, 1), 0);
  EXPECT_EQ(Reserve(u"A"), 1);
}

// A row of VXPadStores.ini with a name but no valid count (-1) owns no
// store; the row after it starts one store early, as the table reads.
TEST_F(ReservationTest, RowWithoutCountOwnsNothing) {
  Controller()->Standby().SetOwners({{u"A", 0, -1}, {u"B", -1, 3}});
  EXPECT_EQ(Reserve(u"A"), 1);
  EXPECT_EQ(Reserve(u"B"), DisplayStore(0));
}

TEST_F(ReservationTest, TypeOutsideTheTwoGivesInvalidArgument) {
  EXPECT_EQ(Reserve(u"A", -3), -103);
  EXPECT_EQ(Reserve(u"A", 0), -103);
}

TEST_F(ReservationTest, ForeignStoreTargetIsNotReadBack) {
  EXPECT_EQ(Reserve(u"B"), DisplayStore(2));
  ASSERT_EQ(Mode(0), 3);
  VXControlSetAppName(reinterpret_cast<const VXWCHAR*>(u"B"));
  ASSERT_EQ(VXDisplaySetTarget(DisplayStore(0)), DisplayStore(0));
  int size = 0;
  EXPECT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 1, 4), -19);
  // B's own store is.
  ASSERT_EQ(VXDisplaySetTarget(DisplayStore(2)), DisplayStore(2));
  EXPECT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 1, 4), 0);
  EXPECT_GT(size, 0);
}

// The empty-picture hashes of the table are what freshly cleared stores
// report, per model and store size.
class EmptyHashTest : public StandbyTest, public ::testing::WithParamInterface<Model> {};

TEST_P(EmptyHashTest, TableHoldsWhatAClearedStoreReports) {
  vxsim::PadConfig cfg = Config(GetParam());
  const int total = static_cast<int>(vxsim::MakeModelInfo(cfg.model, cfg.fwMajor, cfg.fwMinor).totalStores());
  // Every store starts with an earlier session's picture.
  for (int n = 0; n < total; ++n) cfg.storedStores.push_back(static_cast<uint32_t>(n));
  OpenPad(cfg, 1);
  const int full = FullStores();
  std::vector<int> stores{0};
  if (full < total) stores.push_back(full);  // the first display-size store
  if (total - 1 > full) stores.push_back(total - 1);
  for (int n : stores) {
    SCOPED_TRACE(n);
    StoreHash pad{}, empty{};
    ASSERT_EQ(Controller()->GetDeviceHash(n, &pad, &empty), 0);
    EXPECT_EQ(pad, sim_->StoreHash(static_cast<uint32_t>(n)));
    EXPECT_NE(pad, empty);
    if (Mono()) {
      // Monochrome pads clear a store only with a picture: an all-white one.
      const int w = static_cast<int>(sim_->info().memWidth), h = static_cast<int>(sim_->info().memHeight);
      const int rowBytes = (w + 31) / 32 * 4;
      std::vector<uint8_t> white(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), 0);
      vx::commands::BITMAP bm{0, w, h, rowBytes, 1, 1, white.data()};
      ASSERT_EQ(vx::commands::APIStoreImage(Controller()->OpenIndex(), static_cast<uint32_t>(n), 0, 0, 1, &bm, nullptr),
                0);
    } else {
      ASSERT_EQ(
          vx::commands::APIStoreImage(Controller()->OpenIndex(), static_cast<uint32_t>(n), 0, 0, 1, nullptr, nullptr),
          0);
    }
    ASSERT_EQ(Controller()->GetDeviceHash(n, &pad, &empty), 0);
    EXPECT_EQ(pad, empty);
    EXPECT_EQ(pad, sim_->StoreHash(static_cast<uint32_t>(n)));
  }
  StoreHash pad{}, empty{};
  EXPECT_EQ(Controller()->GetDeviceHash(-1, &pad, &empty), -103);
  EXPECT_EQ(Controller()->GetDeviceHash(total + 1, &pad, &empty), -103);
}

INSTANTIATE_TEST_SUITE_P(Models, EmptyHashTest,
                         ::testing::Values(contenttest::kFaxon, contenttest::kBryla, contenttest::kQuil, kTrell,
                                           kMorva1, kMorva2, kVaren),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace standbytest
