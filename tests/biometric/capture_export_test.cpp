// Signatures captured from the simulated pad and handed out through the C API
// as SignData container, ISO record and image: what comes out is what the
// application saw arrive as event 4.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "api/frame.h"
#include "capture/image_depth.h"
#include "controller/log/controller_log.h"
#include "frame/log_util.h"
#include "inspect.h"
#include "platform/codecs/image_codec.h"
#include "platform/local_time.h"
#include "platform/utf16.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/iso/iso_writer.h"
#include "sigdata/sigdata_test_util.h"
#include "signature_capture/capture_fixture.h"

namespace {

using namespace std::chrono_literals;
using capturetest::Point;
using vx::sigdata::testutil::Be16;
using vx::sigdata::testutil::Be24;
using vx::sigdata::testutil::Be32;

// ---- An ISO record read straight from its layout table -------------------
// Written here without the library's classes: channel inclusion bits, a
// preamble and its values per present channel, samples of the non-constant
// channels, then the extended data.

struct IsoDesc {
  int channel = 0;
  uint8_t preamble = 0;
  std::optional<uint16_t> scaling;  // the 16-bit float as stored
  std::optional<int32_t> min, max, mean, sd;
};

struct IsoTable {
  std::string formatId, version;
  uint16_t inclusion = 0;
  std::vector<IsoDesc> channels;  // present channels in channel order
  uint8_t reserved = 0xFF, flags = 0xFF;
  uint32_t count = 0;
  std::vector<std::vector<int32_t>> samples;
  uint16_t extLength = 0, extVersion = 0, blocks = 0;
  std::string extId;
  std::vector<uint8_t> vendor, custom;
  size_t end = 0;  // bytes read
};

// X Y Z VX VY AX AY T DT F S TX TY A E R: which carry signed values.
constexpr bool kSigned[16] = {true,  true,  false, true, true, true,  true,  false,
                              false, false, true,  true, true, false, false, false};

int32_t Value(const std::vector<uint8_t>& r, size_t at, bool isSigned) {
  return isSigned ? int32_t(Be16(r, at)) - 32768 : int32_t(Be16(r, at));
}

IsoTable ReadIsoTable(const std::vector<uint8_t>& r) {
  IsoTable t;
  t.formatId.assign(reinterpret_cast<const char*>(&r.at(0)), 4);
  t.version.assign(reinterpret_cast<const char*>(&r.at(4)), 4);
  t.inclusion = Be16(r, 8);
  size_t o = 10;
  for (int c = 0; c < 16; ++c) {
    if (!(t.inclusion & (0x8000 >> c))) continue;
    IsoDesc d;
    d.channel = c;
    d.preamble = r.at(o++);
    if (d.preamble & 0x80) d.scaling = Be16(r, o), o += 2;
    std::optional<int32_t>* values[] = {&d.min, &d.max, &d.mean, &d.sd};
    for (int v = 0; v < 4; ++v)
      if (d.preamble & (0x40 >> v)) *values[v] = Value(r, o, kSigned[c]), o += 2;
    t.channels.push_back(d);
  }
  t.reserved = r.at(o);
  t.flags = r.at(o + 1);
  t.count = Be24(r, o + 2);
  o += 5;
  for (uint32_t i = 0; i < t.count; ++i) {
    std::vector<int32_t> s;
    for (const IsoDesc& d : t.channels)
      if (!(d.preamble & 0x04)) s.push_back(Value(r, o, kSigned[d.channel])), o += 2;
    t.samples.push_back(s);
  }
  if (t.flags & 0x80) {
    t.extLength = Be16(r, o);
    t.extId.assign(reinterpret_cast<const char*>(&r.at(o + 2)), 4);
    t.extVersion = Be16(r, o + 6);
    t.blocks = Be16(r, o + 8);
    t.vendor.assign(r.begin() + long(o + 10), r.begin() + long(o + 121));
    t.custom.assign(r.begin() + long(o + 121), r.begin() + long(o + 2 + t.extLength));
    o += 2 + t.extLength;
  }
  t.end = o;
  return t;
}

// The 16-bit float of a scaling value, as the layout defines it.
double Float16(uint16_t w) { return std::ldexp(1.0 + (w & 0x7FF) / 2048.0, (w >> 11) - 16); }

// ---- Fixture -----------------------------------------------------------------

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

class CapturedSignature : public capturetest::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // No key file configured: SignData uses the library's own key.
    key_ = std::make_unique<vx::sigdata::testutil::KeyFileScope>();
  }
  void TearDown() override {
    CaptureTest::TearDown();
    key_.reset();
  }

  // Captures the simulator's built-in signature on a Faxon and confirms it;
  // returns the points as the application saw them.
  std::vector<Point> Capture() {
    vxsim::Pad& sim = Open(capturetest::Faxon());
    EXPECT_EQ(VXSignatureStart(), 0);
    sim.PlayBuiltinSignature();
    EXPECT_TRUE(sim.WaitPenIdle(30000));
    // The last samples may still be on their way through the link: wait
    // until nothing new has come for a while.
    size_t seen = 0;
    for (int quiet = 0, i = 0; quiet < 5 && i < 600; ++i) {
      std::this_thread::sleep_for(50ms);
      const size_t now = events_.Take().size();
      quiet = now == seen && now > 0 ? quiet + 1 : 0;
      seen = now;
    }
    const int confirmed = VXSignatureConfirm();
    std::vector<Point> points = events_.Take();
    EXPECT_EQ(confirmed, static_cast<int>(points.size()));
    EXPECT_GT(points.size(), 100u) << "the built-in signature is a real signature";
    return points;
  }

  using Getter = std::function<int(BYTE*, int*)>;
  // Both calls of a two-call getter; the first reports the size the second
  // fills exactly.
  static std::vector<uint8_t> TwoCalls(const Getter& get) {
    int size = 0;
    EXPECT_EQ(get(nullptr, &size), 0);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)) + 8, 0xEE);
    int given = size;
    EXPECT_EQ(get(bytes.data(), &given), 0);
    EXPECT_EQ(given, size);
    EXPECT_EQ(bytes[static_cast<size_t>(size)], 0xEE) << "nothing written past the size";
    bytes.resize(static_cast<size_t>(size));
    return bytes;
  }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  std::unique_ptr<vx::sigdata::testutil::KeyFileScope> key_;
};

// ---- SignData ---------------------------------------------------------------

TEST_F(CapturedSignature, SignDataGivesBackThePointsUnderEveryOption) {
  const std::vector<Point> points = Capture();

  // What the container must hold: rounded points (the events are rounded
  // the same way), repeats dropped, the first pressure written as 0.
  std::vector<vx::sigdata::RawPointRecord> expected;
  for (const Point& p : points) {
    const vx::sigdata::RawPointRecord r{p[0], p[1], p[2], uint32_t(p[3])};
    if (!expected.empty() && expected.back().x == r.x && expected.back().y == r.y &&
        expected.back().pressure == r.pressure)
      continue;
    expected.push_back(r);
  }
  std::vector<uint32_t> strokes;
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i].pressure == 0 && i >= 1) strokes.push_back(uint32_t(i));
  const size_t zeroPressure = strokes.size() + (expected[0].pressure == 0 ? 1 : 0);
  ASSERT_GE(strokes.size(), 2u) << "the built-in signature has several strokes";
  strokes.resize(zeroPressure, 0);
  expected[0].pressure = 0;

  const std::vector<uint8_t> exported = TwoCalls(VXSignatureGetSignData);
  struct Case {
    const char* what;
    std::vector<uint8_t> container;
    uint16_t payloadType;
  };
  std::vector<Case> cases = {{"export: compressed and enciphered", exported, 0x208}};
  const std::pair<uint32_t, uint16_t> options[] = {{1, 0x8}, {2, 0x201}, {3, 0x1}};
  for (const auto& [option, type] : options) {
    std::vector<uint8_t> c;
    auto& pad = vx::api::CurrentController()->LibraryLock();
    std::lock_guard lock(pad);
    ASSERT_EQ(vx::api::CurrentController()->CreateSignData(&c, 10, option), 0) << option;
    cases.push_back({"option", c, type});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.payloadType);
    vx::sigdata::SignDataContents read;
    ASSERT_EQ(vx::sigdata::ParseSignData(c.container, read), 0);
    EXPECT_EQ(read.header.format, 10u);
    EXPECT_EQ(read.header.modelType, 122);  // Faxon 22 + 100
    EXPECT_EQ(read.header.payloadType, c.payloadType);
    EXPECT_EQ(read.header.maxPressure, 1023);
    EXPECT_EQ(read.header.zeroPressureCount, zeroPressure);
    EXPECT_EQ(read.header.pressureCount, expected.size() - zeroPressure);
    ASSERT_EQ(read.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(read.records[i], expected[i]) << "record " << i;
    EXPECT_EQ(read.strokeStarts, strokes);
  }

  // A strict copy-out: one byte short is refused with the size written back,
  // and the data is still there for the retry.
  int size = 0;
  ASSERT_EQ(VXSignatureGetSignData(nullptr, &size), 0);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  int shortSize = size - 1;
  EXPECT_EQ(VXSignatureGetSignData(buffer.data(), &shortSize), -3);
  EXPECT_EQ(shortSize, size);
  EXPECT_EQ(VXSignatureGetSignData(buffer.data(), &size), 0);
  EXPECT_EQ(buffer, exported) << "the same signature packs to the same bytes";

  // The tool's inspect reads it back.
  std::ostringstream out;
  ASSERT_EQ(vxtool::InspectFile(WriteFile("captured.sigdata", exported), out), 0) << out.str();
  EXPECT_TRUE(Has(out.str(), "model type:      122 (Tolvarin Faxon serial)")) << out.str();
  EXPECT_TRUE(Has(out.str(), "points:          " + std::to_string(expected.size()) + " (")) << out.str();
}

// ---- ISO record ---------------------------------------------------------------

TEST_F(CapturedSignature, IsoRecordHoldsTheCapturedChannelsAndSamples) {
  const std::vector<Point> points = Capture();
  BYTE custom[5] = {0xC0, 0xFF, 0xEE, 0x00, 0x01};
  const std::vector<uint8_t> record = TwoCalls([&](BYTE* b, int* s) { return VXSignatureGetIsoData(b, s, 1, custom, 5, 2); });
  const std::vector<uint8_t> plain = TwoCalls([&](BYTE* b, int* s) { return VXSignatureGetIsoData(b, s, 0, custom, 5, 2); });

  // Read from the layout table.
  const IsoTable t = ReadIsoTable(record);
  EXPECT_EQ(t.end, record.size());
  EXPECT_EQ(t.formatId, std::string("SDI\0", 4));
  EXPECT_EQ(t.version, std::string(" 10\0", 4));
  EXPECT_EQ(t.inclusion, 0xC140);  // X, Y, T, F
  ASSERT_EQ(t.channels.size(), 4u);
  const IsoDesc &x = t.channels[0], &y = t.channels[1], &tc = t.channels[2], &f = t.channels[3];
  EXPECT_EQ(x.preamble, 0xE0);
  EXPECT_EQ(y.preamble, 0xE0);
  EXPECT_EQ(tc.preamble, 0x80);
  EXPECT_EQ(f.preamble, 0xE0);
  EXPECT_EQ(*x.min, 0);
  EXPECT_EQ(*y.min, 0);
  EXPECT_EQ(*f.min, 0);
  EXPECT_EQ(*f.max, 1023);
  EXPECT_EQ(Float16(*tc.scaling), 1000.0);
  EXPECT_NEAR(Float16(*f.scaling), 1023 / 5.12, 0.1);
  EXPECT_GT(Float16(*x.scaling), 1.0);  // points per millimetre
  EXPECT_EQ(t.reserved, 0);
  EXPECT_EQ(t.flags, 0x80);
  ASSERT_EQ(t.count, points.size());
  const int32_t height = *y.max;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    const std::vector<int32_t> want = {p[0], height - p[1], int32_t(uint32_t(p[3] - points[0][3]) & 0xFFFF), p[2]};
    ASSERT_EQ(t.samples[i], want) << "sample " << i;
    EXPECT_LE(p[0], *x.max);
    EXPECT_LE(p[1], height);
  }
  EXPECT_EQ(t.extLength, 119 + 5);
  EXPECT_EQ(t.extId, std::string("ICD\0", 4));
  EXPECT_EQ(t.extVersion, 1);
  EXPECT_EQ(t.blocks, 3);
  ASSERT_EQ(t.vendor.size(), 111u);
  EXPECT_EQ(Be16(t.vendor, 0), 111);
  EXPECT_EQ(Be32(t.vendor, 8), 122u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&t.vendor[12]), "Tolvarin Faxon serial");
  EXPECT_EQ(Be16(t.vendor, 59), 1023);
  EXPECT_STRNE(reinterpret_cast<const char*>(&t.vendor[63]), "") << "time stamp of the stop";
  EXPECT_EQ(t.custom, std::vector<uint8_t>(custom, custom + 5));

  // Without option 0x1 the caller data is not attached and the record ends
  // after the samples.
  const IsoTable p = ReadIsoTable(plain);
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(p.end, plain.size());
  EXPECT_EQ(p.samples, t.samples);

  // The description classes read the same record back.
  vx::sigdata::IsoRecord r;
  ASSERT_EQ(vx::sigdata::ReadIsoRecord(record, r), 0);
  EXPECT_EQ(r.samples, t.samples);
  EXPECT_EQ(r.channels[0]->GetMaxValue(), x.max);
  EXPECT_EQ(r.channels[1]->GetMaxValue(), y.max);
  EXPECT_EQ(r.channels[9]->GetMaxValue(), f.max);
  EXPECT_EQ(r.vendorBlock, t.vendor);
  EXPECT_EQ(r.customData, t.custom);

  std::ostringstream out;
  ASSERT_EQ(vxtool::InspectFile(WriteFile("captured.iso", record), out), 0) << out.str();
  EXPECT_TRUE(Has(out.str(), "samples:         " + std::to_string(points.size()) + "\n")) << out.str();
}

// ---- Exports without a signature and the image hand-over ----------------------

TEST_F(CapturedSignature, NoPointsGiveTheirCodes) {
  Open(capturetest::Faxon());
  int size = 0;
  EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), -17);
  EXPECT_EQ(VXSignatureGetIsoData(nullptr, &size, 1, nullptr, 0, 0), -19);  // no samples to write
  EXPECT_EQ(VXSignatureSaveAsStreamEx(nullptr, &size, 0, 0, 0, 1, 0, 0, 0), -17);
  EXPECT_EQ(size, 0);
}

TEST_F(CapturedSignature, ImageDepthFollowsPenAndFileType) {
  Capture();
  struct Case {
    const char* what;
    int fileType, penWidth;
    COLORREF pen;
    int options, depth;
    bool transparent;
  };
  const Case cases[] = {
      {"black pen, no background", 1, 2, 0, 0, 1, false},
      {"black pen, width 0 shades", 1, 0, 0, 0, 24, false},
      {"type 11: transparent PNG", 11, 2, 0, 0, 32, true},
      {"transparency ignored by JPEG", 3, 2, 0, 0x1000, 24, false},
      {"TIFF, coloured pen", 0, 2, 0x0000FF, 0, 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = TwoCalls(
        [&](BYTE* b, int* s) { return VXSignatureSaveAsStreamEx(b, s, 150, 0, 0, c.fileType, c.penWidth, c.pen, c.options); });
    EXPECT_EQ(vx::test::FileDepth(file, c.fileType == 11 ? 1 : c.fileType), c.depth);
    vx::platform::DecodedImage img;
    ASSERT_EQ(vx::platform::DecodeImage(file.data(), file.size(), img), vx::platform::CodecStatus::kOk);
    bool clear = false, ink = false;
    for (size_t i = 0; i < img.bgra.size(); i += 4) {
      clear = clear || img.bgra[i + 3] == 0;
      ink = ink || (img.bgra[i + 3] == 255 && img.bgra[i] + img.bgra[i + 1] + img.bgra[i + 2] < 600);
    }
    EXPECT_EQ(clear, c.transparent);
    EXPECT_TRUE(ink);
  }
}

TEST_F(CapturedSignature, StreamExportHandsOutTheFirstRenderingWithoutRenderingAgain) {
  Capture();
  logtest::TempDir logs("biometric_log");
  const std::u16string dir = vx::platform::ToUtf16(logs.path().string());
  ASSERT_EQ(VXControlSetLogDirectory(dir.c_str(), 1), 0);
  const std::string logFile = vx::controller::ControllerLogFileName(logs.path().string(), "VXPadLib", vx::platform::Now());
  const auto renders = [&] {
    std::istringstream log(logtest::ReadFile(logFile));
    int n = 0;
    for (std::string line; std::getline(log, line);)
      n += Has(line, "CVXPad::SaveSignatureImage()") && Has(line, "begins");
    return n;
  };

  const auto stream = [](BYTE* b, int* s) { return VXSignatureSaveAsStreamEx(b, s, 300, 0, 0, 1, 0, 0x802000, 0); };
  int size = 0;
  ASSERT_EQ(stream(nullptr, &size), 0);
  EXPECT_EQ(renders(), 1);
  int again = 0;
  ASSERT_EQ(stream(nullptr, &again), 0);
  EXPECT_EQ(again, size) << "a full slot reports its size";
  std::vector<uint8_t> first(static_cast<size_t>(size));
  ASSERT_EQ(stream(first.data(), &size), 0);
  EXPECT_EQ(renders(), 1) << "the second call copies what the first rendered";

  // A new pair renders again, to the same picture.
  const std::vector<uint8_t> second = TwoCalls(stream);
  EXPECT_EQ(renders(), 2);
  EXPECT_EQ(second, first);
  vx::platform::DecodedImage img;
  ASSERT_EQ(vx::platform::DecodeImage(first.data(), first.size(), img), vx::platform::CodecStatus::kOk);
  EXPECT_GT(img.width, 100);

  // The biometric getters log their frame lines too.
  TwoCalls(VXSignatureGetSignData);
  const std::string log = logtest::ReadFile(logFile);
  for (const char* name : {"VXSignatureGetSignData()", "CVXPad::CreateSignData()"}) {
    EXPECT_TRUE(Has(log, name)) << name;
  }
  std::istringstream lines(log);
  int begins = 0, returns = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!Has(line, "VXSignatureGetSignData()")) continue;
    begins += Has(line, "begins");
    returns += Has(line, "returns 0");
  }
  EXPECT_EQ(begins, 2);
  EXPECT_EQ(returns, 2);
}

// A configured key file that cannot be read is an error with its reason in
// the log, not a silent change to the library's own key.
TEST_F(CapturedSignature, UnreadableKeyFileFailsWithItsReasonInTheLog) {
  Capture();
  logtest::TempDir logs("biometric_key_log");
  const std::u16string dir = vx::platform::ToUtf16(logs.path().string());
  ASSERT_EQ(VXControlSetLogDirectory(dir.c_str(), 1), 0);
  const std::string logFile = vx::controller::ControllerLogFileName(logs.path().string(), "VXPadLib", vx::platform::Now());
  const std::string keyFile = logs.path().string() + "/missing.key";
  int size = 0;
  {
    vx::sigdata::testutil::KeyFileScope configured(keyFile);
    EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), -19);
  }
  std::istringstream lines(logtest::ReadFile(logFile));
  bool reason = false;
  for (std::string line; std::getline(lines, line);) {
    reason = reason || (Has(line, "CVXPad::CreateSignData()") &&
                        Has(line, "SignData key file " + keyFile + " cannot be read: No such file or directory"));
  }
  EXPECT_TRUE(reason) << logtest::ReadFile(logFile);
  EXPECT_EQ(VXSignatureGetSignData(nullptr, &size), 0) << "the library's own key, once no file is configured";
  EXPECT_GT(size, 28);
}

}  // namespace
