/*
 * Checks APISetSlideshow against a table of pad families and firmware versions, comparing the
 * returned status and the exact messages sent. Each case reopens the pad and calls with start mode
 * 1. When the call succeeds, the test rebuilds the list bytes from the main message. When the list
 * is longer than 32 bytes, it also uses a tail message sent before the main one. A second test
 * covers the start-mode and null-list refusals and their log lines.
 */
#include "display_fixture.h"

namespace vx::commands::test {
namespace {

// What one APISetSlideshow call sends: each message's sub-function and list
// length, and all list bytes in the order the pad assembles them.
struct SlideCase {
  const char* name;
  uint32_t model, fwmajor, fwminor;
  uint32_t slidetime;
  std::vector<uint8_t> list;
  uint32_t slidenum;  // 0: list.size()
  int status;
  uint32_t sub;       // of the main message
  uint32_t listLen;
  std::vector<uint8_t> bytes;  // the list bytes the pad gets (tail first when sent separately)
  bool tail;
};

// Bytes count 0..29 and then wrap, so Iota(20) is 0..19 and Iota(33) ends 29, 0, 1, 2.
std::vector<uint8_t> Iota(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 30);
  return v;
}
// Each store below 31 becomes the pair (store | flag, count), and higher stores are dropped; for
// example Pairs({1, 31, 2}, 0x40, 30) gives {0x41, 30, 0x42, 30}.
std::vector<uint8_t> Pairs(const std::vector<uint8_t>& stores, uint8_t flag, uint8_t count) {
  std::vector<uint8_t> out;
  for (uint8_t s : stores) {
    if (s >= 31) continue;
    out.push_back(s | flag);
    out.push_back(count);
  }
  return out;
}


using SlideshowTest = DisplayCommandTest;

TEST_F(SlideshowTest, ListFormPerModelAndFirmware) {
  const std::vector<uint8_t> twenty = Iota(20);
  const std::vector<uint8_t> withHigh = {1, 31, 2, 40, 3};
  // In the first case 20 stores make 40 list bytes: 32 go in the main message and 8 in the tail.
  // Times go out in 100 ms units where the pairs are short, so 2500 ms becomes 25 and 1000 ms
  // becomes 10.
  const SlideCase cases[] = {
      {"Faxon 1.8, 30 s: pairs in seconds, tail first", 21, 1, 8, 30000, twenty, 0, 0, 2, 40,
       Pairs(twenty, 0x40, 30), true},
      {"Faxon 1.7, 2.5 s: short pairs in 100 ms", 22, 1, 7, 2500, {1, 2, 3}, 0, 0, 2, 6, {1, 25, 2, 25, 3, 25},
       false},
      {"Faxon 1.7: at most 16 slides", 22, 1, 7, 2500, Iota(17), 0, -3, 0, 0, {}, false},
      {"Trell 1.10: stores of 31 and more are skipped", 15, 1, 10, 1000, withHigh, 0, 0, 2, 6,
       {1, 10, 2, 10, 3, 10}, false},
      {"Trell 1.10: 255 s is the longest time", 15, 1, 10, 255001, {1}, 0, -3, 0, 0, {}, false},
      {"Trell 1.10: own times as pairs", 16, 1, 10, kSlideTimePerSlide, {1, 5, 2, 6}, 2, 0, 2, 4, {1, 5, 2, 6},
       false},
      {"Trell 0.10: one store per slide", 15, 0, 10, 5000, {4, 5, 6}, 0, 0, 2, 3, {4, 5, 6}, false},
      {"Bryla: no own times", 31, 1, 0, kSlideTimePerSlide, {4, 5}, 0, -3, 0, 0, {}, false},
      {"Bryla: at most 32 slides", 31, 1, 0, 1000, Iota(33), 0, -3, 0, 0, {}, false},
      {"Morva 2.1: own times", 12, 2, 1, kSlideTimePerSlide, {1, 5, 2, 6}, 2, 0, 3, 4, {1, 5, 2, 6}, false},
      {"Morva 2.1: one store per slide", 12, 2, 1, 1000, {7, 8}, 0, 0, 2, 2, {7, 8}, false},
      {"Morva 2.0: no slideshow", 12, 2, 0, 1000, {7, 8}, 0, -1024, 0, 0, {}, false},
      {"Varen: the list is ignored", 1, 2, 0, 1000, {1, 2}, 0, 0, 2, 0, {}, false},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    Open(Family(c.model, c.fwmajor, c.fwminor));
    // The own-times cases pass 2 slides for 4 bytes of pairs, so slidenum is not always
    // list.size().
    const uint32_t slidenum = c.slidenum != 0 ? c.slidenum : static_cast<uint32_t>(c.list.size());
    ASSERT_EQ(APISetSlideshow(index_, 1, c.slidetime, slidenum, c.list.data()), c.status);
    const std::vector<Msg> sent = Sent();
    // A refused call must send nothing at all.
    if (c.status != 0) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), c.tail ? 2u : 1u);
    for (const Msg& m : sent) {
      ASSERT_EQ(m.size(), 49u);
      EXPECT_EQ(m[0], 0xA4);
    }
    std::vector<uint8_t> got;
    if (c.tail) {
      // The tail message has sub-function 4 and twelve zero bytes, and its listLen - 32 list bytes
      // start at offset 17; for the first case that is 8 bytes.
      EXPECT_EQ(U32(sent[0], 1), 4u);
      EXPECT_EQ(Msg(sent[0].begin() + 5, sent[0].begin() + 17), Msg(12, 0));
      got.assign(sent[0].begin() + 17, sent[0].begin() + 17 + (c.listLen - 32));
    }
    const Msg& main = sent.back();
    EXPECT_EQ(U32(main, 1), c.sub);
    EXPECT_EQ(U32(main, 5), 1u);
    EXPECT_EQ(U32(main, 9), c.slidetime);
    EXPECT_EQ(U32(main, 13), c.listLen);
    const size_t inMain = std::min<size_t>(c.listLen, 32);
    // The main message's bytes (at most 32) are placed in front of the tail's, so got is the list
    // in order: stores 0..15 from the main message, then 16..19 from the tail.
    got.insert(got.begin(), main.begin() + 17, main.begin() + 17 + static_cast<long>(inMain));
    // Everything after the list bytes must be zero padding up to the 49-byte length.
    EXPECT_TRUE(std::all_of(main.begin() + 17 + static_cast<long>(inMain), main.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(got, c.bytes);
  }
}

TEST_F(SlideshowTest, StartModeChecks) {
  Open(Family(21, 1, 50));
  LogCapture log;
  const uint8_t list[] = {1, 2};
  // Only start modes 0 and 1 pass; a stop (mode 0) must come with slidenum 0, and a start with a
  // null list returns -1.
  EXPECT_EQ(APISetSlideshow(index_, 4, 1000, 0, nullptr), -3);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APISetSlideshow() returns -3 because startmode = 4"));
  EXPECT_EQ(APISetSlideshow(index_, 0, 1000, 2, list), -3);
  EXPECT_TRUE(log.Has("TolvarinAPIPad:    APISetSlideshow() returns -3 because startmode = 0 and slidenum = 2"));
  EXPECT_EQ(APISetSlideshow(index_, 1, 1000, 2, nullptr), -1);
  // None of the three refused calls may reach the pad.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(APISetSlideshow(index_, 0, 1000, 0, nullptr), 0);  // stop
}

}  // namespace
}  // namespace vx::commands::test
