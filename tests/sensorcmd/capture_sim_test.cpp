// Signing on the virtual pad: what the pen writes arrives in the capture
// slots and comes back through the readers, with the document hash, the
// capture header and the running slot hash.
#include <openssl/evp.h>

#include <cstring>

#include "commands/display/display_models.h"
#include "pen_script.h"
#include "sign_fixture.h"

namespace vx::commands::test {
namespace {

// A raw pen record of a slot: sample counter, sensor x and y.
struct RawPoint {
  uint32_t counter;
  uint16_t x, y;
};

constexpr size_t kHeaderBytes = 152;

class SignCaptureTest : public SimPadTest {
 protected:
  std::vector<uint8_t> Raw(int slot) {
    std::lock_guard g(pad_->link.capturelock);
    const vx::link::CaptureSlot& s = pad_->link.slots[slot];
    std::vector<uint8_t> raw(s.RawSize());
    s.CopyRaw(raw.data(), raw.size());
    return raw;
  }

  // The pen records after the capture header (point count, 12-byte points).
  static std::vector<RawPoint> RawPoints(const std::vector<uint8_t>& raw) {
    std::vector<RawPoint> out;
    for (size_t at = kHeaderBytes; at + 4 <= raw.size();) {
      const uint32_t n = Le32(&raw[at]);
      at += 4;
      for (uint32_t k = 0; k < n; ++k, at += 12) {
        out.push_back({Le32(&raw[at]), static_cast<uint16_t>(raw[at + 4] | raw[at + 5] << 8),
                       static_cast<uint16_t>(raw[at + 6] | raw[at + 7] << 8)});
      }
    }
    return out;
  }

  // Two strokes inside the first active window.
  static vxsim::PenScript TwoStrokes() {
    vxsim::PenScript s;
    std::string error;
    EXPECT_TRUE(vxsim::ParsePenScript("relative\n0 0.1 0.2 0.5\n200 0.9 0.8 0.9\n201 0.9 0.8 0\n"
                                      "300 0.2 0.8 0\n301 0.2 0.8 0.4\n460 0.8 0.3 0.4\n461 0.8 0.3 0\n",
                                      s, &error))
        << error;
    return s;
  }

  static uint32_t DownSamples(const vxsim::PenScript& s, uint32_t rate) {
    uint32_t n = 0;
    for (const vxsim::PenSample& p : vxsim::Resample(s, rate)) n += p.down ? 1 : 0;
    return n;
  }

  // Plays the two strokes and waits until all their points are stored.
  uint32_t Sign(uint32_t rate, int slot) {
    const vxsim::PenScript script = TwoStrokes();
    sim_->PlayPen(script);
    EXPECT_TRUE(sim_->WaitPenIdle(20000));
    const uint32_t want = DownSamples(script, rate);
    EXPECT_GT(want, 40u);
    EXPECT_EQ(WaitForPoints(want, slot), want);
    return want;
  }
};

struct Family {
  const char* name;
  int model, major, minor;
  int slot;       // window and capture slot the signature goes to
  uint32_t rate;  // samples per second asked for
};

class SignCaptureFamilyTest : public SignCaptureTest, public ::testing::WithParamInterface<Family> {};

// The points the pen writes come back in order, each with the sensor
// position the pad sent and its sample counter turned into milliseconds at
// the pad's rate; peeking leaves them unread, consuming takes them in
// pieces; stopping ends the signing; erasing the window removes the ink.
TEST_P(SignCaptureFamilyTest, PenPointsComeBackThroughTheReaders) {
  const Family& f = GetParam();
  StartSim(f.model, f.major, f.minor);
  const bool bryla = f.model >= 31;
  const int32_t w = static_cast<int32_t>(pad_->info.displaywidth2), h = static_cast<int32_t>(pad_->info.displayheight2);
  if (bryla) {  // only the window under test is active
    ASSERT_EQ(APISetSignatureWindow(index_, nullptr, 0), 0);
  }
  const int32_t left = w / 8, top = h / 6, right = w - w / 8, bottom = h - h / 6;
  SetWindow(f.slot, left, top, right, bottom);

  uint32_t rate = f.rate;
  ASSERT_EQ(APISetSampleRate(index_, &rate), 0);
  ASSERT_EQ(rate, f.rate);
  const bool mono = pad_->info.info25 == 1;
  const uint32_t ink = mono ? 0x000000 : 0xFF0000;  // blue
  ASSERT_EQ(APISetSignatureDrawMode(index_, 0, 0, 2, ink), 0);

  ASSERT_EQ(APIStartRead(index_, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(pad_->link.signsessionflag.load(), 1);
  EXPECT_TRUE(sim_->Capturing());
  const uint32_t total = Sign(f.rate, f.slot);
  EXPECT_TRUE(newPoints_.IsSet());

  std::vector<SignaturePoint> peek(5);
  uint32_t count = 5;
  ASSERT_EQ(APIGetSignatureData(index_, peek.data(), &count, false, f.slot), 0);
  ASSERT_EQ(count, 5u);
  uint32_t unread = 0, written = 0;
  ASSERT_EQ(APIGetReadPoints(index_, &unread, &written, f.slot), 0);
  EXPECT_EQ(unread, total);
  EXPECT_EQ(written, total);

  std::vector<SignaturePoint> got;
  for (uint32_t round = 0; round <= total / 7 + 1; ++round) {
    SignaturePoint piece[7];
    count = 7;
    ASSERT_EQ(APIGetSignatureData(index_, piece, &count, true, f.slot), 0);
    if (count == 0) break;
    got.insert(got.end(), piece, piece + count);
  }
  ASSERT_EQ(got.size(), total);
  ASSERT_EQ(APIGetReadPoints(index_, &unread, &written, f.slot), 0);
  EXPECT_EQ(unread, 0u);
  EXPECT_EQ(written, total);
  EXPECT_FALSE(newPoints_.IsSet()) << "everything read";
  EXPECT_EQ(std::memcmp(peek.data(), got.data(), 5 * sizeof(SignaturePoint)), 0);

  const std::vector<RawPoint> raw = RawPoints(Raw(f.slot));
  ASSERT_EQ(raw.size(), total);
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint32_t t = raw[i].counter;
    const uint32_t ms = (t % f.rate) * 1000 / f.rate + (t / f.rate) * 1000;
    ASSERT_EQ(got[i].x, raw[i].x) << i;
    ASSERT_EQ(got[i].y, raw[i].y) << i;
    ASSERT_EQ(got[i].time, ms) << i << " counter " << t;
  }
  EXPECT_GT(got.back().time, 400u) << "the second stroke ends after 460 ms";

  ASSERT_EQ(APIStopRead(index_), 0);
  EXPECT_EQ(pad_->link.signsessionflag.load(), 0);
  EXPECT_FALSE(sim_->Capturing());
  EXPECT_EQ(APIStopRead(index_), kStatusNotReading);

  // The ink is drawn with the mode set; erasing the window clears it.
  auto inked = [&](vxsim::Surface screen, uint16_t* colour) {
    int n = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        if (screen.Get(x, y) != 0xFFFF) {
          ++n;
          *colour = screen.Get(x, y);
        }
    return n;
  };
  uint16_t colour = 0;
  EXPECT_GT(inked(sim_->Screen(), &colour), 100);
  EXPECT_EQ(colour, ToRgb565(ink));
  ASSERT_EQ(APIEraseSignatureWindow(index_, 0xFFFFFF, f.slot), 0);
  EXPECT_EQ(inked(sim_->Screen(), &colour), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, SignCaptureFamilyTest,
                         ::testing::Values(Family{"Varen", 2, 2, 20, 0, 125}, Family{"Quil", 6, 1, 10, 0, 500},
                                           Family{"Morva2", 12, 2, 20, 0, 280}, Family{"Faxon", 22, 1, 50, 0, 250},
                                           Family{"Bryla", 32, 1, 12, 3, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

// The document hash goes to the pad and into the capture header with the
// slot descriptor; the slot's running hash covers the descriptor and every
// pen record; a slot whose hashing failed makes the stop report lost data.
TEST_F(SignCaptureTest, DocumentHashHeaderAndSlotHash) {
  StartSim(22, 1, 50);  // Faxon: 500 samples per second, rate code 4
  SetWindow(0, 100, 100, 1180, 700);
  uint8_t hash1[32];
  for (int i = 0; i < 32; ++i) hash1[i] = static_cast<uint8_t>(0xA0 + i);
  ASSERT_EQ(APIStartRead(index_, hash1, kSignHashSha256, 7, 0), 0);
  sim_->WithState([&](vxsim::PadState& st) {
    EXPECT_EQ(std::memcmp(st.hash1.data(), hash1, 32), 0);
    for (size_t i = 32; i < st.hash1.size(); ++i) EXPECT_EQ(st.hash1[i], 0) << i;
  });
  Sign(500, 0);

  const std::vector<uint8_t> raw = Raw(0);
  ASSERT_GT(raw.size(), kHeaderBytes);
  auto u16 = [&](size_t o) { return static_cast<uint32_t>(raw[o] | raw[o + 1] << 8); };
  EXPECT_EQ(u16(32), 0u) << "start option";
  EXPECT_EQ(u16(52), 500u) << "sample rate";
  EXPECT_EQ(u16(54), 2u);
  EXPECT_EQ(u16(58), 32u);
  EXPECT_EQ(std::memcmp(&raw[60], hash1, 32), 0);
  EXPECT_EQ(std::make_tuple(u16(44), u16(46), u16(48), u16(50)), std::make_tuple(100u, 100u, 1180u, 700u));
  const uint8_t* d = &raw[132];
  EXPECT_EQ(Le32(d), pad_->info.padid);
  EXPECT_EQ(Le32(d + 4), 4u) << "the pad's rate code";
  EXPECT_EQ(Le32(d + 8), pad_->info.capabilities) << "no encrypted data";
  EXPECT_EQ(std::make_tuple(Le32(d + 12), Le32(d + 16)), std::make_tuple(1u, 50u));

  // SHA-256 of the descriptor followed by the raw data after the header.
  std::vector<uint8_t> hashed(d, d + 20);
  hashed.insert(hashed.end(), raw.begin() + kHeaderBytes, raw.end());
  uint8_t want[32];
  unsigned int len = 0;
  ASSERT_EQ(EVP_Digest(hashed.data(), hashed.size(), want, &len, EVP_sha256(), nullptr), 1);
  {
    std::lock_guard g(pad_->link.capturelock);
    const vx::link::CaptureSlot& s = pad_->link.slots[0];
    ASSERT_NE(s.hash, nullptr);
    std::vector<uint8_t> digest;
    ASSERT_TRUE(s.hash->Value(&digest));
    EXPECT_EQ(digest, std::vector<uint8_t>(want, want + 32));
  }
  ASSERT_EQ(APIStopRead(index_), 0);
  EXPECT_EQ(pad_->link.slots[0].hash, nullptr) << "released at the stop";

  // Options ask for encrypted data (a Faxon offers it); no document hash.
  ASSERT_EQ(APIStartRead(index_, nullptr, kSignHashSha1, 0, 1), 0);
  const std::vector<uint8_t> raw2 = Raw(0);
  ASSERT_GE(raw2.size(), kHeaderBytes);
  EXPECT_EQ(raw2[32], 1) << "start option";
  EXPECT_EQ(raw2[54], 1);
  EXPECT_EQ(raw2[58], 0) << "no document hash given";
  EXPECT_EQ(Le32(&raw2[140]), pad_->info.capabilities | 0x400);
  {
    std::lock_guard g(pad_->link.capturelock);
    pad_->link.slots[4].hasherror = 1;  // as when the running hash failed
  }
  EXPECT_EQ(APIStopRead(index_), kStatusDataLost);
  EXPECT_EQ(pad_->link.signsessionflag.load(), 0) << "the signing has ended all the same";
  for (const vx::link::CaptureSlot& s : pad_->link.slots) EXPECT_EQ(s.hash, nullptr);
}

// What is refused before anything goes to the pad.
TEST_F(SignCaptureTest, StartRefusals) {
  StartSim(12, 2, 20);  // Morva2, screen 640 x 480
  using vx::link::Hotspot;
  auto hotspot = [&](int i, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t flags) {
    std::lock_guard g(pad_->link.hotspotlock);
    pad_->link.hotspots[i] = Hotspot{};
    pad_->link.hotspots[i].left = l;
    pad_->link.hotspots[i].top = t;
    pad_->link.hotspots[i].right = r;
    pad_->link.hotspots[i].bottom = b;
    pad_->link.hotspots[i].flags = flags;
  };
  auto clearHotspots = [&] {
    std::lock_guard g(pad_->link.hotspotlock);
    for (Hotspot& h : pad_->link.hotspots) h = Hotspot{};
    pad_->link.hotspotmode = 0;
    pad_->link.scrollpos[0] = pad_->link.scrollpos[1] = 0;
  };
  auto startStop = [&] {
    const int status = APIStartRead(index_, nullptr, 0, 0, 0);
    if (status == 0) {
      EXPECT_EQ(APIStopRead(index_), 0);
    }
    return status;
  };

  EXPECT_EQ(startStop(), kStatusNoWindow);
  SetWindow(0, 100, 100, 300, 200);

  struct Case {
    const char* what;
    int32_t l, t, r, b;
    uint32_t flags;
    int32_t scrollx, scrolly;
    int status;
  };
  const Case cases[] = {
      {"fixed hotspot inside", 150, 150, 180, 180, Hotspot::kFixed, 0, 0, kStatusWindowOverlap},
      {"fixed hotspot touching on the right", 300, 100, 350, 200, Hotspot::kFixed, 0, 0, 0},
      {"fixed hotspot touching below", 100, 200, 300, 260, Hotspot::kFixed | Hotspot::kReportEvents, 0, 0, 0},
      {"unused entry", 150, 150, 180, 180, 0, 0, 0, 0},
      {"scroll hotspot moved back onto the window", 150, 650, 180, 680, Hotspot::kScrolling, 0, 500,
       kStatusWindowOverlap},
      {"scroll hotspot moved away from the window", 150, 150, 180, 180, Hotspot::kScrolling, 0, 500, 0},
  };
  for (const Case& c : cases) {
    clearHotspots();
    hotspot(7, c.l, c.t, c.r, c.b, c.flags);
    pad_->link.scrollpos[0] = c.scrollx;
    pad_->link.scrollpos[1] = c.scrolly;
    EXPECT_EQ(startStop(), c.status) << c.what;
  }
  clearHotspots();

  pad_->link.hotspotmode = 2;
  EXPECT_EQ(startStop(), kStatusPenScrolling);
  pad_->link.hotspotmode = 1;
  EXPECT_EQ(startStop(), kStatusKeypadHotspot);
  pad_->link.hotspotmode = 0;
  EXPECT_EQ(APIStartRead(index_, nullptr, 4, 0, 0), kStatusInvalidArgument);
  EXPECT_FALSE(sim_->Capturing());

  // While recording: no second start, no set-up changes.
  ASSERT_EQ(APIStartRead(index_, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(APIStartRead(index_, nullptr, 0, 0, 0), kStatusCaptureRunning);
  uint32_t rate = 250;
  EXPECT_EQ(APISetSampleRate(index_, &rate), kStatusCaptureRunning);
  EXPECT_EQ(APISetSignatureDrawMode(index_, 0, 0, 1, 0), kStatusCaptureRunning);
  EXPECT_EQ(APIStopRead(index_), 0);

  EXPECT_EQ(APIStartRead(index_ + 1, nullptr, 0, 0, 0), kStatusNoSuchPad);
  EXPECT_EQ(APIStopRead(index_ + 1), kStatusNoSuchPad);
}

// A rate the pad does not have leaves the one it uses; the answer says which.
TEST_F(SignCaptureTest, SampleRateAnswerIsTheRateInUse) {
  StartSim(16, 1, 40);  // Trell: 280, 125, 250, 500
  struct Case {
    uint32_t asked, answered;
  };
  for (const Case c : {Case{125, 125}, Case{333, 125}, Case{0xFFFFFFFF, 125}, Case{500, 500}}) {
    uint32_t rate = c.asked;
    ASSERT_EQ(APISetSampleRate(index_, &rate), 0);
    EXPECT_EQ(rate, c.answered) << c.asked;
  }
  EXPECT_EQ(sim_->SampleRate(), 500u);
  EXPECT_EQ(APISetSampleRate(index_, nullptr), kStatusNullPointer);
}

}  // namespace
}  // namespace vx::commands::test
