/*
 * Table tests for two pure helpers, with no link opened. SplitAtBanks cuts an area of a
 * 1280-pixel-wide store into pieces, and the check functions test display and store numbers
 * against a PadDesk whose limits are set by hand.
 */
#include <gtest/gtest.h>

#include "commands/display/bank_split.h"
#include "commands/display/display_commands.h"
#include "link/pad_desk.h"

namespace vx::commands {
namespace {

// Store rows of 1280 pixels at 2 bytes: a 128 KiB bank is 51.2 rows, so bank 1
// starts at row 51, pixel 256; its first 2 KiB are pixels 256..1279 of row 51.
struct SplitCase {
  const char* name;
  int32_t x, y, w, h;
  std::vector<BankPiece> pieces;
};

}  // namespace
// Lets gtest failure messages print a BankPiece field by field, so a mismatched piece list can be
// read.
void PrintTo(const BankPiece& p, std::ostream* os) {
  *os << "{src " << p.srcX << "," << p.srcY << " size " << p.width << "x" << p.height << " at " << p.x << "," << p.y
      << "}";
}
namespace {

TEST(BankSplitTest, CutsOnlyWhenTheLastPixelLandsEarlyInANewBank) {
  // Worked numbers for the cuts. The full-rows case ends at row 51, pixel 1279, at byte
  // (51*1280+1279)*2 = 133118, which is 2046 bytes into bank 1, so it is cut. With 53 rows the
  // last pixel is at byte 135678, which is 4606 bytes into the bank, so nothing is cut.
  const SplitCase cases[] = {
      {"inside one bank", 0, 0, 100, 10, {}},
      {"last row crosses the boundary", 0, 0, 300, 52,
       {{0, 0, 300, 51, 0, 0}, {0, 51, 256, 1, 0, 51}, {256, 51, 44, 1, 256, 51}}},
      {"last row wholly in the new bank", 300, 0, 100, 52, {{0, 0, 100, 51, 300, 0}, {0, 51, 100, 1, 300, 51}}},
      {"full rows ending 2 bytes short of 2 KiB", 0, 0, 1280, 52,
       {{0, 0, 1280, 51, 0, 0}, {0, 51, 256, 1, 0, 51}, {256, 51, 1024, 1, 256, 51}}},
      {"last pixel past the first 2 KiB", 0, 0, 1280, 53, {}},
      {"single row across the boundary", 200, 51, 100, 1, {{0, 0, 100, 0, 200, 51}, {0, 0, 56, 1, 200, 51},
                                                           {56, 0, 44, 1, 256, 51}}},
      {"empty area", 0, 0, 0, 52, {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitAtBanks(1280, c.x, c.y, c.w, c.h), c.pieces) << c.name;
  }
}

TEST(DisplayNumberTest, DisplaysAndStoresHaveTheirSizes) {
  PadDesk pad;
  pad.info.displaywidth = 640;
  pad.info.displayheight = 960;
  pad.info.displayheight2 = 480;
  pad.info.mfg29 = 3;
  pad.info.mfg33 = 2;
  pad.info.mfg45 = 8;
  RECT r{};
  // With three displays, 0 to 2 are valid. 0xFFFFFFFF is refused like 3 rather than wrapping to a
  // small number.
  EXPECT_EQ(CheckDisplayNumber(&pad, 2, &r), 0);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 960);
  EXPECT_EQ(CheckDisplayNumber(&pad, 3, &r), -23);
  EXPECT_EQ(CheckDisplayNumber(&pad, 0xFFFFFFFF, &r), -23);

  // Stores below mfg33 (0 and 1) are full-size. The 8 stores after them (2 to 9) have the display
  // height 480, so 10 is the first refused.
  EXPECT_EQ(CheckStoreNumber(&pad, 1, &r), 0);
  EXPECT_EQ(r.bottom, 960);  // full-size store
  EXPECT_EQ(CheckStoreNumber(&pad, 2, &r), 0);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);  // display-size store
  EXPECT_EQ(CheckStoreNumber(&pad, 9, &r), 0);
  EXPECT_EQ(CheckStoreNumber(&pad, 10, &r), -3);
}

}  // namespace
}  // namespace vx::commands
