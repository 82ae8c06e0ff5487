// The inspect printer on containers and records the library writes, and on
// files it must refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "inspect.h"
#include "sigdata/container/sign_data.h"
#include "sigdata/iso/iso_builder.h"
#include "sigdata/sigdata_test_util.h"

namespace {

using namespace vx::sigdata;
using namespace vx::sigdata::testutil;

// Runs InspectBytes under the name "sig" and checks its return code against expected: 0 on
// success, -19 or -3 in the refusal tests. The printed text is attached to any failure and
// returned so callers can search it.
std::string Inspect(const std::vector<uint8_t>& bytes, int expected = 0) {
  std::ostringstream out;
  EXPECT_EQ(vxtool::InspectBytes(bytes, "sig", out), expected) << out.str();
  return out.str();
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(Inspect, SignDataOfEveryOptionShowsHeaderAndFirstPoints) {
  // The scope supplies the SignData key, so the enciphered cases can be both written and read
  // back.
  KeyFileScope key;
  SignDataParams p = PadParams();
  // Three strokes of 20 points make 60 records. That is 3 stroke starts plus 57 points with
  // pressure, and the later strokes begin at records 20 and 40, as the expectations below spell
  // out.
  p.Points = Signature(3, 20);
  struct Case {
    uint32_t options;
    const char* payload;
  };
  // The payload flags expected per options value: bit 1 of options switches 0x8 (enciphered) to
  // 0x1 (in clear), and a clear bit 0 adds 0x200 (compressed).
  const Case cases[] = {{0, "0x208 (point records enciphered, compressed)"},
                        {1, "0x8 (point records enciphered)"},
                        {2, "0x201 (point records in clear, compressed)"},
                        {3, "0x1 (point records in clear)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::vector<uint8_t> container;
    ASSERT_EQ(CreateSignData(container, p, 10, c.options), 0);
    const std::string text = Inspect(container);
    EXPECT_TRUE(Has(text, "SignData container, format 10")) << text;
    EXPECT_TRUE(Has(text, "model type:      131 (Tolvarin Bryla USB)")) << text;
    EXPECT_TRUE(Has(text, c.payload)) << text;
    EXPECT_TRUE(Has(text, "9600 x 6000 units, 1270 x 1270 units per inch")) << text;
    EXPECT_TRUE(Has(text, "points:          60 (3 stroke starts, 57 with pressure)")) << text;
    EXPECT_TRUE(Has(text, "later strokes start at records: 20 40\n")) << text;
    // The first record: rounded coordinates, pressure 0, time.
    std::ostringstream first;
    // The printer's columns are 6, 8, 8, 10 and 12 wide: index, rounded x, rounded y, pressure,
    // time. The first record starts a stroke, so its pressure is 0.
    first << std::setw(6) << 0 << std::setw(8) << Round(p.Points[0].x) << std::setw(8) << Round(p.Points[0].y)
          << std::setw(10) << 0 << std::setw(12) << p.Points[0].time;
    EXPECT_TRUE(Has(text, first.str())) << text;
    EXPECT_TRUE(Has(text, "first 10 points:")) << text;
  }
}

// The container is written under the default key scope and then read under a different key file.
// Inspect must return -19 and point at the key variable instead of printing points.
TEST(Inspect, SignDataUnderAnotherKeyIsExplainedNotPrinted) {
  std::vector<uint8_t> container;
  {
    KeyFileScope key;
    SignDataParams p = PadParams();
    p.Points = Signature(1, 30);
    ASSERT_EQ(CreateSignData(container, p, 10, 0), 0);
  }
  // The process id in the name keeps parallel runs from sharing the file.
  const std::string other = std::string(VX_BUILD_DIR) + "/inspect_other_" + std::to_string(::getpid()) + ".key";
  // A key file of 112 'A' characters, which differs from the key the container was written with.
  std::ofstream(other) << std::string(112, 'A') << "\n";
  {
    KeyFileScope key(other);
    const std::string text = Inspect(container, -19);
    EXPECT_TRUE(Has(text, "VXPAD_SIGDATA_KEY_FILE")) << text;
    EXPECT_FALSE(Has(text, "points:")) << text;
  }
  // Deleting the file first guarantees that the ".missing" path below really does not exist.
  std::remove(other.c_str());
  {
    // A configured file that is not there: the reason, not a guess.
    const std::string missing = other + ".missing";
    KeyFileScope key(missing);
    const std::string text = Inspect(container, -19);
    EXPECT_TRUE(Has(text, "error: SignData key file " + missing + " cannot be read")) << text;
  }
}

TEST(Inspect, PadBlockContainerShowsItsParts) {
  // GetBioDataSize reports 4 + 256 + 40 = 300 bytes. CreateRsaBioData fills them with 0x5A and
  // writes a little-endian header: key length 256 (bytes 0, 1 = 0, 1) and block length 40. Bytes
  // 260 to 263 hold 132. Only the RSA path is implemented.
  struct Pad : IAesBioDataHelper {
    HResult GetBioDataSize(uint32_t* size) override {
      *size = 4 + 256 + 40;
      return kHResultOk;
    }
    HResult CreateAesBioData(uint8_t*, uint32_t) override { return kHResultNotImpl; }
    HResult CreateRsaBioData(uint8_t* b, uint32_t size) override {
      std::fill(b, b + size, uint8_t{0x5A});
      b[0] = 0, b[1] = 1;   // key length 256
      b[2] = 40, b[3] = 0;  // block length 40
      b[260] = 132, b[261] = b[262] = b[263] = 0;
      return kHResultOk;
    }
  } pad;
  SignDataParams p = PadParams();
  std::vector<uint8_t> container;
  // Format 11 takes the block from the helper. The printer must split it into version 1, a
  // 256-byte wrapped key and a 40-byte encrypted block.
  ASSERT_EQ(CreateSignData(container, p, 11, 0, {}, &pad), 0);
  const std::string text = Inspect(container);
  EXPECT_TRUE(Has(text, "SignData container, format 11")) << text;
  EXPECT_TRUE(Has(text, "block version:   1")) << text;
  EXPECT_TRUE(Has(text, "wrapped key:     256 bytes")) << text;
  EXPECT_TRUE(Has(text, "encrypted block: 40 bytes")) << text;
}

TEST(Inspect, IsoRecordShowsChannelsSamplesAndExtendedData) {
  SignDataParams p = PadParams();
  p.Points = Signature(2, 8);
  std::vector<uint8_t> plain, extended;
  // Options 0 gives a record with no extended data. The second record adds kIsoExtendedData with
  // three caller bytes, which the printer reports as 3 data blocks.
  ASSERT_EQ(CreateIsoData(plain, p, 0), 0);
  const std::vector<uint8_t> custom = {1, 2, 3};
  ASSERT_EQ(CreateIsoData(extended, p, kIsoExtendedData, custom, 2), 0);

  const std::string a = Inspect(plain);
  EXPECT_TRUE(Has(a, "ISO/IEC 19794-7 signature record, version \" 10\"")) << a;
  EXPECT_TRUE(Has(a, "channels:        0xC140")) << a;
  EXPECT_TRUE(Has(a, " X: signed, scaling ")) << a;
  EXPECT_TRUE(Has(a, ", min 0, max 9600\n")) << a;
  EXPECT_TRUE(Has(a, " T: unsigned, scaling 1000\n")) << a;
  EXPECT_TRUE(Has(a, " F: unsigned, scaling ")) << a;
  // Two strokes of 8 points give 16 samples.
  EXPECT_TRUE(Has(a, "samples:         16\n")) << a;
  EXPECT_TRUE(Has(a, "extended data:   none")) << a;
  // Y is printed as 6001 minus the rounded y, so it grows upward. T and F of the first sample are
  // 0.
  std::ostringstream first;  // X, Y (pointing up), T, F of the first sample
  first << std::setw(6) << 0 << std::setw(8) << Round(p.Points[0].x) << std::setw(8) << 6001 - Round(p.Points[0].y)
        << std::setw(8) << 0 << std::setw(8) << 0 << "\n";
  EXPECT_TRUE(Has(a, first.str())) << a;

  const std::string b = Inspect(extended);
  EXPECT_TRUE(Has(b, "extended data:   3 data blocks, 3 bytes of caller data")) << b;
  EXPECT_TRUE(Has(b, "model type:    131 (Tolvarin Bryla USB)")) << b;
  EXPECT_TRUE(Has(b, "pad id:        4711\n")) << b;
  EXPECT_TRUE(Has(b, "sample rate:   280 Hz")) << b;
  EXPECT_TRUE(Has(b, "timestamp:     2026/12/13  0:20:01 123\n")) << b;
  EXPECT_TRUE(Has(b, "library:       8.5.2.10\n")) << b;
  EXPECT_TRUE(Has(b, "software:      VXPadLib\n")) << b;
}

TEST(Inspect, FilesItCannotShow) {
  SignDataParams p = PadParams();
  p.Points = Signature(1, 5);
  std::vector<uint8_t> iso;
  ASSERT_EQ(CreateIsoData(iso, p, 0), 0);
  // Dropping the last byte leaves the ISO record one byte short of its stated length.
  iso.pop_back();
  std::vector<uint8_t> container;
  ASSERT_EQ(CreateSignData(container, p, 10, 3), 0);
  // Cutting the container to 40 bytes keeps its start recognisable but truncates the rest.
  container.resize(40);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "neither a SignData container nor"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "neither a SignData container nor"},
      {"cut ISO record", iso, "malformed ISO/IEC 19794-7 record"},
      {"cut container", container, "malformed SignData container"},
  };
  for (const Case& c : cases) {
    // Every unreadable input returns -3, with a message naming the kind of file that was expected.
    const std::string text = Inspect(c.bytes, -3);
    EXPECT_TRUE(Has(text, c.message)) << c.what << ": " << text;
  }
  std::ostringstream out;
  // A path that cannot be opened returns -26, not the -3 given for bad contents.
  EXPECT_EQ(vxtool::InspectFile("/nonexistent/sig.iso", out), -26);
  EXPECT_TRUE(Has(out.str(), "cannot open /nonexistent/sig.iso")) << out.str();
}

TEST(Inspect, ReadsTheFileItIsGiven) {
  SignDataParams p = PadParams();
  p.Points = Signature(1, 12);
  std::vector<uint8_t> iso;
  ASSERT_EQ(CreateIsoData(iso, p, 0), 0);
  const std::string path = std::string(VX_BUILD_DIR) + "/inspect_" + std::to_string(::getpid()) + ".iso";
  // The record is written in binary so the file holds exactly the bytes CreateIsoData produced.
  // The header line must repeat the path and that byte count.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()), std::streamsize(iso.size()));
  std::ostringstream out;
  EXPECT_EQ(vxtool::InspectFile(path, out), 0);
  EXPECT_TRUE(Has(out.str(), path + ": " + std::to_string(iso.size()) + " bytes\n")) << out.str();
  EXPECT_TRUE(Has(out.str(), "samples:         12\n")) << out.str();
  // The temporary file is removed so later runs start clean.
  std::remove(path.c_str());
}

}  // namespace
