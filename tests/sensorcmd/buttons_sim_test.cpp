// Hotspot states from the pen on the virtual pad, read and cleared through
// APIIsButtonPressed; APIClearAllButtons removes the hotspots and the
// notifications still waiting at the caller's window.
#include "core/open_params.h"
#include "pen_script.h"
#include "sign_fixture.h"

namespace vx::commands::test {
namespace {

std::mutex gRemovedLock;
std::vector<std::pair<void*, uint32_t>> gRemoved;

void RecordRemoved(void* window, uint32_t message) {
  std::lock_guard g(gRemovedLock);
  gRemoved.emplace_back(window, message);
}

class ButtonsTest : public SimPadTest {
 protected:
  void SetUp() override { vx::core::SetWindowMessaging(nullptr, &RecordRemoved); }
  void TearDown() override {
    SimPadTest::TearDown();
    vx::core::SetWindowMessaging(nullptr, nullptr);
  }

  void AddHotspot(int index, int32_t l, int32_t t, int32_t r, int32_t b) {
    RECT rect{l, t, r, b};
    int32_t flags = 1 | 4;  // fixed, reports events
    ASSERT_EQ(APIAdvancedButton(index_, kButtonSet, index, &rect, &flags), 0);
  }

  int32_t StateOf(int index) {
    std::lock_guard g(pad_->link.hotspotlock);
    return pad_->link.hotspots[index].state;
  }
};

TEST_F(ButtonsTest, PenStatesAreReadOnceAndClearedWithTheButtons) {
  StartSim(12, 2, 20);
  AddHotspot(0, 20, 20, 100, 100);
  AddHotspot(1, 200, 20, 300, 100);
  AddHotspot(5, 400, 300, 500, 400);  // never touched; the last entry in use

  // A tap released inside hotspot 0; a stroke that starts in hotspot 1 and
  // leaves it.
  vxsim::PenScript script;
  std::string error;
  ASSERT_TRUE(vxsim::ParsePenScript("0 50 50 0.5\n100 60 60 0.5\n101 60 60 0\n"
                                    "200 210 50 0.5\n300 400 50 0.5\n301 400 50 0\n",
                                    script, &error))
      << error;
  sim_->PlayPen(script);
  ASSERT_TRUE(sim_->WaitPenIdle(10000));
  for (int i = 0; i < 300 && (StateOf(0) != 4 || StateOf(1) != 2); ++i) platform::SleepMs(10);

  int32_t count = 0;
  ASSERT_EQ(APIIsButtonPressed(index_, nullptr, &count), 0);
  EXPECT_EQ(count, 6);

  int32_t states[10];
  std::fill(std::begin(states), std::end(states), -7);
  count = 10;
  ASSERT_EQ(APIIsButtonPressed(index_, states, &count), 0);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(std::vector<int32_t>(states, states + 7), (std::vector<int32_t>{4, 2, 0, 0, 0, 0, -7}));
  count = 2;
  ASSERT_EQ(APIIsButtonPressed(index_, states, &count), 0);
  EXPECT_EQ(std::vector<int32_t>(states, states + 2), (std::vector<int32_t>{0, 0})) << "read once";
  EXPECT_EQ(APIIsButtonPressed(index_, states, nullptr), kStatusNullPointer);

  void* const window = reinterpret_cast<void*>(0x1234);
  pad_->open.window = window;
  pad_->open.msghotspotpressed = 101;
  pad_->open.msghotspotleft = 102;
  pad_->open.msghotspotreentered = 103;
  pad_->open.msghotspotreleased = 104;
  {
    std::lock_guard g(gRemovedLock);
    gRemoved.clear();
  }
  ASSERT_EQ(APIClearAllButtons(index_), 0);
  ASSERT_EQ(APIIsButtonPressed(index_, nullptr, &count), 0);
  EXPECT_EQ(count, 0);
  std::lock_guard g(gRemovedLock);
  EXPECT_EQ(gRemoved, (std::vector<std::pair<void*, uint32_t>>{{window, 101}, {window, 102}, {window, 103}, {window, 104}}));
}

// The scroll area and pen scrolling reach the pad; a signing cannot start
// while pen scrolling is on, and switching it off brings back the position
// the pad has scrolled to.
TEST_F(ButtonsTest, ScrollAreaAndPenScrolling) {
  StartSim(22, 1, 50);  // Faxon: memory 1280 x 1600, screen 1280 x 800
  SetWindow(0, 100, 100, 600, 400);
  RECT area{0, 0, 1280, 1600};
  ASSERT_EQ(APIAdvancedButton(index_, kButtonScrollArea, 0, &area, nullptr), 0);
  sim_->WithState([](vxsim::PadState& st) {
    EXPECT_EQ(std::make_tuple(st.scrollArea.left, st.scrollArea.top, st.scrollArea.right, st.scrollArea.bottom),
              std::make_tuple(0, 0, 1280, 1600));
  });
  RECT to{0, 300, 0, 0};
  ASSERT_EQ(APIAdvancedButton(index_, kButtonScrollTo, 0, &to, nullptr), 0);
  RECT pos{};
  ASSERT_EQ(APIAdvancedButton(index_, kButtonScrollPos, 0, &pos, nullptr), 0);
  EXPECT_EQ(std::make_pair(pos.left, pos.top), std::make_pair(0, 300));
  sim_->WithState([](vxsim::PadState& st) { EXPECT_EQ(st.scrollY, 300u); });

  int32_t on = 1;
  ASSERT_EQ(APIAdvancedButton(index_, kButtonPenScroll, 0, nullptr, &on), 0);
  EXPECT_EQ(APIStartRead(index_, nullptr, 0, 0, 0), kStatusPenScrolling);
  int32_t off = 0;
  ASSERT_EQ(APIAdvancedButton(index_, kButtonPenScroll, 0, nullptr, &off), 0);
  ASSERT_EQ(APIStartRead(index_, nullptr, 0, 0, 0), 0);
  ASSERT_EQ(APIStopRead(index_), 0);

  // The pad reports where it stands when its scrolling is switched off.
  sim_->WithState([](vxsim::PadState& st) { st.scrollY = 420; });
  ASSERT_EQ(SetPenScrollEnable(pad_, false), 0);
  EXPECT_EQ(pad_->link.scrollpos[1], 420);
}

}  // namespace
}  // namespace vx::commands::test
