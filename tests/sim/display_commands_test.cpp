// Display memories and image stores driven through the pty: image
// transfers in both chunk layouts, store hashes, protection, copies,
// erasing, memory selection and the content-signing refusal.
#include <openssl/evp.h>

#include "image_wire.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

// 16-bit colours as the surfaces hold them: white, black, red and blue.
constexpr uint16_t W = 0xFFFF, K = 0x0000, R = 0xF800, B = 0x001F;

// Gives 0 for a missing or empty reply, so the ASSERT_EQ checks fail instead of dereferencing
// nothing.
uint8_t Type(const std::optional<Bytes>& r) { return r && !r->empty() ? (*r)[0] : 0; }

// Sends an image header and its data; returns the result after the data.
std::optional<Bytes> SendImage(PtyHost& h, const Bytes& header, const std::vector<Bytes>& chunks) {
  // A header refused with anything other than 0x90 is returned at once and no chunks are sent.
  // After acceptance, the chunks go out without replies and one result is awaited for up to 2000.
  auto first = h.Exchange(header);
  if (Type(first) != 0x90) return first;
  for (const Bytes& c : chunks) h.Send(c);
  return h.Recv(2000);
}

std::vector<uint16_t> Checker(uint32_t w, uint32_t h, uint16_t a, uint16_t b) {
  std::vector<uint16_t> px;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px.push_back(((x / 3 + y) % 2) ? a : b);
  return px;
}

// Compares a row-major pixel list against the surface from (x0, y0). The ASSERT stops at the first
// mismatch, which avoids thousands of repeated failures.
void ExpectArea(const vxsim::Surface& s, int32_t x0, int32_t y0, uint32_t w, uint32_t h,
                const std::vector<uint16_t>& px) {
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      ASSERT_EQ(s.Get(x0 + x, y0 + y), px[y * w + x]) << "at " << x << "," << y;
}

std::array<uint8_t, 16> Md5(const Bytes& b) {
  std::array<uint8_t, 16> d{};
  unsigned n = 0;
  EVP_Digest(b.data(), b.size(), d.data(), &n, EVP_md5(), nullptr);
  return d;
}

// The pad's format of a colour store: RGB565 little-endian, row by row.
Bytes ColourStoreBytes(uint32_t w, uint32_t h, int32_t x0, int32_t y0, uint32_t iw, uint32_t ih,
                       const std::vector<uint16_t>& img) {
  // Bytes not covered by the image stay 0xFF, which is white in both bytes. Pixels are written low
  // byte first, so R = 0xF800 becomes 0x00, 0xF8.
  Bytes b(static_cast<size_t>(w) * h * 2, 0xFF);
  for (uint32_t y = 0; y < ih; ++y)
    for (uint32_t x = 0; x < iw; ++x) {
      size_t o = (static_cast<size_t>(y0 + y) * w + x0 + x) * 2;
      b[o] = static_cast<uint8_t>(img[y * iw + x]);
      b[o + 1] = static_cast<uint8_t>(img[y * iw + x] >> 8);
    }
  return b;
}

TEST(SimDisplay, DrawImageInEveryEncoding) {
  struct Case {
    const char* what;
    int model;
    int32_t x, y;
    uint32_t w, h;
  };
  const Case cases[] = {
      {"colour pad", 12, 37, 21, 61, 9},
      {"monochrome pad", 2, 5, 3, 9, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimPort port(Config(c.model));
    PtyHost& h = *port.host;
    // Models below 5 are treated as monochrome by this test, so they get the black and white
    // checker and the bit-packed encoding.
    bool mono = c.model < 5;
    std::vector<uint16_t> img = mono ? Checker(c.w, c.h, K, W) : Checker(c.w, c.h, R, B);

    struct Enc {
      uint32_t type, param;
      Bytes data;
      int layout;
    };
    std::vector<Enc> encs;
    if (mono) {
      // Aligned rows at the x position's bit offset.
      uint32_t s = static_cast<uint32_t>(c.x) % 8, rowBytes = (c.w - 1 + s) / 8 + 1;
      Bytes d(rowBytes * c.h, 0);
      for (uint32_t y = 0; y < c.h; ++y)
        for (uint32_t x = 0; x < c.w; ++x)
          if (img[y * c.w + x] == K) d[y * rowBytes + (x + s) / 8] |= static_cast<uint8_t>(0x80 >> ((x + s) % 8));
      encs.push_back({0, 2, d, 1});
    } else {
      std::vector<uint8_t> idx;
      for (uint16_t p : img) idx.push_back(p == B ? 1 : 0);
      // Type 3 packs its two colours into param: the first in the low 16 bits and the second in
      // the high 16. Index 1 marks a B pixel, and both run-length modes 0 and 1 are tried.
      encs.push_back({3, R | (static_cast<uint32_t>(B) << 16), RleBytes(PackBits(idx), 0), 1});
      encs.push_back({3, R | (static_cast<uint32_t>(B) << 16), RleBytes(PackBits(idx), 1), 1});
      // Type 4 data starts with the palette, each entry low byte first, followed by the run-length
      // indices. The param 2 is the palette's size.
      Bytes t4{static_cast<uint8_t>(R), static_cast<uint8_t>(R >> 8), static_cast<uint8_t>(B), static_cast<uint8_t>(B >> 8)};
      Bytes runs = RleBytes(Bytes(idx.begin(), idx.end()), 0);
      t4.insert(t4.end(), runs.begin(), runs.end());
      encs.push_back({4, 2, t4, 1});
      encs.push_back({2, 0, Rle16(img, 64), 2});
    }
    for (const Enc& e : encs) {
      SCOPED_TRACE("type " + std::to_string(e.type));
      // Erasing before each encoding keeps the previous image from satisfying the pixel and border
      // checks.
      ASSERT_EQ(Type(h.Exchange({0x86, 0xFF, 0xFF, 0, 0})), 0x90) << "erase to white";
      auto r = SendImage(h, Header(0x84, {uint32_t(c.x), uint32_t(c.y), c.w, c.h, e.type, e.param}),
                         DrawChunks(e.data, e.layout));
      ASSERT_EQ(Type(r), 0x94);
      EXPECT_EQ(Type(h.Exchange({0x85})), 0x90);
      vxsim::Surface mem = port.pad.DisplayMemory(0);
      ExpectArea(mem, c.x, c.y, c.w, c.h, img);
      // The pixel left of the area and the one right of its last row must stay white, showing the
      // decoder wrote exactly w x h pixels.
      EXPECT_EQ(mem.Get(c.x - 1, c.y), W);
      EXPECT_EQ(mem.Get(c.x + c.w, c.y + c.h - 1), W);
    }
  }
}

TEST(SimDisplay, RefusesImagesItCannotTake) {
  SimPort port(Config(12));
  PtyHost& h = *port.host;
  struct Case {
    const char* what;
    Bytes header;
  };
  // Model 12's screen is 640 wide, so x 600 plus width 41 reaches 641. Each header here is refused
  // before any data is sent.
  const Case cases[] = {
      {"past the right edge", Header(0x84, {600, 0, 41, 1, 2, 0})},
      {"unknown encoding", Header(0x84, {0, 0, 4, 4, 9, 0})},
      {"palette of 300", Header(0x84, {0, 0, 4, 4, 4, 300})},
      {"short header", Bytes{0x84, 1, 2}},
      {"store beyond the last", Header(0x89, {0, 0, 1, 1, 40, 0, 2, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(Type(h.Exchange(c.header)), 0x91) << c.what;
  // A decoding error during the data ends the transfer with 0x91.
  auto r = SendImage(h, Header(0x84, {0, 0, 4, 1, 4, 1}), DrawChunks({0, 0, 0x84, 0x05}, 1));
  EXPECT_EQ(Type(r), 0x91);
}

TEST(SimDisplay, StoredImagesKeepTheirHash) {
  SimPort port(Config(12));  // Morva2: 2 full-size stores, 8 display-size stores of 640 x 480
  PtyHost& h = *port.host;
  const uint32_t store = 3, w = 640, ht = 480;
  std::vector<uint16_t> img = Checker(50, 20, R, B);
  // A fresh store is all 0xFF bytes over its full 640 x 480, so its expected hash is the MD5 of
  // that buffer.
  auto emptyHash = Md5(Bytes(static_cast<size_t>(w) * ht * 2, 0xFF));

  // Reply layout for 0xA3: byte 1 is the store, bytes 2 to 17 are the 16-byte hash, and byte 18
  // must be non-zero when a hash is held.
  auto readHash = [&](uint8_t n) {
    auto r = h.Exchange({0xA3, n, 1});
    EXPECT_EQ(Type(r), 0x96);
    EXPECT_GE(r->size(), 19u);
    EXPECT_EQ((*r)[1], n);
    EXPECT_NE((*r)[18], 0) << "hash held";
    std::array<uint8_t, 16> d{};
    std::copy(r->begin() + 2, r->begin() + 18, d.begin());
    return d;
  };
  EXPECT_EQ(readHash(store), emptyHash) << "a fresh store hashes as an all-white image";

  // Both layouts write the same pixels to the same place. The second transfer therefore leaves the
  // store, and its expected hash, unchanged.
  for (int layout : {2, 1}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    Bytes data;
    uint32_t type = 2, param = 0;
    if (layout == 2) {
      data = Rle16(img, 32767);
    } else {
      std::vector<uint8_t> idx;
      for (uint16_t p : img) idx.push_back(p == B ? 1 : 0);
      data = RleBytes(PackBits(idx), 0);
      type = 3;
      param = R | (static_cast<uint32_t>(B) << 16);
    }
    auto r = SendImage(h, Header(0x89, {300, 7, 50, 20, store, 1, type, param}), StoreChunks(data, layout, 300 & 0xFF));
    ASSERT_EQ(Type(r), 0x95);
    ExpectArea(port.pad.Store(store), 300, 7, 50, 20, img);
    // The hash covers the whole store serialised row by row, not only the 50 x 20 area drawn into
    // it.
    EXPECT_EQ(readHash(store), Md5(ColourStoreBytes(w, ht, 300, 7, 50, 20, img)));
  }

  // A hash written by the host replaces the pad's own until the next change.
  Bytes write{0xA2, static_cast<uint8_t>(store)};
  for (int i = 0; i < 16; ++i) write.push_back(static_cast<uint8_t>(0xA0 + i));
  write.push_back(1);
  auto echo = h.Exchange(write);
  ASSERT_EQ(Type(echo), 0x96);
  EXPECT_EQ(Bytes(echo->begin() + 2, echo->begin() + 18), Bytes(write.begin() + 2, write.begin() + 18));
  // The first byte written, 0xA0, now comes back in place of the pad's computed hash.
  EXPECT_EQ(readHash(store)[0], 0xA0);

  // Copying the store elsewhere carries the content; clearing empties it.
  EXPECT_EQ(Type(h.Exchange({0xA1, static_cast<uint8_t>(store), 4, 1})), 0x90);
  // Store 4's hash is the MD5 of the copied content, not the host-written value held by store 3.
  EXPECT_EQ(readHash(4), Md5(ColourStoreBytes(w, ht, 300, 7, 50, 20, img)));
  // A header with zero width and height clears the store. It is answered 0x90 alone, with no
  // completion result.
  EXPECT_EQ(Type(h.Exchange(Header(0x89, {0, 0, 0, 0, store, 1, 1, 0}))), 0x90);
  EXPECT_FALSE(h.Recv(150)) << "no completion result without data";
  EXPECT_EQ(readHash(store), emptyHash);

  // Drawing store 4 into memory 0, inverted on request.
  EXPECT_EQ(Type(h.Exchange(Header(0x8A, {4, 0, 10, 10, 300, 7, 50, 20}))), 0x90);
  ExpectArea(port.pad.DisplayMemory(0), 10, 10, 50, 20, img);
  EXPECT_EQ(Type(h.Exchange(Header(0x8A, {4, 1, 10, 10, 300, 7, 50, 20}))), 0x90);
  EXPECT_EQ(port.pad.DisplayMemory(0).Get(10, 10), static_cast<uint16_t>(~img[0]));
}

TEST(SimDisplay, WriteProtection) {
  SimPort port(Config(16));  // Trell: 10 stores
  PtyHost& h = *port.host;
  auto setOne = h.Exchange(Header(0xA5, {1, 2, 1}));
  ASSERT_EQ(Type(setOne), 0x97);
  EXPECT_EQ((*setOne)[1], 2);
  EXPECT_EQ(U32(*setOne, 5), 1u);
  auto getOne = h.Exchange(Header(0xA5, {0, 2}));
  EXPECT_EQ(U32(*getOne, 1), 2u);
  EXPECT_EQ(U32(*getOne, 5), 1u);
  EXPECT_EQ(Type(h.Exchange(Header(0x89, {0, 0, 1, 1, 2, 0, 2, 0}))), 0x97) << "protected store refuses images";
  EXPECT_EQ(Type(h.Exchange({0xA1, 0, 2, 1})), 0x97) << "and copies";
  auto setAll = h.Exchange(Header(0xA5, {3, 0, 0xFFFFF205}));
  ASSERT_EQ(Type(setAll), 0x97);
  // Ten stores give the mask 0x3FF, and 0xFFFFF205 & 0x3FF = 0x205, which protects stores 0, 2 and
  // 9.
  EXPECT_EQ(U32(*setAll, 5), 0x205u) << "masked to the 10 stores";
  auto getAll = h.Exchange(Header(0xA5, {2}));
  EXPECT_EQ(U32(*getAll, 5), 0x205u);
}

TEST(SimDisplay, PowerOnContentOfAnEarlierApplication) {
  vxsim::PadConfig cfg = Config(16);  // Trell: 3 memories, 2 full-size and 8 display-size stores
  cfg.dirty = true;
  cfg.storedStores = {1, 4};
  cfg.protectedStores = {4};
  SimPort port(cfg);
  PtyHost& h = *port.host;
  // Each memory holds its own pattern; the screen shows memory 0's.
  EXPECT_EQ(port.pad.DisplayMemory(0).Get(0, 0), R);
  EXPECT_EQ(port.pad.DisplayMemory(0).Get(8, 0), W);
  EXPECT_EQ(port.pad.DisplayMemory(1).Get(0, 0), W);
  EXPECT_EQ(port.pad.DisplayMemory(1).Get(12, 0), 0x07E0);
  EXPECT_EQ(port.pad.DisplayMemory(2).Get(0, 0), B);
  EXPECT_EQ(port.pad.Screen().Get(0, 0), R);

  // Stored pictures carry the hash of what the store holds; store 4 is
  // protected against images and copies.
  for (uint8_t n : {1, 4}) {
    auto r = h.Exchange({0xA3, n, 1});
    ASSERT_EQ(Type(r), 0x96);
    std::array<uint8_t, 16> hash{};
    std::copy(r->begin() + 2, r->begin() + 18, hash.begin());
    EXPECT_EQ(hash, port.pad.Store(n).Md5());
    EXPECT_NE(port.pad.Store(n).Get(0, 0), port.pad.Store(n).Get(8, 0)) << "store " << int(n) << " holds a pattern";
  }
  EXPECT_EQ(port.pad.Store(0).Get(0, 0), W) << "stores not named start blank";
  // Store 4 reads as protected because of the protectedStores option, without any 0xA5 write.
  EXPECT_EQ(U32(*h.Exchange(Header(0xA5, {0, 4})), 5), 1u);
  EXPECT_EQ(Type(h.Exchange(Header(0x89, {0, 0, 1, 1, 4, 0, 2, 0}))), 0x97);
  EXPECT_EQ(Type(h.Exchange({0xA1, 1, 4, 1})), 0x97);

  // Without the options everything starts white.
  SimPort blank(Config(16));
  EXPECT_EQ(blank.pad.DisplayMemory(0).Get(0, 0), W);
  EXPECT_EQ(blank.pad.Store(1).Get(0, 0), W);
}

TEST(SimDisplay, MemoriesErasingCopyingAndTheScreen) {
  SimPort port(Config(22));  // Faxon: memories 1280 x 1600, screen 1280 x 800
  PtyHost& h = *port.host;
  // Draw into memory 1, show memory 1 scrolled down by 100 with an overlay of memory 2.
  EXPECT_EQ(Type(h.Exchange({0x10, 35, 4, 1, 0, 0, 0})), 0x20);
  EXPECT_EQ(Type(h.Exchange({0x86, 0x1F, 0, 0, 0})), 0x90) << "memory 1 blue";
  // Message 0xA6 fills colour, x, y, width and height: a red 20 x 5 block at (10, 110) in memory
  // 1.
  EXPECT_EQ(Type(h.Exchange(Header(0xA6, {R, 10, 110, 20, 5}))), 0x90);
  // Message 0x8B inverts the 4 x 4 corner, which later shows as ~B through the overlay.
  EXPECT_EQ(Type(h.Exchange(Header(0x8B, {0, 0, 4, 4}))), 0x90);
  EXPECT_EQ(Type(h.Exchange({0x8C, 2, 1})), 0x90) << "copy 1 to 2";
  EXPECT_EQ(Type(h.Exchange(Header(0xA6, {0xFFFF, 0, 0, 1280, 1600}))), 0x90) << "memory 1 white again";
  Bytes setDisplay{0xA0, 1, 1, 100, 0};
  Put32(setDisplay, 1);
  for (uint32_t v : {0u, 0u, 8u, 8u}) Put32(setDisplay, v);
  // The scroll of 100 and the 8 x 8 overlay rectangle at the origin are what the screen checks
  // below read back.
  EXPECT_EQ(Type(h.Exchange(setDisplay)), 0x90);
  // Long-form copy of a rectangle from memory 2 into memory 1.
  Bytes copy{0x8C, 1, 2};
  // Fields are destination x and y, then source x, y, width and height. The red block from (10,
  // 110) in memory 2 lands at (500, 400) in memory 1.
  for (uint32_t v : {500u, 400u, 10u, 110u, 20u, 5u}) Put32(copy, v);
  EXPECT_EQ(Type(h.Exchange(copy)), 0x90);

  vxsim::Surface screen = port.pad.Screen();
  ASSERT_EQ(screen.width(), 1280u);
  ASSERT_EQ(screen.height(), 800u);
  EXPECT_EQ(screen.Get(0, 0), static_cast<uint16_t>(~B)) << "overlay shows memory 2 (inverted corner)";
  EXPECT_EQ(screen.Get(7, 7), B) << "overlay shows memory 2";
  EXPECT_EQ(screen.Get(8, 8), W) << "overlay ends at 8";
  // Memory row 400 minus the scroll of 100 is screen row 300. Column 499 lies just left of the
  // copy and stays white.
  EXPECT_EQ(screen.Get(500, 300), R) << "copied rectangle, scrolled by 100";
  EXPECT_EQ(screen.Get(499, 300), W);
  EXPECT_EQ(port.pad.DisplayMemory(2).Get(12, 112), R);

  TempDir dir;
  std::string err;
  EXPECT_TRUE(port.pad.SaveScreenshot(dir.File("s.png"), &err)) << err;
}

TEST(SimDisplay, ContentSigningRefusesDrawing) {
  SimPort port(Config(21));
  PtyHost& h = *port.host;
  // While the first 0xA8 request is in force, image and store drawing are answered 0x98 with the
  // code 0x106. After the second 0xA8 message, answered 0x93, drawing is accepted again.
  ASSERT_EQ(Type(h.Exchange({0xA8, 130, 0, 0, 0})), 0x92);
  for (const Bytes& m : {Header(0x84, {0, 0, 1, 1, 2, 0}), Header(0x8A, {0, 0, 0, 0, 0, 0, 1, 1})}) {
    auto r = h.Exchange(m);
    ASSERT_EQ(Type(r), 0x98);
    EXPECT_EQ(U32(*r, 1), 0x106u);
  }
  ASSERT_EQ(Type(h.Exchange({0xA8, 0x83, 0, 0, 0})), 0x93);
  EXPECT_EQ(Type(h.Exchange(Header(0x8A, {0, 0, 0, 0, 0, 0, 1, 1}))), 0x90);
}

}  // namespace
