// The layer mirror: occlusion, composition, content copies, geometry.
#include <gtest/gtest.h>

#include <vector>

#include "controller/display/buffer_bitmap.h"
#include "controller/display/memory_bitmap.h"
#include "controller/display/store_bitmap.h"
#include "controller/status.h"
#include "picture.h"

namespace vx::controller {
namespace {

using test::ColourAt;
using test::Picture;

// Colours are 0x00BBGGRR, so red sits in the low byte and blue in the high one.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// Bounds of every layer in stacking order, oldest first, so a test can compare the exact pieces a
// cut produced.
std::vector<Rect> LayerRects(const CMemoryBitmap& b) {
  std::vector<Rect> out;
  for (int n = 0; n < b.LayerCount(); ++n) out.push_back(b.Layer(n)->Bounds());
  return out;
}

// A colour bitmap of 200 x 150 (a Morva1 is 640 x 480; the size does not
// matter to the layer logic).
void InitColour(CMemoryBitmap& b, int w = 200, int h = 150) { ASSERT_EQ(b.Init(w, h, w, h, 11), 0); }

struct OcclusionCase {
  const char* name;
  Rect added;  // the new 10-pixel-or-so layer over a 100 x 100 layer at (0, 0)
  std::vector<Rect> expected;
};

// In "inside", the 10 x 10 square splits the base into a full-width band above, a left and a right
// piece beside it, a full-width band below, and then the new layer is appended last. In "covers
// and more", the base vanishes and the new layer is cropped only at the top-left, to {0, 0, 130,
// 130}, because 130 is still inside the 200 x 150 bitmap.
TEST(MemoryBitmapTest, NewLayerCutsOlderOnesIntoUncoveredPieces) {
  const std::vector<OcclusionCase> cases = {
      {"inside", {45, 45, 55, 55},
       {{0, 0, 100, 45}, {0, 45, 45, 55}, {55, 45, 100, 55}, {0, 55, 100, 100}, {45, 45, 55, 55}}},
      {"covers exactly", {0, 0, 100, 100}, {{0, 0, 100, 100}}},
      {"covers and more", {-20, -20, 130, 130}, {{0, 0, 130, 130}}},
      {"apart", {120, 10, 140, 30}, {{0, 0, 100, 100}, {120, 10, 140, 30}}},
      {"over the top-left corner", {-5, -5, 5, 5}, {{5, 0, 100, 5}, {0, 5, 100, 100}, {0, 0, 5, 5}}},
      {"band across", {-10, 40, 150, 60}, {{0, 0, 100, 40}, {0, 60, 100, 100}, {0, 40, 150, 60}}},
      {"over the right edge", {90, 20, 110, 30},
       {{0, 0, 100, 20}, {0, 20, 90, 30}, {0, 30, 100, 100}, {90, 20, 110, 30}}},
  };
  for (const OcclusionCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryBitmap b;
    InitColour(b);
    const Picture base = Picture::Solid(100, 100, kRed);
    ASSERT_EQ(b.AddBitmap(0, 0, &base.bmp), 0);
    const Picture top = Picture::Solid(c.added.Width(), c.added.Height(), kBlue);
    ASSERT_EQ(b.AddBitmap(c.added.left, c.added.top, &top.bmp), 0);
    EXPECT_EQ(LayerRects(b), c.expected);

    // The composed picture shows the new layer over the old one and white
    // elsewhere, whatever the pieces look like.
    const commands::BITMAP* whole = b.GetImage(CMemoryBitmap::kWhole);
    ASSERT_NE(whole, nullptr);
    int wrong = 0;
    // Every third pixel in each direction is sampled, and the loops stop after three mismatches to
    // keep the failure output short.
    for (int y = 0; y < 150 && wrong < 3; y += 3) {
      for (int x = 0; x < 200 && wrong < 3; x += 3) {
        const bool inTop = x >= c.added.left && x < c.added.right && y >= c.added.top && y < c.added.bottom;
        // New layer first, then the base, then white where no layer lies.
        const uint32_t want = inTop ? kBlue : (x < 100 && y < 100) ? kRed : kWhite;
        if (ColourAt(*whole, x, y) != want) {
          ++wrong;
          ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(MemoryBitmapTest, LayerBeyondTheTopLeftIsCroppedToItsVisiblePart) {
  CMemoryBitmap b;
  InitColour(b);
  const Picture g = Picture::Gradient(20, 12);
  // At (-5, -5) the 20 x 12 picture keeps 15 x 7 pixels, moved to (0, 0).
  ASSERT_EQ(b.AddBitmap(-5, -5, &g.bmp), 0);
  ASSERT_EQ(b.LayerCount(), 1);
  EXPECT_EQ(b.X(0), 0);
  EXPECT_EQ(b.Y(0), 0);
  EXPECT_EQ(b.Width(0), 15);
  EXPECT_EQ(b.Height(0), 7);
  const commands::BITMAP* layer = b.GetImage(0);
  ASSERT_NE(layer, nullptr);
  for (int y = 0; y < 7; ++y) {
    // Layer pixel (x, y) must equal source pixel (x + 5, y + 5), so the crop keeps the visible
    // part rather than the top-left corner.
    for (int x = 0; x < 15; ++x) ASSERT_EQ(ColourAt(*layer, x, y), ColourAt(g.bmp, x + 5, y + 5)) << x << "," << y;
  }
  // Entirely outside: nothing is added.
  ASSERT_EQ(b.AddBitmap(-20, 0, &g.bmp), 0);
  ASSERT_EQ(b.AddBitmap(200, 149, &g.bmp), 0);
  EXPECT_EQ(b.LayerCount(), 1);
}

TEST(MemoryBitmapTest, EmptyCompositionIsWhiteOnThePad) {
  struct Case {
    uint32_t model;
    int depth;
    uint8_t byte;  // every byte of the composed rows
  };
  // The monochrome picture is "black" as GDI sees 0 bits, which is white in
  // the pad's bit sense.
  for (const Case c : {Case{1, 1, 0x00}, Case{5, 1, 0x00}, Case{11, 24, 0xFF}, Case{15, 24, 0xFF},
                       Case{21, 24, 0xFF}, Case{32, 24, 0xFF}}) {
    SCOPED_TRACE(c.model);
    CMemoryBitmap b;
    // A 37-pixel width checks row padding: at 24 bpp, 111 bytes round up to 112; at 1 bpp, 37 bits
    // need 5 bytes and round up to 8.
    ASSERT_EQ(b.Init(37, 5, 37, 5, c.model), 0);
    EXPECT_TRUE(b.IsEmpty());
    const commands::BITMAP* whole = b.GetImage(CMemoryBitmap::kWhole);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->bmBitsPixel, c.depth);
    EXPECT_EQ(whole->bmWidthBytes, ((c.depth * 37 + 31) >> 3) & ~3);
    const auto* bytes = static_cast<const uint8_t*>(whole->bmBits);
    for (int i = 0; i < whole->bmWidthBytes * 5; ++i) ASSERT_EQ(bytes[i], c.byte) << i;
  }
  CMemoryBitmap unknown;
  // A model not known to Init is refused rather than given a default depth.
  EXPECT_EQ(unknown.Init(10, 10, 10, 10, 3), kCtlInvalidArgument);
}

TEST(MemoryBitmapTest, MonochromeMirrorTakesInkAsThePadShowsIt) {
  CMemoryBitmap b;
  ASSERT_EQ(b.Init(64, 8, 64, 8, 5), 0);
  const Picture ink = Picture::Mono(8, 8, true);
  ASSERT_EQ(b.AddBitmap(0, 0, &ink.bmp), 0);
  // A colour layer on a monochrome pad: only pure black is ink.
  Picture colour = Picture::Solid(16, 8, 0x000000);
  // Near-black 0x010101 at x = 16 and white at x = 17 are not ink, so both show white; pure black
  // from x = 18 on is.
  colour.Set(0, 0, 0x010101);
  colour.Set(1, 0, 0xFFFFFF);
  ASSERT_EQ(b.AddBitmap(16, 0, &colour.bmp), 0);
  const commands::BITMAP* whole = b.GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ColourAt(*whole, 3, 3), 0x000000u);
  EXPECT_EQ(ColourAt(*whole, 10, 3), kWhite);
  EXPECT_EQ(ColourAt(*whole, 16, 0), kWhite);
  EXPECT_EQ(ColourAt(*whole, 17, 0), kWhite);
  EXPECT_EQ(ColourAt(*whole, 18, 0), 0x000000u);
}

TEST(MemoryBitmapTest, CompositionDrawsOnlyNewLayersUntilOneIsRemoved) {
  CMemoryBitmap b;
  InitColour(b);
  const Picture red = Picture::Solid(10, 10, kRed);
  const Picture blue = Picture::Solid(10, 10, kBlue);
  ASSERT_EQ(b.AddBitmap(0, 0, &red.bmp), 0);
  const commands::BITMAP* whole = b.GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ColourAt(*whole, 5, 5), kRed);
  ASSERT_EQ(b.AddBitmap(20, 0, &blue.bmp), 0);
  // GetImageAgain adds the new blue layer onto the existing composition, and the red from the
  // first call stays.
  whole = b.GetImageAgain(CMemoryBitmap::kWhole);
  EXPECT_EQ(ColourAt(*whole, 25, 5), kBlue);
  EXPECT_EQ(ColourAt(*whole, 5, 5), kRed);
  ASSERT_EQ(b.RemoveLayer(0), 0);
  // After a removal the composition is rebuilt, so the removed red area turns white.
  whole = b.GetImage(CMemoryBitmap::kWhole);
  EXPECT_EQ(ColourAt(*whole, 5, 5), kWhite);
  EXPECT_EQ(ColourAt(*whole, 25, 5), kBlue);
  // Only one layer, index 0, remains. GetImage refuses -2, though the geometry getters below take
  // -1 and -2 for the whole.
  EXPECT_EQ(b.RemoveLayer(1), kCtlInvalidArgument);
  EXPECT_EQ(b.GetImage(1), nullptr);
  EXPECT_EQ(b.GetImage(-2), nullptr);
}

TEST(MemoryBitmapTest, GeometryOfLayersAndOfTheWhole) {
  CMemoryBitmap b;
  ASSERT_EQ(b.Init(320, 200, 320, 100, 5), 0);
  const Picture ink = Picture::Mono(30, 20, true);
  ASSERT_EQ(b.AddBitmap(7, 9, &ink.bmp), 0);
  EXPECT_EQ(b.BitsPerPixel(0), 1);
  EXPECT_EQ(b.X(0), 7);
  EXPECT_EQ(b.Y(0), 9);
  // Right and Bottom are position plus size: 7 + 30 = 37 and 9 + 20 = 29.
  EXPECT_EQ(b.Right(0), 37);
  EXPECT_EQ(b.Bottom(0), 29);
  // A 30-pixel mono row needs 4 bytes; the whole 320-pixel row at 1 bpp needs 40.
  EXPECT_EQ(b.RowLength(0), 4);
  EXPECT_EQ(b.BitsPerPixel(-1), 1);
  EXPECT_EQ(b.X(-1), 0);
  EXPECT_EQ(b.Right(-2), 320);
  EXPECT_EQ(b.Bottom(-2), 200);
  EXPECT_EQ(b.RowLength(-1), 40);
  // Index 1 names no layer and -3 is below the two whole-bitmap indices, so every getter refuses
  // both.
  for (int bad : {1, -3}) {
    EXPECT_EQ(b.BitsPerPixel(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.X(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.Y(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.Right(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.Bottom(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.Width(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.Height(bad), kCtlInvalidArgument);
    EXPECT_EQ(b.RowLength(bad), kCtlInvalidArgument);
  }
  // Scrolling: up to memory minus visible size.
  EXPECT_EQ(b.MaxScroll(), (Point{0, 100}));
  EXPECT_EQ(b.SetScrollPos(0, 101), kCtlInvalidArgument);
  EXPECT_EQ(b.SetScrollPos(1, 0), kCtlInvalidArgument);
  EXPECT_FALSE(b.IsScrolled());
  EXPECT_EQ(b.SetScrollPos(0, 100), 0);
  EXPECT_TRUE(b.IsScrolled());
  // The scroll marks the bitmap modified; the first test clears the flag, so the second sees it
  // unset.
  EXPECT_TRUE(b.TestAndClearModified());
  EXPECT_FALSE(b.TestAndClearModified());
}

TEST(BufferBitmapTest, ChangedAreaAndBaseStore) {
  CBufferBitmap b;
  InitColour(b);
  EXPECT_EQ(b.AddBitmap(0, 0, nullptr), kCtlNullPointer);
  const Picture red = Picture::Solid(30, 30, kRed);
  ASSERT_EQ(b.AddBitmap(10, 10, &red.bmp), 0);
  ASSERT_EQ(b.AddBitmap(100, 50, &red.bmp), 0);
  // The union of {10, 10, 40, 40} and {100, 50, 130, 80}.
  EXPECT_EQ(b.ChangedArea(), (Rect{10, 10, 130, 80}));
  // An image outside adds nothing and changes nothing.
  ASSERT_EQ(b.AddBitmap(300, 10, &red.bmp), 0);
  EXPECT_EQ(b.ChangedArea(), (Rect{10, 10, 130, 80}));

  const Rect base{0, 0, 50, 60};
  // Clearing with a rectangle makes that rectangle the changed area; without one, the whole 200 x
  // 150 counts.
  b.Clear(&base);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.ChangedArea(), base);
  b.Clear();
  EXPECT_EQ(b.ChangedArea(), (Rect{0, 0, 200, 150}));

  // While a store forms its first layer, that layer is never cut.
  const Picture store = Picture::Solid(200, 150, kBlue);
  ASSERT_EQ(b.AddBitmap(0, 0, &store.bmp), 0);
  b.SetBaseStore(3);
  ASSERT_EQ(b.AddBitmap(50, 50, &red.bmp), 0);
  // The red picture would otherwise cut the full-size store layer into pieces; here both layers
  // keep their whole bounds.
  EXPECT_EQ(LayerRects(b), (std::vector<Rect>{{0, 0, 200, 150}, {50, 50, 80, 80}}));
  EXPECT_FALSE(b.IsEmpty());
}

TEST(BufferBitmapTest, CopyContentSharesLayersAndCarriesTheBaseStore) {
  CBufferBitmap src, dst;
  InitColour(src);
  InitColour(dst);
  const Picture store = Picture::Solid(200, 150, kBlue);
  ASSERT_EQ(src.AddBitmap(0, 0, &store.bmp), 0);
  src.SetBaseStore(2);
  const Picture red = Picture::Solid(20, 20, kRed);
  ASSERT_EQ(src.AddBitmap(30, 40, &red.bmp), 0);
  src.SetPadScrollPos(Point{0, 0});

  // The copy carries the base store number, marks the whole destination changed and shares the
  // source's layer objects.
  ASSERT_EQ(dst.CopyContent(src), 0);
  EXPECT_EQ(dst.BaseStore(), 2);
  EXPECT_EQ(dst.ChangedArea(), (Rect{0, 0, 200, 150}));
  ASSERT_EQ(dst.LayerCount(), 2);
  EXPECT_EQ(dst.Layer(1), src.Layer(1));  // the same layer, not a copy
  const commands::BITMAP* whole = dst.GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ColourAt(*whole, 35, 45), kRed);
  EXPECT_EQ(ColourAt(*whole, 5, 5), kBlue);

  // A base store without its layer cannot be copied.
  CBufferBitmap broken, other;
  InitColour(broken);
  InitColour(other);
  broken.SetBaseStore(1);
  // Store 1 is named as the base, but no layer was added for it, so the copy reports a null
  // pointer.
  EXPECT_EQ(other.CopyContent(broken), kCtlNullPointer);
}

TEST(StoreBitmapTest, HashFollowsTheContentAndTheRotation) {
  CStoreBitmap s;
  ASSERT_EQ(s.Init(64, 32, 64, 32, 12), 0);
  StoreHash empty{}, first{}, again{}, turned{}, changed{};
  ASSERT_EQ(s.Hash(0, &empty), 0);
  const Picture g = Picture::Gradient(10, 10);
  ASSERT_EQ(s.AddBitmap(3, 4, &g.bmp), 0);
  ASSERT_EQ(s.Hash(0, &first), 0);
  EXPECT_NE(first, empty);
  ASSERT_EQ(s.Hash(0, &again), 0);
  EXPECT_EQ(again, first);
  // The rotation goes into the hash: the same content at 180 gives a different value.
  ASSERT_EQ(s.Hash(180, &turned), 0);
  EXPECT_NE(turned, first);
  const Picture dot = Picture::Solid(1, 1, kRed);
  // A single pixel in the far corner is enough to change the hash.
  ASSERT_EQ(s.AddBitmap(60, 30, &dot.bmp), 0);
  ASSERT_EQ(s.Hash(0, &changed), 0);
  EXPECT_NE(changed, first);
  s.SetMode(2);
  EXPECT_EQ(s.Mode(), 2);
}

}  // namespace
}  // namespace vx::controller
