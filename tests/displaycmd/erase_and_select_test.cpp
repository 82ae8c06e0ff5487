/*
 * Tests for erasing and for choosing displays. For each pad family they check the exact messages
 * APIEraseDisplay, APISetDisplay and APISetDisplayBacklight send through the scripted pad. They
 * also check the link state these calls leave, such as scroll positions, hotspots and overlay
 * rectangles. The last test checks how lookups fail for unknown or closed pads.
 */
#include "display_fixture.h"

namespace vx::commands::test {
namespace {

using EraseTest = DisplayCommandTest;

TEST_F(EraseTest, WholeMemoryUsesTheShortFormOnEveryPad) {
  for (uint32_t model : {1u, 12u, 31u}) {
    SCOPED_TRACE(model);
    Close();
    const PadSetup s = Family(model, 1, 0);
    Open(s);
    // A rectangle covering the whole memory must give the same short form as a null rectangle.
    const RECT whole{0, 0, static_cast<int32_t>(s.memWidth), static_cast<int32_t>(s.memHeight)};
    ASSERT_EQ(APIEraseDisplay(index_, 0x0000FF, &whole), 0);  // red
    ASSERT_EQ(APIEraseDisplay(index_, 0xFF8040, nullptr), 0);
    const std::vector<Msg> sent = Sent(2);
    ASSERT_EQ(sent.size(), 2u);
    // Colours are 0xBBGGRR. 0x0000FF becomes RGB565 0xF800, sent low byte first.
    EXPECT_EQ(sent[0], (Msg{0x86, 0x00, 0xF8, 0, 0}));
    // 0x4000 | 0x0400 | 0x001F = 0x441F.
    EXPECT_EQ(sent[1], (Msg{0x86, 0x1F, 0x44, 0, 0}));  // R 0x40, G 0x80, B 0xFF
  }
}

TEST_F(EraseTest, RectangleFormsByModel) {
  Open(Family(15, 1, 0));  // Trell: the pad fills rectangles itself
  const RECT r{10, 20, 110, 70};
  ASSERT_EQ(APIEraseDisplay(index_, 0xFFFFFF, &r), 0);
  const std::vector<Msg> sent = Sent(1);
  ASSERT_EQ(sent.size(), 1u);
  // Type, colour, then x, y, width and height as 32-bit little-endian values. (10, 20, 110, 70)
  // gives width 100 and height 50, and white gives 0xFFFF.
  ASSERT_EQ(sent[0].size(), 21u);
  EXPECT_EQ(sent[0][0], 0xA6);
  EXPECT_EQ(U32(sent[0], 1), 0xFFFFu);
  EXPECT_EQ(U32(sent[0], 5), 10u);
  EXPECT_EQ(U32(sent[0], 9), 20u);
  EXPECT_EQ(U32(sent[0], 13), 100u);
  EXPECT_EQ(U32(sent[0], 17), 50u);

  // The reversed rectangle succeeds without sending anything. The outside one has right 801, past
  // the 800-wide memory, so it is refused with -3 before anything is sent.
  const RECT reversed{50, 20, 40, 70};  // right below left: nothing to erase
  EXPECT_EQ(APIEraseDisplay(index_, 0, &reversed), 0);
  const RECT outside{700, 0, 801, 10};
  EXPECT_EQ(APIEraseDisplay(index_, 0, &outside), -3);
  EXPECT_EQ(Sent().size(), 1u);
}

// Pads without the rectangle form get an image of the colour.
struct FillCase {
  const char* name;
  uint32_t model, fwmajor, fwminor;
  uint32_t colour;
  uint16_t bpp;
  uint32_t type;          // encoding the pad receives
  uint32_t parameter;     // type 3: the two colours; type 4: palette size
};

TEST_F(EraseTest, OlderPadsGetAnImageOfTheColour) {
  const FillCase cases[] = {
      // Monochrome: aligned 1-bpp rows, black stays black.
      {"Varen white", 1, 2, 0, 0xFFFFFF, 1, 0, 2},
      {"Varen black", 1, 2, 0, 0x000000, 1, 0, 2},
      // Morva before 1.7: run-length images of one colour.
      {"Morva 1.6 black", 12, 1, 6, 0x000000, 1, 3, 0x0000FFFF},
      {"Morva 1.6 grey", 12, 1, 6, 0x808080, 24, 4, 1},
      {"Morva 1.6 blue", 12, 1, 6, 0xFF0000, 24, 4, 1},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    Open(Family(c.model, c.fwmajor, c.fwminor));
    // This gives x 16, y 3, width 24 and height 2 in the header.
    const RECT r{16, 3, 40, 5};
    ASSERT_EQ(APIEraseDisplay(index_, c.colour, &r), 0);
    const std::vector<Msg> headers = SentOfType(0x84);
    ASSERT_EQ(headers.size(), 1u);
    const Msg& h = headers[0];
    EXPECT_EQ(U32(h, 1), 16u);
    EXPECT_EQ(U32(h, 5), 3u);
    EXPECT_EQ(U32(h, 9), 24u);
    EXPECT_EQ(U32(h, 13), 2u);
    EXPECT_EQ(U32(h, 17), c.type);
    EXPECT_EQ(U32(h, 21), c.parameter);
    const std::vector<Msg> data = SentOfType(0x60);
    ASSERT_EQ(data.size(), 1u);
    // 24 pixels starting on a byte boundary make 3 whole bytes per row, and 2 rows make the 6
    // bytes after the type byte. A set bit is black.
    if (c.type == 0) {  // 3 bytes per row at x = 16: all set for black, clear for white
      const uint8_t fill = c.colour == 0 ? 0xFF : 0x00;
      EXPECT_EQ(Msg(data[0].begin() + 1, data[0].begin() + 7), Msg(6, fill));
    } else if (c.type == 4) {  // the palette entry is the colour in RGB565
      // For grey 0x808080 this is 0x8000 | 0x0400 | 0x0010 = 0x8410. For blue 0xFF0000 it is
      // 0x001F.
      const uint32_t r5 = (c.colour & 0xF8) << 8, g6 = ((c.colour >> 8) & 0xFC) << 3, b5 = (c.colour >> 16) >> 3;
      EXPECT_EQ(U16(data[0], 1), r5 | g6 | b5);
    }
  }
}

using SetDisplayTest = DisplayCommandTest;

TEST_F(SetDisplayTest, KeepEverythingUsesTheDisplayParameterEvenOnBryla) {
  Open(Family(32, 1, 0));
  ASSERT_EQ(APISetDisplay(index_, 1, 2, kKeepOffset, kKeepOffset, kKeepAll), 0);
  const std::vector<Msg> sent = Sent(1);
  ASSERT_EQ(sent.size(), 1u);
  // A parameter write to id 35: length 4, then the drawn display 1 and the shown display 2.
  EXPECT_EQ(sent[0], (Msg{0x10, 35, 4, 0x01, 0x02, 0, 0}));

  // The preset 9s show that both outputs are overwritten.
  uint32_t draw = 9, show = 9;
  ASSERT_EQ(APIGetDisplay(index_, &draw, &show), 0);
  EXPECT_EQ(draw, 1u);
  EXPECT_EQ(show, 2u);
  EXPECT_EQ(APIGetDisplay(index_, nullptr, &show), -1);
  // Family 32 has three displays, so 3 is refused whether it is drawn or shown.
  EXPECT_EQ(APISetDisplay(index_, 3, 0, kKeepOffset, kKeepOffset, kKeepAll), -23);
  EXPECT_EQ(APISetDisplay(index_, 0, 3, 0, 0, nullptr), -23);

  // The pad keeping another value is an error.
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    // The echo carries 0 instead of the written value, so the call fails with -20.
    if (m[0] == 0x10) return std::vector<Msg>{{0x20, 35, 4, 0, 0, 0, 0}};
    return std::nullopt;
  });
  LogCapture log;
  EXPECT_EQ(APISetDisplay(index_, 1, 1, kKeepOffset, kKeepOffset, kKeepAll), -20);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APISetDisplay() returns -20 because retval = 0"));
}

TEST_F(SetDisplayTest, EarlyMorvaOverlayIsRoundedToEightThenClipped) {
  Open(Family(11, 1, 30));  // Morva1: 640 x 480
  const RECT overlay{3, 9, 70, 100};
  ASSERT_EQ(APISetDisplay(index_, 0, 1, 0, 0, &overlay), 0);
  const RECT bigger{-5, 470, 700, 600};
  ASSERT_EQ(APISetDisplay(index_, 0, 1, 0, 0, &bigger), 0);
  const RECT invisible{0, 480, 640, 500};
  ASSERT_EQ(APISetDisplay(index_, 0, 1, 0, 0, &invisible), 0);
  const std::vector<Msg> sent = Sent(3);
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_EQ(sent[0].size(), 25u);
  EXPECT_EQ(sent[0][1], 1);  // shown
  EXPECT_EQ(sent[0][2], 0);  // drawn
  // The fields are the flag, left, top, width and height, each rounded down to a multiple of 8.
  // For example, (3, 9, 70, 100) becomes (0, 8, 64, 96), which gives width 64 and height 88.
  EXPECT_EQ(U32(sent[0], 5), 1u);
  EXPECT_EQ(U32(sent[0], 9), 0u);
  EXPECT_EQ(U32(sent[0], 13), 8u);
  EXPECT_EQ(U32(sent[0], 17), 64u);
  EXPECT_EQ(U32(sent[0], 21), 88u);
  // (-5, 470, 700, 600) rounds to (0, 464, 696, 600) and clips to the screen.
  EXPECT_EQ(U32(sent[1], 9), 0u);
  EXPECT_EQ(U32(sent[1], 13), 464u);
  EXPECT_EQ(U32(sent[1], 17), 640u);
  EXPECT_EQ(U32(sent[1], 21), 16u);
  // A top of 480 equals the screen height, so the overlay flag is cleared and the stored rectangle
  // is zeroed.
  EXPECT_EQ(U32(sent[2], 5), 0u);  // nothing visible: no overlay
  EXPECT_EQ(pad_->link.overlayrect[2], 0);
}

TEST_F(SetDisplayTest, BrylaScrollMovesHotspotsAndKeepsTheOverlay) {
  Open(Family(31, 1, 0));  // 768 x 2732, visible 768 x 1366
  // A scroll of 100 in y moves the fixed hotspot from 20..70 to 120..170. The overlay bottom of
  // 1400 is clipped to 1366.
  pad_->link.hotspots[0] = vx::link::Hotspot{10, 20, 110, 70, vx::link::Hotspot::kFixed};
  const RECT overlay{0, 1300, 768, 1400};
  ASSERT_EQ(APISetDisplay(index_, 0, 0, 5, 100, &overlay), 0);
  EXPECT_EQ(pad_->link.hotspots[0].top, 120);
  EXPECT_EQ(pad_->link.hotspots[0].bottom, 170);
  EXPECT_EQ(pad_->link.scrollpos[1], 100);
  EXPECT_EQ(pad_->link.scrollpos[0], 0);  // the memory is no wider than the screen
  EXPECT_EQ(pad_->link.overlayrect[3], 1366);

  // Offsets beyond the memory are limited; the kept overlay is sent again.
  ASSERT_EQ(APISetDisplay(index_, 0, 0, kKeepOffset, 5000, kKeepOverlay), 0);
  EXPECT_EQ(pad_->link.scrollpos[1], 1366);
  EXPECT_EQ(pad_->link.hotspots[0].top, 20 + 1366);
  const std::vector<Msg> sent = Sent(2);
  ASSERT_EQ(sent.size(), 2u);
  for (const Msg& m : sent) ASSERT_EQ(m.size(), 27u);
  EXPECT_EQ(U16(sent[0], 3), 100u);
  EXPECT_EQ(U16(sent[1], 3), 1366u);
  EXPECT_EQ(U32(sent[1], 5), 1u);
  EXPECT_EQ(U32(sent[1], 13), 1300u);
  // 66 = 1366 − 1300: the kept overlay clipped to the visible height.
  EXPECT_EQ(U32(sent[1], 21), 66u);

  // While a signature is captured the scroll position cannot change.
  pad_->link.signsessionflag = 1;
  // Only a call that changes offsets is refused. Keeping both offsets and changing only the
  // display succeeds.
  EXPECT_EQ(APISetDisplay(index_, 0, 0, 0, 0, nullptr), -12);
  EXPECT_EQ(APISetDisplay(index_, 1, 0, kKeepOffset, kKeepOffset, nullptr), 0);
  pad_->link.signsessionflag = 0;
}

TEST_F(SetDisplayTest, BacklightTakesThePadDefaultWhenAsked) {
  Open(Family(21, 1, 50));
  // The pad's default is read from parameter 38, then written to 39 and returned through value.
  // Sent(2) waits for both messages.
  script_.SetParam(38, 120);
  uint32_t value = kBacklightDefault;
  ASSERT_EQ(APISetDisplayBacklight(index_, &value), 0);
  EXPECT_EQ(value, 120u);
  EXPECT_EQ(Sent(2).back(), (Msg{0x10, 39, 4, 120, 0, 0, 0}));
  EXPECT_EQ(APISetDisplayBacklight(index_, nullptr), -1);
}

TEST_F(SetDisplayTest, UnknownAndClosedPads) {
  Open(Family(21, 1, 50));
  uint32_t a = 0, b = 0;
  // No pad is listed at index_ + 1, so the call fails with -8. Once the link is closed, link
  // commands fail with -5.
  EXPECT_EQ(APIGetDisplay(index_ + 1, &a, &b), -8);
  ClosePadComm(pad_);
  EXPECT_EQ(APIGetDisplay(index_, &a, &b), -5);
  const RECT r{0, 0, 1, 1};
  EXPECT_EQ(APIInvertImage(index_, &r), -5);
  // Converting to the pad's depth needs the pad, not its link.
  TestImage img(3, 3, 24, 0);
  BITMAP dst{};
  // The pad's depth comes from its listed info, 24 for this family. A 1-bpp conversion needs no
  // pad at all: 3 pixels give (3+31)/32*4 = 4 bytes per row.
  EXPECT_EQ(APIConvertImage(index_, kConvertToPadDepth, &img.bmp, &dst), 0);
  EXPECT_EQ(dst.bmBitsPixel, 24);
  EXPECT_EQ(APIConvertImage(index_ + 1, kConvertToPadDepth, &img.bmp, &dst), -8);
  EXPECT_EQ(APIConvertImage(index_ + 1, kConvertTo1bpp, &img.bmp, &dst), 0);
  EXPECT_EQ(dst.bmWidthBytes, 4);
  EXPECT_EQ(APIConvertImage(index_, 3, &img.bmp, &dst), -3);
}

}  // namespace
}  // namespace vx::commands::test
