// Fonts and text on a simulated pad.
#include <string>

#include "content_fixture.h"
#include "platform/text/text_block.h"

namespace contenttest {
namespace {

using vx::platform::FontDescription;

// Each test opens a simulated pad and checks what the library drew by reading the layer it left,
// compared against the platform's own text measurement of the same Arial font.
class TextTest : public ContentTest {
 protected:
  // The layer the last text left in the foreground memory.
  vx::controller::CBufferBitmap& Shown() {
    // ShownBuffer gives the index of the buffer on screen and Buffer returns it; the newest layer,
    // at LayerCount() - 1, belongs to the latest text call.
    vx::controller::DisplayMirror& m = *Controller()->Display();
    return *m.Buffer(m.ShownBuffer());
  }
  // Only face and height are set, so the measured font matches one set with style 0; any other
  // field keeps its default.
  static FontDescription Arial(int size) {
    FontDescription f;
    f.face = "Arial";
    f.height = size;
    return f;
  }
};

TEST_F(TextTest, FontArgumentsOutsideTheirLimitsAreRefused) {
  OpenPad(kFaxon);
  struct Case {
    const char16_t* name;
    int size;
    int want;
  } cases[] = {
      {u"Arial", 11, -3}, {u"Arial", 201, -3}, {u"Ab", 40, -3}, {nullptr, 40, -1},
      {u"Arial", 12, 0},  {u"Arial", 200, 0},  {u"Abc", 30, 0},
  };
  for (const Case& c : cases) {
    // The size is streamed because names repeat across cases.
    EXPECT_EQ(VXDisplaySetFont(reinterpret_cast<const VXWCHAR*>(c.name), c.size, 0), c.want) << c.size;
  }
  // Style bits: bold, underline, italic.
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 30, 1 | 2 | 4), 0);
  // Style 1 | 2 | 4 must come out as weight 700, underline and italic, with the height unchanged.
  const auto& font = *Controller()->Font();
  EXPECT_EQ(font.weight, 700);
  EXPECT_TRUE(font.underline);
  EXPECT_TRUE(font.italic);
  EXPECT_EQ(font.height, 30);
}

TEST_F(TextTest, EmptyMiddleLineIsMeasuredAsASpace) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 40, 0), 0);
  const auto ab = vx::platform::MeasureTextLine(Arial(40), "Ab");
  const auto space = vx::platform::MeasureTextLine(Arial(40), " ");
  const auto wide = vx::platform::MeasureTextLine(Arial(40), "Cdefg");
  ASSERT_TRUE(ab && space && wide);

  // The empty middle line takes a space's height, so the layer is as tall as the three line
  // heights together and as wide as the widest line, which the call also returns.
  const int width = VXDisplaySetText(100, 50, 0, u"Ab\n\nCdefg");
  EXPECT_EQ(width, wide->width);
  vx::controller::CBufferBitmap& shown = Shown();
  const int n = shown.LayerCount() - 1;
  ASSERT_GE(n, 0);
  EXPECT_EQ(shown.X(n), 100);
  EXPECT_EQ(shown.Y(n), 50);
  EXPECT_EQ(shown.Height(n), ab->height + space->height + wide->height);
  EXPECT_EQ(shown.Width(n), wide->width);
}

TEST_F(TextTest, AlignmentPlacesTheTextAroundX) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 30, 0), 0);
  const auto extent = vx::platform::MeasureTextLine(Arial(30), "Middle");
  ASSERT_TRUE(extent);
  struct Case {
    int alignment;
    int left;
  } cases[] = {{0, 400}, {1, 400 - extent->width / 2}, {2, 400 - extent->width},
               {4, 400 - extent->width / 2}, {8, 400 - extent->width}};
  for (const Case& c : cases) {
    ASSERT_EQ(VXDisplaySetText(400, 100, c.alignment, u"Middle"), extent->width);
    vx::controller::CBufferBitmap& shown = Shown();
    EXPECT_EQ(shown.X(shown.LayerCount() - 1), c.left) << "alignment " << c.alignment;
  }
  // A null text is refused with -1, while an empty one draws nothing and returns width 0.
  EXPECT_EQ(VXDisplaySetText(0, 0, 0, nullptr), -1);
  EXPECT_EQ(VXDisplaySetText(0, 0, 0, u""), 0);
}

TEST_F(TextTest, TextShrinksUntilItFitsButNotBelow12) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 60, 0), 0);
  const std::string text = "Please sign here";
  const int size = VXDisplaySetTextInRect(10, 10, 200, 60, 0, u"Please sign here", 0);
  ASSERT_GE(size, 12);
  ASSERT_LT(size, 60);
  // The size returned fits; one unit more does not (the loop steps by one).
  auto fits = [&](int s) {
    vx::platform::Rect r{0, 0, 200, 60};
    EXPECT_TRUE(vx::platform::MeasureTextBlock(Arial(s), text, 0xD50 | vx::platform::kDtCalcRect, r));
    return r.bottom <= 60 && r.right <= 200;
  };
  EXPECT_TRUE(fits(size));
  EXPECT_FALSE(fits(size + 1));
  // The font itself stays as it was set.
  EXPECT_EQ(Controller()->Font()->height, 60);

  // Far too small a rectangle: drawn at 12 all the same.
  EXPECT_EQ(VXDisplaySetTextInRect(10, 100, 20, 5, 0, u"Please sign here", 0), 12);
}

TEST_F(TextTest, KeepingTheSizeReportsTooSmallOrTheTextHeight) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 60, 0), 0);
  vx::controller::CBufferBitmap& shown = Shown();
  const int layers = shown.LayerCount();
  // With the last argument 1 the size is kept: a rectangle too small gives -21 and adds no layer,
  // and one that fits returns the text's height.
  EXPECT_EQ(VXDisplaySetTextInRect(10, 10, 100, 30, 0, u"Please sign here", 1), -21);
  EXPECT_EQ(shown.LayerCount(), layers) << "nothing is drawn";

  const auto line = vx::platform::MeasureTextLine(Arial(60), "Fits");
  ASSERT_TRUE(line);
  EXPECT_EQ(VXDisplaySetTextInRect(10, 10, 600, 200, 4, u"Fits", 1), line->height);
}

TEST_F(TextTest, SlantedGlyphsNeedTheirOverhangInTheRectangle) {
  OpenPad(kFaxon);
  FontDescription italic = Arial(60);
  italic.italic = true;
  const std::string text = "ff";
  const vx::platform::Overhangs lean = vx::platform::TextOverhangs(italic, text);
  ASSERT_GT(lean.left + lean.right, 0) << "an italic f reaches out of its cell";
  vx::platform::Rect box{0, 0, 1000, 1000};
  // The measured box covers only the glyph cells, so the overhangs must be added to its width for
  // the slanted glyphs to fit.
  ASSERT_TRUE(vx::platform::MeasureTextBlock(italic, text, 0xD40 | vx::platform::kDtCalcRect, box));

  ASSERT_EQ(VXDisplaySetFont(u"Arial", 60, 4), 0);
  // Room for the cells only: too small for the glyphs.
  EXPECT_EQ(VXDisplaySetTextInRect(10, 10, box.right, box.bottom, 6, u"ff", 1), -21);
  EXPECT_EQ(VXDisplaySetTextInRect(10, 10, box.right + lean.left + lean.right, box.bottom, 6, u"ff", 1), box.bottom);
}

TEST_F(TextTest, ScreenShowsTheTextAsTheSavedImageDoes) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 32, 1), 0);
  ASSERT_EQ(VXDisplaySetFontColor(0x0000C0), 0);
  // Bold, a colour and an empty line together exercise the screen drawing against the saved image.
  ASSERT_GT(VXDisplaySetText(640, 40, 1, u"Total: 12.50\n\nThank you"), 0);
  ExpectSavedImageIsScreen();
}

TEST_F(TextTest, MonochromePadShowsTheTextAsTheSavedImageDoes) {
  OpenPad(kQuil);
  ASSERT_EQ(VXDisplaySetFont(u"Arial", 20, 4), 0);
  ASSERT_GT(VXDisplaySetTextInRect(5, 5, 150, 40, 4, u"Sign below", 0), 0);
  ExpectSavedImageIsScreen();
  // White ink is invisible on a monochrome display.
  ASSERT_EQ(VXDisplayErase(), 0);
  ASSERT_EQ(VXDisplaySetFontColor(0xFFFFFF), 0);
  ASSERT_GT(VXDisplaySetText(5, 5, 0, u"Gone"), 0);
  vx::sigdata::VXBitmap image;
  ASSERT_EQ(Controller()->CreateDisplayImage(0, &image), 0);
  // The display image made after the white text must contain only zero bytes.
  for (int y = 0; y < image.Height(); ++y) {
    for (int i = 0; i < image.BytesPerRow(); ++i) ASSERT_EQ(image.Row(y)[i], 0) << y;
  }
}

}  // namespace
}  // namespace contenttest
