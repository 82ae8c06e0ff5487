// The mirror against the virtual pad: what the mirror says the pad shows and
// holds is what the pad shows and holds.
#include <gtest/gtest.h>

#include "picture.h"
#include "sim_fixture.h"

namespace vx::controller::test {
namespace {

class MirrorOnPadTest : public SimMirrorTest, public ::testing::WithParamInterface<Family> {
 protected:
  void SetUp() override { Start(GetParam()); }

  // Content for the pad's depth: on colour pads many colours (one of them
  // the colour the pad cannot hold, 0x0001 in RGB565); on monochrome pads a
  // pattern of ink.
  Picture Pattern(int w, int h, int seed) const {
    if (mono_) {
      Picture p(w, h, 1);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) p.SetBit(x, y, ((x / (seed + 1)) + y) % 3 == 0);
      }
      return p;
    }
    Picture p(w, h, 24);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) p.Set(x, y, static_cast<uint32_t>((x * 7 + seed * 50) & 0xFF) | ((y * 5) & 0xFF) << 8 | (seed * 60 & 0xFF) << 16);
    }
    p.Set(0, 0, 0x000801);
    return p;
  }
  Picture Ink(int w, int h) const { return Picture::Mono(w, h, true); }

  // Erases a rectangle of the current buffer target as the Display family
  // does: on the pad, and as a white layer in the mirror.
  void EraseRect(const Rect& r) {
    const int n = mirror_->BufferOfTarget(mirror_->Table().drawTarget);
    ASSERT_EQ(mirror_->EraseBuffer(n, r, 0), 0);
    const Picture blank = mono_ ? Picture::Mono(r.Width(), r.Height(), false) : Picture::Solid(r.Width(), r.Height(), 0xFFFFFF);
    ASSERT_EQ(mirror_->Buffer(n)->AddBitmap(r.left, r.top, &blank.bmp), 0);
  }

  void Draw(int x, int y, const Picture& p) { ASSERT_EQ(mirror_->DrawInCurrentTarget(x, y, &p.bmp), 0); }
};

TEST_P(MirrorOnPadTest, ScriptedDrawsErasesCopiesAndSwitchesShowWhatTheMirrorHolds) {
  const int vw = mirror_->VisibleWidth(), vh = mirror_->VisibleHeight();

  // Foreground: overlapping pictures, ink in the screen's corner, an erase
  // through the middle of them.
  ASSERT_EQ(mirror_->SetTarget(kTargetForeground), 0);
  Draw(10, 10, Pattern(120, 80, 1));
  Draw(90, 50, Pattern(60, 60, 2));
  Draw(vw - 40, vh - 30, Ink(40, 30));
  EraseRect(Rect{20, 20, 60, 40});
  ExpectScreenshotMatchesMirror();

  // Background: a copy of the foreground with more on it, drawn unseen,
  // then shown.
  ASSERT_EQ(mirror_->CopyBetweenBuffers(0, 1), 0);
  ASSERT_EQ(mirror_->SetTarget(kTargetBackground), 1);
  Draw(30, 30, Pattern(50, 40, 3));
  Draw(100, 5, Ink(16, 70));
  ExpectScreenshotMatchesMirror();
  const int background = mirror_->BufferOfTarget(kTargetBackground);
  ASSERT_EQ(mirror_->SetBuffers(background, background, 0, 0, nullptr), 0);
  ExpectScreenshotMatchesMirror();

  // Drawing on into the new foreground; on pads whose memory is taller than
  // the screen, below the screen and then scrolled into view.
  ASSERT_EQ(mirror_->SetTarget(kTargetForeground), 0);
  Draw(150, 60, Pattern(64, 48, 4));
  Point scroll;
  if (mirror_->MemoryHeight() > vh) {
    Draw(200, vh + 50, Pattern(100, 100, 5));
    scroll = Point{0, 120};
    const int shown = mirror_->ShownBuffer();
    ASSERT_EQ(mirror_->SetBuffers(shown, shown, scroll.x, scroll.y, nullptr), 0);
  }
  ExpectScreenshotMatchesMirror();

  // The overlay buffer: a copy of what the screen shows, an overlay
  // rectangle over the foreground that shows it while the foreground
  // changes underneath.
  if (mirror_->Table().overlayBuffer) {
    ASSERT_EQ(mirror_->CopyBetweenBuffers(0, 2), 0);
    Draw(16, 16, Pattern(200, 150, 6));
    const Rect overlay{16, 16, 96, 80};
    const int shown = mirror_->ShownBuffer();
    ASSERT_EQ(mirror_->SetBuffers(shown, shown, scroll.x, scroll.y, &overlay), 0);
    ExpectScreenshotMatchesMirror();
  }
}

TEST_P(MirrorOnPadTest, StoreHashIsThePadsAndSparesTransfers) {
  const int stores = mirror_->StoreCount();
  ASSERT_GT(stores, 0);
  // Untouched stores of both kinds hold the model's empty picture.
  for (int n : {0, stores - 1}) {
    StoreHash padHash{}, emptyHash{};
    ASSERT_EQ(mirror_->GetDeviceHash(n, &padHash, &emptyHash), 0);
    EXPECT_EQ(padHash, emptyHash) << "store " << n;
  }

  // Layers that overlap, at the store's edges, in every depth the pad shows.
  const int n = stores - 1;
  CStoreBitmap& store = *mirror_->Store(n);
  const int w = store.Width(CMemoryBitmap::kWhole), h = store.Height(CMemoryBitmap::kWhole);
  const Picture a = Pattern(w / 2, h / 3, 1), b = Pattern(w / 3, h / 2, 2), ink = Ink(33, 17);
  if (mono_) {
    // The monochrome pads keep one whole-store picture.
    ASSERT_EQ(store.AddBitmap(0, 0, &a.bmp), 0);
  } else {
    ASSERT_EQ(store.AddBitmap(0, 0, &a.bmp), 0);
    ASSERT_EQ(store.AddBitmap(w / 4, h / 4, &b.bmp), 0);
    ASSERT_EQ(store.AddBitmap(w - 33, h - 17, &ink.bmp), 0);
  }
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  StoreHash local{}, padHash{}, emptyHash{};
  ASSERT_EQ(store.Hash(0, &local), 0);
  ASSERT_EQ(mirror_->GetDeviceHash(n, &padHash, &emptyHash), 0);
  ASSERT_NE(local, emptyHash);
  // The pad's own digest of what it now holds, not the value written to it.
  EXPECT_EQ(sim_->Store(static_cast<uint32_t>(mono_ ? 0 : n)).Md5(), local);

  // Nothing more to send: only the pad's hash is asked for.
  const uint64_t before = server_->framesHandled();
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  EXPECT_EQ(server_->framesHandled() - before, 1u);

  if (!mono_) {
    // The same picture in another store of the same size comes from the
    // pad's own copy: the other stores' hashes are asked for until one
    // matches, then one copy command; no picture is sent.
    int twin = -1;
    for (int k = 0; k < n && twin < 0; ++k) {
      const CStoreBitmap& candidate = *mirror_->Store(k);
      if (candidate.Width(CMemoryBitmap::kWhole) == w && candidate.Height(CMemoryBitmap::kWhole) == h) twin = k;
    }
    ASSERT_GE(twin, 0) << "every colour pad has two stores of one size";
    CStoreBitmap& other = *mirror_->Store(twin);
    ASSERT_EQ(other.CopyContent(store), 0);
    StoreHash otherHash{};
    ASSERT_EQ(other.Hash(0, &otherHash), 0);
    ASSERT_EQ(otherHash, local);
    const uint64_t beforeCopy = server_->framesHandled();
    ASSERT_EQ(mirror_->DrawFromLocalInPadStore(twin, false), 0);
    EXPECT_EQ(sim_->Store(static_cast<uint32_t>(twin)).Md5(), local);
    // Its own hash, the hashes of stores 0 .. n except itself, the copy.
    EXPECT_EQ(server_->framesHandled() - beforeCopy, static_cast<uint64_t>(n) + 2);
  }

  // An emptied mirror empties the pad's store; colour pads only clear it.
  store.Clear();
  const uint64_t beforeClear = server_->framesHandled();
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  EXPECT_EQ(sim_->Store(static_cast<uint32_t>(n)).Md5(), emptyHash);
  if (!mono_) {
    EXPECT_EQ(server_->framesHandled() - beforeClear, 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, MirrorOnPadTest, ::testing::ValuesIn(kFamilies), FamilyName);

// Memories that held an earlier application's content at power-on are
// erased before the library draws into or shows them.
class UnknownMemoryTest : public SimMirrorTest, public ::testing::WithParamInterface<Family> {
 protected:
  void SetUp() override { Start(GetParam(), true); }
};

TEST_P(UnknownMemoryTest, MemoriesAreErasedBeforeTheyAreDrawnIntoOrShown) {
  const Picture ink = Picture::Mono(24, 16, true);
  // The background: drawn into, then shown.
  ASSERT_EQ(mirror_->SetTarget(kTargetBackground), 1);
  const int background = mirror_->BufferOfTarget(kTargetBackground);
  ASSERT_TRUE(mirror_->Buffer(background)->Sent());
  ASSERT_EQ(mirror_->DrawInCurrentTarget(40, 30, &ink.bmp), 0);
  EXPECT_FALSE(mirror_->Buffer(background)->Sent());
  ASSERT_EQ(mirror_->SetBuffers(background, background, 0, 0, nullptr), 0);
  ExpectScreenshotMatchesMirror();
  if (mirror_->MemoryHeight() > mirror_->VisibleHeight()) {
    // Below the screen too.
    ASSERT_EQ(mirror_->SetBuffers(background, background, 0, mirror_->MemoryHeight() - mirror_->VisibleHeight(),
                                  nullptr),
              0);
    ExpectScreenshotMatchesMirror();
    ASSERT_EQ(mirror_->SetBuffers(background, background, 0, 0, nullptr), 0);
  }
  // The overlay memory, shown without being drawn into.
  if (mirror_->Table().overlayBuffer) {
    ASSERT_EQ(mirror_->EraseUnknown(2), 0);
    const Rect overlay{0, 0, 120, 90};
    ASSERT_EQ(mirror_->SetBuffers(background, background, 0, 0, &overlay), 0);
    ExpectScreenshotMatchesMirror();
  }
}

INSTANTIATE_TEST_SUITE_P(Families, UnknownMemoryTest, ::testing::ValuesIn(kFamilies), FamilyName);

}  // namespace
}  // namespace vx::controller::test

namespace vx::controller::test {
namespace {

class StoreToScreenTest : public SimMirrorTest, public ::testing::WithParamInterface<Family> {
 protected:
  void SetUp() override { Start(GetParam()); }

  // Memory 0 of the pad shows `picture` (inverted when asked) in `area`.
  void ExpectMemory0Shows(const commands::BITMAP& picture, const Rect& area, bool inverted) {
    const vxsim::Surface memory = sim_->DisplayMemory(0);
    int wrong = 0;
    for (int y = area.top; y < area.bottom && wrong < 5; ++y) {
      for (int x = area.left; x < area.right && wrong < 5; ++x) {
        uint16_t want = Pad565(picture, x, y);
        if (inverted) {
          if (mono_) {
            want = want == 0 ? 0xFFFF : 0x0000;
          } else {
            // The complement of the 24-bpp picture, as the pad keeps it.
            const auto* row = static_cast<const uint8_t*>(picture.bmBits) + static_cast<size_t>(y) * picture.bmWidthBytes;
            const uint8_t* px = row + 3 * static_cast<size_t>(x);
            const uint8_t bgr[3] = {static_cast<uint8_t>(~px[0]), static_cast<uint8_t>(~px[1]), static_cast<uint8_t>(~px[2])};
            want = PadRgb565(bgr);
          }
        }
        if (memory.Get(x, y) != want) {
          ++wrong;
          ADD_FAILURE() << "memory 0 pixel " << x << "," << y << ": " << std::hex << memory.Get(x, y) << " not " << want;
        }
      }
    }
  }
};

TEST_P(StoreToScreenTest, StoredPictureReachesTheScreenFromThePadOrFromTheMirror) {
  const int n = mirror_->StoreCount() - 1;
  CStoreBitmap& store = *mirror_->Store(n);
  const int w = store.Width(CMemoryBitmap::kWhole);
  const Picture content = mono_ ? Picture::Mono(w / 2, 40, true) : Picture::Gradient(w / 2, 40);
  ASSERT_EQ(store.AddBitmap(20, 10, &content.bmp), 0);
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  const commands::BITMAP* picture = store.GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(picture, nullptr);

  // Same orientation: the pad draws its own copy.
  const Rect area{0, 0, w / 2 + 40, 60};
  ASSERT_EQ(mirror_->DrawFromStoreInBuffer(n, 0, &area), 0);
  ExpectMemory0Shows(*picture, area, false);

  // Drawn the other way round: the mirror's picture is sent, inverted here.
  ASSERT_EQ(mirror_->SetBuffers(0, mirror_->ShownBuffer(), 0, 0, nullptr), 0);
  store.SetRotation(180);
  ASSERT_EQ(mirror_->DrawFromStoreInBuffer(n, 1, &area), 0);
  ExpectMemory0Shows(*picture, area, true);

  // An empty store on the pad: the area is erased.
  store.Clear();
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  ASSERT_EQ(mirror_->DrawFromStoreInBuffer(n, 0, &area), 0);
  ExpectMemory0Shows(*store.GetImage(CMemoryBitmap::kWhole), area, false);
}

INSTANTIATE_TEST_SUITE_P(Families, StoreToScreenTest, ::testing::ValuesIn(kFamilies), FamilyName);

}  // namespace
}  // namespace vx::controller::test

namespace vx::controller::test {
namespace {

// With the display turned by 180 degrees the mirror keeps pictures as drawn;
// the pad gets them turned, and shows the turned screen.
class TurnedDisplayTest : public SimMirrorTest, public ::testing::WithParamInterface<Family> {
 protected:
  void SetUp() override { Start(GetParam()); }
};

TEST_P(TurnedDisplayTest, PadShowsTheMirrorTurnedAndStoresHashTurned) {
  mirror_->rotation = 180;
  ASSERT_EQ(mirror_->SetTarget(kTargetForeground), 0);
  const Picture a = mono_ ? Picture::Mono(50, 30, true) : Picture::Gradient(120, 90);
  ASSERT_EQ(mirror_->DrawInCurrentTarget(10, 20, &a.bmp), 0);
  const Picture b = mono_ ? Picture::Mono(8, 100, true) : Picture::Solid(40, 100, 0x3366CC);
  ASSERT_EQ(mirror_->DrawInCurrentTarget(100, 0, &b.bmp), 0);

  CBufferBitmap* shown = mirror_->Buffer(mirror_->ShownBuffer());
  const commands::BITMAP* whole = shown->GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(whole, nullptr);
  const vxsim::Surface screen = sim_->Screen();
  const int vw = mirror_->VisibleWidth(), vh = mirror_->VisibleHeight();
  int wrong = 0;
  for (int y = 0; y < vh && wrong < 5; ++y) {
    for (int x = 0; x < vw && wrong < 5; ++x) {
      const uint16_t want = Pad565(*whole, vw - 1 - x, vh - 1 - y);
      if (screen.Get(x, y) != want) {
        ++wrong;
        ADD_FAILURE() << "screen pixel " << x << "," << y;
      }
    }
  }

  const int n = mirror_->StoreCount() - 1;
  CStoreBitmap& store = *mirror_->Store(n);
  ASSERT_EQ(store.AddBitmap(5, 7, &a.bmp), 0);
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  StoreHash turned{};
  ASSERT_EQ(store.Hash(180, &turned), 0);
  EXPECT_EQ(sim_->Store(static_cast<uint32_t>(mono_ ? 0 : n)).Md5(), turned);
  EXPECT_EQ(store.Rotation(), 180);
}

TEST_P(TurnedDisplayTest, PartOfATurnedStoreComesFromTheTurnedPlaceInTheStore) {
  mirror_->rotation = 180;
  const int n = mirror_->StoreCount() - 1;
  CStoreBitmap& store = *mirror_->Store(n);
  const int w = store.Width(CMemoryBitmap::kWhole);
  const Picture content = mono_ ? Picture::Mono(w / 2, 40, true) : Picture::Gradient(w / 2, 40);
  ASSERT_EQ(store.AddBitmap(20, 10, &content.bmp), 0);
  ASSERT_EQ(mirror_->DrawFromLocalInPadStore(n, false), 0);
  const commands::BITMAP* picture = store.GetImage(CMemoryBitmap::kWhole);
  ASSERT_NE(picture, nullptr);

  // A part away from the store's centre: memory 0 shows it turned, at the
  // mirrored place.
  const Rect area{10, 5, 10 + w / 3, 45};
  ASSERT_EQ(mirror_->DrawFromStoreInBuffer(n, 0, &area), 0);
  const vxsim::Surface memory = sim_->DisplayMemory(0);
  const int mw = mirror_->MemoryWidth(), mh = mirror_->MemoryHeight();
  int wrong = 0, ink = 0;
  for (int y = area.top; y < area.bottom && wrong < 5; ++y) {
    for (int x = area.left; x < area.right && wrong < 5; ++x) {
      const uint16_t want = Pad565(*picture, x, y);
      if (want != 0xFFFF) ++ink;
      if (memory.Get(mw - 1 - x, mh - 1 - y) != want) {
        ++wrong;
        ADD_FAILURE() << "store pixel " << x << "," << y << " shows " << std::hex << memory.Get(mw - 1 - x, mh - 1 - y)
                      << " not " << want;
      }
    }
  }
  EXPECT_GT(ink, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, TurnedDisplayTest,
                         ::testing::Values(Family{"Quil", 6, 1, 10}, Family{"Morva1", 12, 1, 40},
                                           Family{"Trell", 16, 1, 40}, Family{"Bryla", 32, 1, 12}),
                         FamilyName);

}  // namespace
}  // namespace vx::controller::test
