#include <atomic>
#include <random>

#include "commands/image/compress_morva.h"
#include "commands/image/convert_1bpp_aligned.h"
#include "link/link_settings.h"
#include "display_fixture.h"

namespace vx::commands::test {
namespace {

// A two-colour image with irregular runs, so that its run-length encoding is
// long and differs between the normal and the short-run mode.
TestImage Stripes(int32_t w, int32_t h, uint16_t bpp) {
  TestImage img(w, h, bpp);
  std::mt19937 rng(7);
  for (int32_t y = 0; y < h; ++y) {
    bool black = false;
    for (int32_t x = 0; x < w;) {
      const int32_t run = 1 + static_cast<int32_t>(rng() % 9);
      for (int32_t k = 0; k < run && x < w; ++k, ++x) {
        uint8_t* row = img.bits.data() + static_cast<size_t>(y) * img.bmp.bmWidthBytes;
        if (bpp == 1) {
          if (black) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        } else {
          std::memset(row + x * 3, black ? 0x00 : 0xFF, 3);
        }
      }
      black = !black;
    }
  }
  return img;
}

// Many colours: the 16-bit run-length encoding.
TestImage Gradient(int32_t w, int32_t h) {
  TestImage img(w, h, 24);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = img.bits.data() + static_cast<size_t>(y) * img.bmp.bmWidthBytes + x * 3;
      p[0] = static_cast<uint8_t>(x * 8);
      p[1] = static_cast<uint8_t>(y * 16);
      p[2] = static_cast<uint8_t>(x + y);
    }
  }
  return img;
}

// The encoded bytes carried by data messages of type `type`.
std::vector<uint8_t> DataOf(const std::vector<Msg>& sent, uint8_t type, int layout) {
  std::vector<uint8_t> data;
  for (const Msg& m : sent) {
    if (m[0] != type) continue;
    data.insert(data.end(), m.begin() + layout, m.begin() + (layout == 1 ? 63 : 62));
  }
  return data;
}

void SetCompressionMode(int32_t on) {
  vx::core::ApiConfig* rec = nullptr;
  ASSERT_EQ(vx::core::APIGetConfig(&rec, vx::core::kConfigVersion), 0);
  vx::core::ApiConfig c = *rec;
  c.redcompflag = on;
  ASSERT_EQ(vx::core::APISetConfig(&c), 0);
}

class DrawImageTest : public DisplayCommandTest {
 protected:
  void TearDown() override {
    SetCompressionMode(1);
    vx::link::Settings().comimagexmitbufsize = 2048;
    DisplayCommandTest::TearDown();
  }
};

struct EncodingCase {
  const char* name;
  uint32_t model, fwmajor, fwminor;
  int32_t compressionMode;
  int imageKind;      // 0 stripes, 1 gradient
  int32_t type;       // encoding type in the header
  int mode;           // -1: aligned rows; else the run-length mode
  int layout;
};

TEST_F(DrawImageTest, EncodingFollowsModelFirmwareAndOption) {
  const EncodingCase cases[] = {
      {"Varen: aligned rows", 1, 2, 0, 1, 0, 0, -1, 1},
      {"Quil: aligned rows", 5, 1, 0, 1, 0, 0, -1, 1},
      {"Morva 11 below 1.26: short runs", 11, 1, 25, 1, 0, 3, 1, 1},
      {"Morva 11 below 1.26, option off", 11, 1, 25, 0, 0, 3, 0, 1},
      {"Morva 11 from 1.26", 11, 1, 26, 1, 0, 3, 0, 1},
      {"Morva 12 below 1.26", 12, 1, 10, 1, 0, 3, 0, 1},
      {"Trell, many colours", 15, 1, 40, 1, 1, 2, 0, 2},
      {"Bryla, two colours", 32, 1, 0, 1, 0, 3, 0, 1},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    SetCompressionMode(c.compressionMode);
    const PadSetup setup = Family(c.model, c.fwmajor, c.fwminor);
    Open(setup);
    const TestImage img = c.imageKind == 0 ? Stripes(150, 20, static_cast<uint16_t>(setup.depth == 1 ? 1 : 24))
                                           : Gradient(60, 20);
    const int32_t x = 13, y = 4;
    PadImage expected;
    if (c.mode < 0) {
      ASSERT_EQ(Convert1bppaligned(expected, img.bmp, x), 0);
    } else {
      ASSERT_EQ(CompressMorva(expected, img.bmp, c.mode), 0);
    }
    const size_t perMsg = c.layout == 1 ? 62 : 60;
    const size_t messages = (expected.data.size() + perMsg - 1) / perMsg;
    script_.SetDataMessages(static_cast<int>(messages));

    ASSERT_EQ(APIDrawImage(index_, x, y, &img.bmp), 0);
    const std::vector<Msg> headers = SentOfType(0x84);
    ASSERT_EQ(headers.size(), 1u);
    const Msg& h = headers[0];
    ASSERT_EQ(h.size(), 25u);
    EXPECT_EQ(U32(h, 1), 13u);
    EXPECT_EQ(U32(h, 5), 4u);
    EXPECT_EQ(U32(h, 9), 150u * (c.imageKind == 0) + 60u * (c.imageKind == 1));
    EXPECT_EQ(U32(h, 13), 20u);
    EXPECT_EQ(static_cast<int32_t>(U32(h, 17)), c.type);
    EXPECT_EQ(expected.type, c.type);

    const std::vector<Msg> data = SentOfType(0x60);
    ASSERT_EQ(data.size(), messages);
    for (const Msg& m : data) {
      EXPECT_EQ(m.size(), c.layout == 1 ? 63u : 62u);  // every chunk full length
      if (c.layout == 2) {
        EXPECT_EQ(m[1], 0);
      }
    }
    std::vector<uint8_t> got = DataOf(data, 0x60, c.layout);
    ASSERT_GE(got.size(), expected.data.size());
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(expected.data.size()), got.end(),
                            [](uint8_t b) { return b == 0; }));  // the last chunk is zero-padded
    got.resize(expected.data.size());
    EXPECT_EQ(got, expected.data);
  }
}

TEST_F(DrawImageTest, ImageMustFitTheMemoryUpToTheRightEdge) {
  Open(Family(32, 1, 0));
  TestImage row(100, 1, 24, 0x40);
  EXPECT_EQ(APIDrawImage(index_, 768 - 100, 2731, &row.bmp), 0);
  EXPECT_EQ(SentOfType(0x84).size(), 1u);
  EXPECT_EQ(APIDrawImage(index_, 768 - 99, 0, &row.bmp), -3);
  EXPECT_EQ(APIDrawImage(index_, 0, 2732, &row.bmp), -3);
  EXPECT_EQ(APIDrawImage(index_, -1, 0, &row.bmp), -3);
  EXPECT_EQ(SentOfType(0x84).size(), 1u);  // refused images send nothing

  TestImage empty(0, 5, 24);
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &empty.bmp), 0);
  TestImage planes(4, 4, 24);
  planes.bmp.bmPlanes = 2;
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &planes.bmp), -3);
  EXPECT_EQ(APIDrawImage(index_, 0, 0, nullptr), -1);
  EXPECT_EQ(SentOfType(0x84).size(), 1u);
}

// How each family finishes a drawn image, with and without the pad's 0x94.
struct CompletionCase {
  const char* name;
  uint32_t model, fwmajor, fwminor;
  bool completes;   // the pad answers 0x94
  int status;
  bool imageEnd;    // 0x85 sent afterwards
};

TEST_F(DrawImageTest, CompletionAndImageEndPerFamily) {
  const CompletionCase cases[] = {
      {"Varen", 1, 2, 0, true, 0, true},
      {"Quil", 5, 1, 0, true, 0, true},
      {"Trell", 15, 1, 40, true, 0, true},
      {"Morva2", 12, 2, 20, true, 0, true},
      {"Morva1", 12, 1, 30, true, 0, false},
      {"Faxon", 21, 1, 50, true, 0, false},
      {"Bryla", 31, 1, 0, true, 0, false},
      {"Trell, no 0x94", 15, 1, 40, false, -20, true},
      {"Bryla, no 0x94", 31, 1, 0, false, -20, true},
      {"Morva 1.20, no 0x94", 11, 1, 20, false, -20, true},
      {"Faxon, no 0x94", 22, 1, 50, false, -20, false},
      {"Varen, no 0x94", 2, 2, 0, false, -20, false},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    Open(Family(c.model, c.fwmajor, c.fwminor));
    if (!c.completes) {
      script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
        if (m[0] == 0x60) return std::vector<Msg>{{0x91}};
        return std::nullopt;
      });
    }
    TestImage img(8, 2, 1, 0xA5);
    LogCapture log;
    EXPECT_EQ(APIDrawImage(index_, 0, 0, &img.bmp), c.status);
    EXPECT_EQ(SentOfType(0x85).size(), c.imageEnd ? 1u : 0u);
    if (!c.completes) {
      EXPECT_TRUE(log.Has("TolvarinAPIPad:    APIDrawImage() returns -20 because msg is not 0x94 but 0x91"));
    }
    script_.SetOverride(nullptr);
  }
}

TEST_F(DrawImageTest, EarlyMorvaWithoutCompletionIsResetAndCutOff) {
  Open(Family(11, 1, 19));
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    if (m[0] == 0x60) return std::vector<Msg>{{0x91}};  // the transfer failed
    return std::nullopt;
  });
  TestImage img(8, 1, 1, 0xFF);
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &img.bmp), -22);
  // The link is reported lost, not torn down under its threads: it stays
  // open for whoever closes it, and every later command is refused at once.
  EXPECT_TRUE(vx::link::IsOpen(pad_));
  EXPECT_TRUE(vx::link::IsLinkLost(pad_));
  EXPECT_TRUE(vx::link::IsDetached(pad_));
  EXPECT_EQ(pad_->open.suppressdisconnect.load(), 1);
  EXPECT_EQ(SentOfType(0x85).size(), 0u);
  EXPECT_EQ(Sent(3).back(), Msg{0x80});  // the reset
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &img.bmp), -22);
  ClosePadComm(pad_);
  EXPECT_FALSE(vx::link::IsOpen(pad_));
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &img.bmp), -22);  // detached until found again
}

TEST_F(DrawImageTest, HeaderRepliesDecideBeforeAnyData) {
  Open(Family(31, 1, 0));
  TestImage img(4, 4, 24, 0x10);
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    if (m[0] == 0x84) return std::vector<Msg>{{0x98, 0x06, 0x01, 0, 0}};
    return std::nullopt;
  });
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &img.bmp), -33);  // content-signing mode
  script_.SetOverride([](const Msg& m) -> std::optional<std::vector<Msg>> {
    if (m[0] == 0x84) return std::vector<Msg>{{0x98, 0x07, 0x01, 0, 0}};
    return std::nullopt;
  });
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &img.bmp), -20);
  EXPECT_TRUE(SentOfType(0x60).empty());
}

// A transfer that fails half-way leaves nothing behind for the next image.
TEST_F(DrawImageTest, FailedTransferLeavesNoDataForTheNextImage) {
  vx::link::Settings().comimagexmitbufsize = 300;  // small blocks: a short write timeout
  Open(Family(15, 1, 40));
  pad_->transport.baudrate = 1200;  // the write timeout follows the line speed
  // 0 stalls on data, 1 swallows the rest of the failed image (up to the
  // next header: the write cut off left a partial message), 2 answers normally
  std::atomic<int> pad{0};
  script_.SetOverride([&pad](const Msg& m) -> std::optional<std::vector<Msg>> {
    if (m[0] == 0x84 && pad == 1) pad = 2;
    if (m[0] != 0x60 || pad == 2) return std::nullopt;
    while (pad == 0) platform::SleepMs(10);  // the pad stops reading: the port fills up
    return std::vector<Msg>{};
  });
  const TestImage big = Gradient(400, 200);
  EXPECT_EQ(APIDrawImage(index_, 0, 0, &big.bmp), -20);
  pad = 1;

  TestImage small(4, 1, 24, 0x55);
  script_.SetDataMessages(1);
  ASSERT_EQ(APIDrawImage(index_, 0, 0, &small.bmp), 0);
  const std::vector<Msg> sent = Sent();
  const auto header = std::find_if(sent.rbegin(), sent.rend(), [](const Msg& m) { return m[0] == 0x84; });
  ASSERT_NE(header, sent.rend());
  PadImage expected;
  ASSERT_EQ(CompressMorva(expected, small.bmp, kCompressNormal), 0);
  std::vector<Msg> after(header.base(), sent.end());
  ASSERT_EQ(after.size(), 2u);  // its one data message and the image end
  EXPECT_EQ(Msg(after[0].begin() + 1, after[0].begin() + 1 + static_cast<long>(expected.data.size())), expected.data);
  EXPECT_EQ(after[1], Msg{0x85});
}

}  // namespace
}  // namespace vx::commands::test
