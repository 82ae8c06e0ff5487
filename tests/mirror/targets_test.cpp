// Target selection and the checks that need no pad: every refusal here
// happens before anything is sent (the mirror's pad index names no pad, so
// a message would fail with -8).
#include <gtest/gtest.h>

#include "controller/cvxpad_lib.h"
#include "controller/display/display_mirror.h"
#include "controller/status.h"
#include "picture.h"

namespace vx::controller {
namespace {

// Fills in only the model, firmware and display sizes. Models 15 and 16 get displayheight 960 but
// displayheight2 480, which is the gap between the 960 memory and the 480 screen that the size and
// crop tests below rely on.
PadInfo Record(uint32_t model, uint32_t fwMajor, uint32_t fwMinor) {
  PadInfo p{};
  p.modelnumber = model;
  p.fwmajor = fwMajor;
  p.fwminor = fwMinor;
  switch (model) {
    case 1: case 2: p.displaywidth = p.displaywidth2 = 320; p.displayheight = p.displayheight2 = 160; break;
    case 5: case 6: p.displaywidth = p.displaywidth2 = 320; p.displayheight = p.displayheight2 = 200; break;
    case 15: case 16: p.displaywidth = p.displaywidth2 = 800; p.displayheight = 960; p.displayheight2 = 480; break;
    default: p.displaywidth = p.displaywidth2 = 640; p.displayheight = p.displayheight2 = 480; break;
  }
  return p;
}

// The last three fields go, in order, to the DisplayMirror constructor after the record. For
// Trell, 3 displays put the first store target at 3, and 2 full stores plus 8 display stores make
// the 10 stores checked below.
struct Pad {
  uint32_t model, fwMajor, fwMinor;
  int displays, fullStores, displayStores;
};

constexpr Pad kVaren{2, 2, 20, 2, 1, 0};
constexpr Pad kQuil{5, 1, 10, 2, 1, 0};
constexpr Pad kMorva1{11, 1, 40, 3, 2, 0};
constexpr Pad kTrell{15, 1, 40, 3, 2, 8};
// Differs from kFaxon only in firmware minor (30 against 40), which decides whether keypad
// inversion pins the target.
constexpr Pad kOldFaxon{21, 1, 30, 3, 2, 16};
constexpr Pad kFaxon{21, 1, 40, 3, 2, 16};

class MirrorTargetsTest : public ::testing::Test {
 protected:
  // Each call replaces mirror_, so a reference returned by an earlier call must not be used after
  // the next one.
  DisplayMirror& Make(const Pad& p) {
    mirror_ = std::make_unique<DisplayMirror>(controller_, -1, Record(p.model, p.fwMajor, p.fwMinor), p.displays,
                                              p.fullStores, p.displayStores);
    EXPECT_EQ(mirror_->Build(), 0);
    return *mirror_;
  }
  CVXPadLib controller_;
  std::unique_ptr<DisplayMirror> mirror_;
};

TEST_F(MirrorTargetsTest, TargetsEachModelOffers) {
  struct Case {
    const char* name;
    Pad pad;
    int target;
    int result;
  };
  // result is the accepted target number, or the error code that SetTarget must return.
  const Case cases[] = {
      {"Quil has no overlay buffer", kQuil, 2, kCtlInvalidArgument},
      {"Quil has no store targets", kQuil, 3, kCtlInvalidArgument},
      {"Varen store target", kVaren, 2, kCtlInvalidArgument},
      {"Varen foreground", kVaren, 0, 0},
      {"Varen background", kVaren, 1, 1},
      {"Quil host-only bitmap", kQuil, 1000, 1000},
      {"Morva1 overlay buffer", kMorva1, 2, 2},
      {"beyond the stores", kTrell, 3 + 10, kCtlInvalidArgument},
      {"unknown negative", kTrell, -3, kCtlInvalidArgument},
      {"between", kTrell, 999, kCtlInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayMirror& m = Make(c.pad);
    EXPECT_EQ(m.SetTarget(c.target), c.result);
    // Only an accepted target is checked against drawTarget; a refusal has no target to compare.
    if (c.result >= 0) {
      EXPECT_EQ(m.Table().drawTarget, c.result);
    }
  }
}

TEST_F(MirrorTargetsTest, TargetSizesFollowTheBufferOrStore) {
  DisplayMirror& m = Make(kTrell);
  EXPECT_EQ(m.Table().firstStoreTarget, 3);
  EXPECT_EQ(m.Table().totalStores, 10);
  EXPECT_EQ(m.Store(0)->Height(CMemoryBitmap::kWhole), 960);
  EXPECT_EQ(m.Store(2)->Height(CMemoryBitmap::kWhole), 480);
  ASSERT_EQ(m.SetTarget(0), 0);
  EXPECT_EQ(m.TargetWidth(), 800);
  EXPECT_EQ(m.TargetHeight(), 960);
  ASSERT_EQ(m.SetTarget(2), 2);
  EXPECT_EQ(m.TargetWidth(), 800);
  EXPECT_EQ(m.TargetHeight(), 480);
  ASSERT_EQ(m.SetTarget(1000), 1000);
  // The host-only bitmap is expected to be 480 tall after target 2 was selected, not the 960 of
  // buffer 0.
  EXPECT_EQ(m.TargetHeight(), 480);
  EXPECT_TRUE(m.Table().hostOnly);
}

TEST_F(MirrorTargetsTest, StateRefusals) {
  DisplayMirror& m = Make(kFaxon);
  // Signing state 1 refuses the foreground with kCtlContentSigning, while state 5 lets the
  // background through.
  m.contentSigningState = 1;
  EXPECT_EQ(m.SetTarget(0), kCtlContentSigning);
  m.contentSigningState = 5;
  EXPECT_EQ(m.SetTarget(1), 1);

  // Host-inverted keypad hotspots pin the target to the foreground, on
  // firmware that does not invert them itself.
  DisplayMirror& old = Make(kOldFaxon);
  old.keypadInversionActive = true;
  EXPECT_EQ(old.SetTarget(1), kCtlKeypadTarget);
  EXPECT_EQ(old.SetTarget(0), 0);
  DisplayMirror& current = Make(kFaxon);
  current.keypadInversionActive = true;
  EXPECT_EQ(current.SetTarget(1), 1);
}

TEST_F(MirrorTargetsTest, EraseOutsideTheBufferSendsNothing) {
  DisplayMirror& m = Make(kTrell);
  // These three rectangles miss the 800-wide buffer or are empty, so each returns 0 without a
  // message: the first starts at x 800, the second ends at 0,0, the third has zero width.
  EXPECT_EQ(m.EraseBuffer(0, Rect{800, 0, 900, 50}, 0), 0);
  EXPECT_EQ(m.EraseBuffer(1, Rect{-50, -50, 0, 0}, 180), 0);
  EXPECT_EQ(m.EraseBuffer(0, Rect{10, 10, 10, 50}, 0), 0);
  // Target 3 is Trell's first store, not a buffer.
  EXPECT_EQ(m.EraseBuffer(3, Rect{0, 0, 10, 10}, 0), kCtlInvalidArgument);
  // Inside, it does reach for the pad (which does not exist here).
  EXPECT_EQ(m.EraseBuffer(0, Rect{0, 0, 10, 10}, 0), -8);
}

TEST_F(MirrorTargetsTest, CropRectToTargetOrScreen) {
  DisplayMirror& m = Make(kTrell);
  // A null rectangle is refused before any cropping.
  EXPECT_EQ(m.CropRect(nullptr, false), kCtlNullPointer);
  Rect r{-10, 400, 900, 700};
  // With false the rectangle is cropped to the 800 by 960 foreground, so its bottom of 700 stays.
  // With true it is cropped to the 480-line screen.
  ASSERT_EQ(m.CropRect(&r, false), 0);
  EXPECT_EQ(r, (Rect{0, 400, 800, 700}));
  r = Rect{-10, 400, 900, 700};
  ASSERT_EQ(m.CropRect(&r, true), 0);
  EXPECT_EQ(r, (Rect{0, 400, 800, 480}));
  // A non-zero signState crops to the screen even when false is passed.
  m.signState = 1;
  r = Rect{-10, 400, 900, 700};
  ASSERT_EQ(m.CropRect(&r, false), 0);
  EXPECT_EQ(r, (Rect{0, 400, 800, 480}));
  // An inverted rectangle (right below left) comes back unchanged and still returns 0.
  r = Rect{50, 50, 40, 60};
  ASSERT_EQ(m.CropRect(&r, false), 0);
  EXPECT_EQ(r, (Rect{50, 50, 40, 60}));
}

TEST_F(MirrorTargetsTest, StoreModesAndTheHostOnlyBitmap) {
  DisplayMirror& m = Make(kTrell);
  int mode = -1;
  // Mode 3 is accepted and mode 4 refused. Store 10 lies past the stores 0 to 9, so it gets
  // kCtlResource.
  EXPECT_EQ(m.SetStoreMode(4, 3), 0);
  EXPECT_EQ(m.StoreMode(4, &mode), 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(m.SetStoreMode(4, 4), kCtlInvalidArgument);
  EXPECT_EQ(m.SetStoreMode(10, 1), kCtlResource);
  EXPECT_EQ(m.StoreMode(10, &mode), kCtlResource);

  // Drawing into the host-only bitmap sends nothing.
  ASSERT_EQ(m.SetTarget(1000), 1000);
  EXPECT_EQ(m.DrawInCurrentTarget(0, 0, nullptr), kCtlNullPointer);
  const test::Picture pic = test::Picture::Solid(20, 20, 0x0000FF);
  // The 20 by 20 picture placed at -5,-5 keeps only its part inside the bitmap, so its single
  // layer is 15 wide.
  EXPECT_EQ(m.DrawInCurrentTarget(-5, -5, &pic.bmp), 0);
  ASSERT_EQ(m.HostOnlyBitmap()->LayerCount(), 1);
  EXPECT_EQ(m.HostOnlyBitmap()->Width(0), 15);
  // Selecting it again starts it afresh.
  ASSERT_EQ(m.SetTarget(1000), 1000);
  EXPECT_TRUE(m.HostOnlyBitmap()->IsEmpty());
}

}  // namespace
}  // namespace vx::controller
