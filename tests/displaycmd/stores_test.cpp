/*
 * Exercises the store commands: copying between stores and from the display, storing images as
 * header, data and hash messages, clearing, hash queries, protection masks and inversion. Each
 * test compares the bytes captured from the scripted pad and the status codes returned. Several
 * tests replace the script's reply to drive the error paths. On old Faxon firmware, copies and
 * stores that cross row 51 go out as several pieces.
 */
#include "display_fixture.h"

namespace vx::commands::test {
namespace {

using StoreTest = DisplayCommandTest;

TEST_F(StoreTest, CopyBetweenStoresShortAndLongForms) {
  Open(Family(12, 1, 30));  // Morva1: short form
  // Copying a store onto itself and copying an empty rectangle both succeed without sending
  // anything, as the check two lines down shows.
  EXPECT_EQ(APICopyStoredImage(index_, 1, 1, 0, 0, nullptr), 0);  // a store onto itself
  const RECT empty{5, 5, 5, 9};
  EXPECT_EQ(APICopyStoredImage(index_, 0, 1, 0, 0, &empty), 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(APICopyStoredImage(index_, 0, 2, 0, 0, nullptr), -3);  // Morva1 has two stores
  ASSERT_EQ(APICopyStoredImage(index_, 0, 1, 0, 0, nullptr), 0);
  // The short form is three bytes, with the source in byte 1 and the target in byte 2, the same as
  // the long form.
  EXPECT_EQ(Sent(1).back(), (Msg{0xA1, 1, 0}));

  Close();
  Open(Family(12, 2, 20));  // Morva2: long form; stores 2.. are screen-sized
  const RECT part{10, 20, 110, 60};
  ASSERT_EQ(APICopyStoredImage(index_, 3, 0, 7, 8, &part), 0);
  ASSERT_EQ(APICopyStoredImage(index_, 3, 0, 0, 0, nullptr), -3);  // 640 x 960 does not fit 640 x 480
  ASSERT_EQ(APICopyStoredImage(index_, 1, 0, 0, 0, nullptr), 0);
  const std::vector<Msg> sent = Sent(2);
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_EQ(sent[0].size(), 28u);
  EXPECT_EQ(sent[0][1], 0);  // source
  EXPECT_EQ(sent[0][2], 3);  // target
  EXPECT_EQ(sent[0][3], 0);
  // The fields are target x and y, then the rectangle as left, top, width and height; {10, 20,
  // 110, 60} becomes 100 wide and 40 high.
  const uint32_t fields[] = {7, 8, 10, 20, 100, 40};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(U32(sent[0], 4 + 4 * i), fields[i]) << i;
  // With no rectangle, byte 3 flags a whole-store copy and the size comes from the store, here 640
  // x 960.
  EXPECT_EQ(sent[1][3], 1);  // whole store
  EXPECT_EQ(U32(sent[1], 20), 640u);
  EXPECT_EQ(U32(sent[1], 24), 960u);

  script_.SetOverride([](const Msg&) -> std::optional<std::vector<Msg>> { return std::vector<Msg>{{0x97}}; });
  // A 0x97 reply turns into -26.
  EXPECT_EQ(APICopyStoredImage(index_, 1, 0, 0, 0, nullptr), -26);
}

TEST_F(StoreTest, CopyAcrossABankIsCutOnOldFaxonFirmware) {
  Open(Family(21, 1, 20));
  const RECT r{0, 0, 300, 52};
  ASSERT_EQ(APICopyStoredImage(index_, 1, 0, 0, 0, &r), 0);
  std::vector<Msg> sent = Sent(3);
  ASSERT_EQ(sent.size(), 3u);
  struct Expect { uint32_t x, y, left, top, w, h; };
  // Rows 0..50 go in one piece, then row 51 is split at column 256. The widths 256 + 44 and the
  // heights 51 + 1 add back up to 300 x 52.
  const Expect parts[] = {{0, 0, 0, 0, 300, 51}, {0, 51, 0, 51, 256, 1}, {256, 51, 256, 51, 44, 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U32(sent[i], 4), parts[i].x);
    EXPECT_EQ(U32(sent[i], 8), parts[i].y);
    EXPECT_EQ(U32(sent[i], 12), parts[i].left);
    EXPECT_EQ(U32(sent[i], 16), parts[i].top);
    EXPECT_EQ(U32(sent[i], 20), parts[i].w);
    EXPECT_EQ(U32(sent[i], 24), parts[i].h);
  }
  // A failing piece ends the copy: what was copied stays.
  script_.SetOverride([n = 0](const Msg&) mutable -> std::optional<std::vector<Msg>> {
    // The second reply fails, so only two of the three pieces are sent, which brings the running
    // count to 3 + 2 = 5.
    return std::vector<Msg>{{uint8_t(++n == 2 ? 0x91 : 0x90)}};
  });
  EXPECT_EQ(APICopyStoredImage(index_, 1, 0, 0, 0, &r), -20);
  EXPECT_EQ(Sent().size(), 5u);

  // From 1.44 on, and without a rectangle, the pad takes it in one piece.
  script_.SetOverride(nullptr);
  // Sent(n) returns everything sent so far, so 6 means one more message and 7 one more again.
  ASSERT_EQ(APICopyStoredImage(index_, 1, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(Sent(6).size(), 6u);
  pad_->info.fwminor = 44;
  ASSERT_EQ(APICopyStoredImage(index_, 1, 0, 0, 0, &r), 0);
  EXPECT_EQ(Sent(7).size(), 7u);
}

TEST_F(StoreTest, StoreAcrossABankGoesInPiecesWithTheHashFirst) {
  Open(Family(21, 1, 20));
  TestImage img(300, 52, 1);  // one colour: every piece fits one data message
  uint8_t hash[16];
  for (int i = 0; i < 16; ++i) hash[i] = static_cast<uint8_t>(0x30 + i);
  ASSERT_EQ(APIStoreImage(index_, 1, 0, 0, 1, &img.bmp, hash), 0);
  const std::vector<Msg> headers = SentOfType(0x89);
  ASSERT_EQ(headers.size(), 3u);
  struct Expect { uint32_t x, y, w, h, clear; };
  // Only the first piece asks for a clear; clearing again would wipe the piece already stored.
  const Expect parts[] = {{0, 0, 300, 51, 1}, {0, 51, 256, 1, 0}, {256, 51, 44, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U32(headers[i], 1), parts[i].x);
    EXPECT_EQ(U32(headers[i], 5), parts[i].y);
    EXPECT_EQ(U32(headers[i], 9), parts[i].w);
    EXPECT_EQ(U32(headers[i], 13), parts[i].h);
    // Field 17 is the store number, 1 in every piece.
    EXPECT_EQ(U32(headers[i], 17), 1u);
    EXPECT_EQ(U32(headers[i], 21), parts[i].clear);
  }
  // The hash follows the first piece only.
  std::vector<uint8_t> order;
  for (const Msg& m : Sent()) {
    if (m[0] == 0x89 || m[0] == 0xA2) order.push_back(m[0]);
  }
  EXPECT_EQ(order, (std::vector<uint8_t>{0x89, 0xA2, 0x89, 0x89}));
}

TEST_F(StoreTest, StoreHeaderDataAndHash) {
  Open(Family(32, 1, 0));
  TestImage img(70, 3, 24, 0x33);
  uint8_t hash[16];
  for (int i = 0; i < 16; ++i) hash[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(APIStoreImage(index_, 4, 5, 6, 0, &img.bmp, hash), 0);
  const std::vector<Msg> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  const Msg& h = sent[0];
  ASSERT_EQ(h.size(), 33u);
  EXPECT_EQ(h[0], 0x89);
  // The fields are x, y, width, height, store, clear, then the type and its palette entry count.
  // These follow the call's store 4, position (5, 6) and clear 0.
  const uint32_t fields[] = {5, 6, 70, 3, 4, 0, 4, 1};  // ... type 4 with one palette entry
  for (int i = 0; i < 8; ++i) EXPECT_EQ(U32(h, 1 + 4 * i), fields[i]) << i;
  // One colour: palette + runs fit one unpadded layout-1 message.
  EXPECT_EQ(sent[1][0], 0x70);
  EXPECT_LT(sent[1].size(), 63u);
  // The hash message is the type byte, the store, the 16 hash bytes and a trailing 1.
  Msg hashMsg{0xA2, 4};
  hashMsg.insert(hashMsg.end(), hash, hash + 16);
  hashMsg.push_back(1);
  EXPECT_EQ(sent[2], hashMsg);

  // A pad answering with another hash is an error.
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    // The reply to the hash message is 0x96 throughout, so its store byte does not echo store 4
    // and the call fails with -20.
    if (m[0] == 0xA2) return std::vector<Msg>{Msg(18, 0x96)};
    return std::nullopt;
  });
  LogCapture log;
  EXPECT_EQ(APIStoreImage(index_, 4, 5, 6, 0, &img.bmp, hash), -20);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APIStoreImage() returns -20 because msg is invalid"));
}

TEST_F(StoreTest, ClearOnlyAndRefusals) {
  Open(Family(22, 1, 7));  // early Faxon: a clear always gets a hash
  ASSERT_EQ(APIStoreImage(index_, 2, 9, 9, 1, nullptr, nullptr), 0);
  std::vector<Msg> sent = Sent(2);
  ASSERT_EQ(sent.size(), 2u);
  // A clear with no image sends position and size 0, store 2, clear 1 and type 1. The hash that
  // follows is sixteen 0xFF bytes.
  const uint32_t fields[] = {0, 0, 0, 0, 2, 1, 1};  // no image: type 1, no data
  for (int i = 0; i < 7; ++i) EXPECT_EQ(U32(sent[0], 1 + 4 * i), fields[i]) << i;
  EXPECT_EQ(sent[1][0], 0xA2);
  EXPECT_EQ(Msg(sent[1].begin() + 2, sent[1].begin() + 18), Msg(16, 0xFF));

  // With neither an image nor a clear there is nothing to do, so the call returns -1.
  EXPECT_EQ(APIStoreImage(index_, 2, 0, 0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(APIStoreImage(index_, 18, 0, 0, 1, nullptr, nullptr), -3);
  TestImage tooWide(1281, 1, 24);
  // An image 1281 wide is refused even for store 0.
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 0, &tooWide.bmp, nullptr), -3);
  TestImage screen(1280, 801, 24);  // fits a full-size store, not a screen-sized one
  EXPECT_EQ(APIStoreImage(index_, 2, 0, 0, 0, &screen.bmp, nullptr), -3);
  // None of the refusals sent anything; the count is still the 2 messages of the clear.
  EXPECT_EQ(Sent().size(), 2u);

  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    // Byte 17 is the low byte of the store field, so store 0 gets 0x97 (-26) and store 1 gets 0x91
    // (-25).
    if (m[0] == 0x89) return std::vector<Msg>{{uint8_t(m[17] == 0 ? 0x97 : 0x91)}};
    return std::nullopt;
  });
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 1, nullptr, nullptr), -26);
  EXPECT_EQ(APIStoreImage(index_, 1, 0, 0, 1, nullptr, nullptr), -25);
}

TEST_F(StoreTest, VarenTakesWholeScreensAndKeepsItsHashInAParameter) {
  Open(Family(1, 2, 5));
  TestImage img(320, 160, 1, 0x0F);
  uint8_t hash[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  // A 1-bit row of 320 pixels is 40 bytes, so 160 rows are 6400 bytes, which is 104 data messages
  // of 62 bytes, rounded up.
  script_.SetDataMessages(static_cast<int>((40 * 160 + 61) / 62));
  ASSERT_EQ(APIStoreImage(index_, 0, 17, 3, 0, &img.bmp, hash), 0);
  const std::vector<Msg> headers = SentOfType(0x89);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(U32(headers[0], 1), 0u);   // x, y forced to 0
  EXPECT_EQ(U32(headers[0], 21), 1u);  // always cleared
  EXPECT_EQ(U32(headers[0], 25), 0u);  // aligned rows
  Msg param{0x10, 61, 16};
  param.insert(param.end(), hash, hash + 16);
  // The hash is not sent as a hash message; it goes last, as a 16-byte parameter message with
  // parameter 61.
  EXPECT_EQ(Sent().back(), param);

  uint8_t back[16] = {};
  ASSERT_EQ(APIGetImageHash(index_, 0, back), 0);
  // Reading the hash back asks for parameter 61.
  EXPECT_EQ(Sent().back(), (Msg{0x00, 61}));

  TestImage small(319, 160, 1);
  LogCapture log;
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 0, &small.bmp, nullptr), -3);
  // A Varen store takes only whole screens, so a width one short of 320 is refused.
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APIStoreImage() returns -3 because pbitmap->bmWidth = 319"));
}

TEST_F(StoreTest, OldVarenWithAnRsaKeyCannotStore) {
  Open(Family(1, 1, 18));
  TestImage img(320, 160, 1);
  struct Key {
    static int Bits1024(int, uint32_t* w) { return *w = 1024, 0; }
    static int Bits2048NoKey(int, uint32_t* w) { return *w = 2048, -28; }
    static int Bits512(int, uint32_t* w) { return *w = 512, 0; }
  };
  SetRsaKeyInfoQuery(&Key::Bits1024);
  // On 1.18, a 1024-bit answer with status 0 refuses the store with -35 before any message is
  // sent.
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 1, &img.bmp, nullptr), -35);
  EXPECT_TRUE(Sent().empty());
  script_.SetDataMessages(static_cast<int>((40 * 160 + 61) / 62));
  SetRsaKeyInfoQuery(&Key::Bits2048NoKey);  // no key on the pad
  // The query failing with -28 lets the store go ahead despite the 2048 bits it reports.
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 1, &img.bmp, nullptr), 0);
  SetRsaKeyInfoQuery(&Key::Bits512);
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 1, &img.bmp, nullptr), 0);
  pad_->info.fwminor = 19;  // newer firmware is not asked
  SetRsaKeyInfoQuery(&Key::Bits1024);
  EXPECT_EQ(APIStoreImage(index_, 0, 0, 0, 1, &img.bmp, nullptr), 0);
  SetRsaKeyInfoQuery(nullptr);
  // Three of the four calls stored, each with one header and 104 data messages.
  EXPECT_EQ(SentOfType(0x89).size(), 3u);
  EXPECT_EQ(SentOfType(0x70).size(), 3u * 104u);
}

TEST_F(StoreTest, ProtectionMasksToTheExistingStores) {
  Open(Family(12, 1, 30));
  pad_->info.mfg33 = 3;  // three stores
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    if (m[0] != 0xA5) return std::nullopt;
    const uint32_t sub = U32(m, 1);
    if (sub == 2) return std::vector<Msg>{{0x97, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}};
    if (sub == 3) return std::vector<Msg>{{0x97, 3, 0, 0, 0, m[9], 0xF0, 0, 0}};
    if (sub == 0) return std::vector<Msg>{{0x97, m[5], 0, 0, 0, 0, 1, 0, 0}};
    return std::vector<Msg>{{0x97, m[5], 0, 0, 0, m[9], 0, 0, 0}};
  });
  uint32_t value = 0;
  // The pad reports all bits set, but the result is masked to the three stores, giving 0x7.
  ASSERT_EQ(APIGetImageProtect(index_, kAllStores, &value), 0);
  EXPECT_EQ(value, 0x7u);
  ASSERT_EQ(APIGetImageProtect(index_, 2, &value), 0);
  EXPECT_EQ(value, 1u);
  // Setting 0xFF for all stores sends 7, as sent[2] shows.
  ASSERT_EQ(APISetImageProtect(index_, kAllStores, 0xFF), 0);
  ASSERT_EQ(APISetImageProtect(index_, 1, 5), 0);
  const std::vector<Msg> sent = Sent(4);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], (Msg{0xA5, 2, 0, 0, 0}));
  EXPECT_EQ(sent[1], (Msg{0xA5, 0, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(sent[2], (Msg{0xA5, 3, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
  // The value 5 for store 1 goes out as 1.
  EXPECT_EQ(sent[3], (Msg{0xA5, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));

  LogCapture log;
  // With three stores, store 3 is out of range.
  EXPECT_EQ(APIGetImageProtect(index_, 3, &value), -3);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APIGetImageProtect() returns -3 because readstore = 3"));
  EXPECT_EQ(APIGetImageProtect(index_, 0, nullptr), -1);
  Close();
  Open(Family(2, 2, 20));  // Varen: no protection
  value = 5;
  // A pad without protection reports 0 for a get without asking, but refuses a set with -20.
  EXPECT_EQ(APIGetImageProtect(index_, 0, &value), 0);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(APISetImageProtect(index_, 0, 1), -20);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(StoreTest, HashReplyIsChecked) {
  Open(Family(15, 1, 40));
  uint8_t hash[16] = {};
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    Msg r(18, 0xAB);
    r[0] = 0x96;
    // Only a reply whose byte 1 echoes the requested store is accepted; for store 2 the reply says
    // 9 and the call fails.
    r[1] = m[1] == 3 ? 3 : 9;
    return std::vector<Msg>{r};
  });
  ASSERT_EQ(APIGetImageHash(index_, 3, hash), 0);
  EXPECT_EQ(Sent(1).back(), (Msg{0xA3, 3, 1}));
  EXPECT_EQ(hash[15], 0xAB);
  LogCapture log;
  EXPECT_EQ(APIGetImageHash(index_, 2, hash), -20);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APIGetImageHash() returns -20 because storenum = 9"));
  // Store 10 is refused before anything is sent.
  EXPECT_EQ(APIGetImageHash(index_, 10, hash), -3);
}

TEST_F(StoreTest, CopyDisplayAndInvertMessages) {
  Open(Family(15, 1, 5));  // Trell before 1.6
  const RECT r{0, 10, 800, 20};
  ASSERT_EQ(APIInvertImage(index_, &r), 0);
  ASSERT_EQ(APICopyDisplay(index_, 2, 0, 100, 900, &r), -3);  // 60 rows past the bottom
  ASSERT_EQ(APICopyDisplay(index_, 3, 0, 0, 0, nullptr), -23);
  ASSERT_EQ(APICopyDisplay(index_, 2, 0, 0, 950, &r), 0);
  const std::vector<Msg> sent = Sent(2);
  ASSERT_EQ(sent.size(), 2u);
  // The inverted rectangle goes out with an inclusive right edge: 800 becomes 799, the
  // little-endian bytes 0x1F, 0x03.
  EXPECT_EQ(sent[0], (Msg{0x8B, 0, 0, 0, 0, 10, 0, 0, 0, 0x1F, 3, 0, 0, 20, 0, 0, 0}));  // right 799
  ASSERT_EQ(sent[1].size(), 27u);
  EXPECT_EQ(sent[1][1], 2);
  EXPECT_EQ(sent[1][2], 0);
  // Offset 7 carries the y of 950, followed later by the rectangle's width of 800 and height of
  // 10.
  EXPECT_EQ(U32(sent[1], 7), 950u);
  EXPECT_EQ(U32(sent[1], 19), 800u);
  EXPECT_EQ(U32(sent[1], 23), 10u);
  EXPECT_EQ(APIInvertImage(index_, nullptr), -1);
}

}  // namespace
}  // namespace vx::commands::test
