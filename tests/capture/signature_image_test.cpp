// Signature pictures: file type, colour depth and options checked on the
// decoded output of the encoders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/image_depth.h"
#include "controller/signature/signature_image.h"
#include "platform/codecs/image_codec.h"

namespace vx::controller {
namespace {

using vx::test::FileDepth;

// A stroke of 200 points on a 4000 x 2000 sensor shown on an 800 x 400 display. With t running
// from 0 to 0.995, x goes from 800 to 3188 while y swings 400 either side of 1000. Times step by 8
// ms, one sample at 125 Hz.
sigdata::SignDataParams Signature() {
  sigdata::SignDataParams p;
  p.SampleRate = 125;
  p.MaxPressure = 1023;
  p.SensorWidth = 4000;
  p.SensorHeight = 2000;
  p.SensorXResolution = 1000;
  p.SensorYResolution = 1000;
  p.DisplayWidth = 800;
  p.DisplayHeight = 400;
  p.DisplayResolution = 200;
  for (int i = 0; i < 200; ++i) {
    double t = i / 200.0;
    // Only the first point has pressure 0, which the store uses to mark the start of a stroke;
    // every later point is at 600.
    p.Points.push_back({800 + 2400 * t, 1000 + 400 * std::sin(t * 12), i == 0 ? 0.0 : 600.0,
                        static_cast<uint32_t>(i * 8)});
  }
  return p;
}

TEST(SignatureImageTest, DepthAndFileTypeTable) {
  struct Case {
    const char* what;
    int fileType, penWidth;
    uint32_t pen;
    int32_t options;
    int depth;
    bool transparent;
  };
  // A black pen (0) of fixed width is expected to give 1 bpp. A width of 0, a coloured pen or
  // anti-aliasing gives 24. Type 11 and option 0x1000 give 32 with transparent pixels, but JPEG
  // (3) ignores 0x1000.
  const Case cases[] = {
      {"black pen, no background", 1, 2, 0, 0, 1, false},
      {"black pen, width 0 shades", 1, 0, 0, 0, 24, false},
      {"coloured pen", 1, 2, 0x0000FF, 0, 24, false},
      {"anti-alias asked", 2, 2, 0, 0x400, 24, false},
      {"type 11", 11, 0, 0, 0, 32, true},
      {"type 11, coloured pen", 11, 3, 0x00FF00, 0, 32, true},
      {"type 11, black fixed pen", 11, 2, 0, 0, 32, true},
      {"transparent PNG option, black fixed pen", 1, 2, 0, 0x1000, 32, true},
      {"transparent PNG option", 1, 0, 0, 0x1000, 32, true},
      {"transparent ignored by JPEG", 3, 0, 0, 0x1000, 24, false},
      {"TIFF black pen", 0, 2, 0, 0, 1, false},
      {"TIFF coloured pen", 0, 2, 0xFF0000, 0, 24, false},
  };
  const sigdata::SignDataParams params = Signature();
  for (const Case& c : cases) {
    SignatureImageRequest req{0, 300, 150, c.fileType, c.penWidth, c.pen, c.options};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(SaveSignatureImage(params, req, {}, &bytes, nullptr), 0) << c.what;
    // Type 11 is expected to produce PNG bytes, so its header is read with FileDepth's PNG case
    // (1).
    int format = c.fileType == 11 ? 1 : c.fileType;
    EXPECT_EQ(FileDepth(bytes, format), c.depth) << c.what;
    platform::DecodedImage img;
    ASSERT_EQ(platform::DecodeImage(bytes.data(), bytes.size(), img), platform::CodecStatus::kOk) << c.what;
    EXPECT_EQ(img.width, 300) << c.what;
    // The source is 2400 x 800 sensor units across and 300 pixels across, so the expected height
    // stays below 150.
    EXPECT_LE(img.height, 150) << c.what;  // cropped to the signature
    bool clear = false, ink = false;
    // clear is set by any fully transparent pixel. ink is set by an opaque pixel whose B+G+R is
    // under 600 of a possible 765, so near-white pixels do not count.
    for (size_t i = 0; i < img.bgra.size(); i += 4) {
      clear = clear || img.bgra[i + 3] == 0;
      ink = ink || (img.bgra[i + 3] == 255 && img.bgra[i] + img.bgra[i + 1] + img.bgra[i + 2] < 600);
    }
    EXPECT_EQ(clear, c.transparent) << c.what;
    EXPECT_TRUE(ink) << c.what;
  }
}

TEST(SignatureImageTest, PlanOfOptions) {
  // The depth rules for both kinds of display; that the controller plans for
  // the open pad's display is shown on simulated pads (ExportDepth).
  struct Case {
    const char* what;
    int penWidth;
    uint32_t pen;
    int32_t options;
    int monochromeBpp, colourBpp;
  };
  // Each row lists the expected depth on a monochrome display and on a colour display. A black pen
  // with a background is 1 bpp only on monochrome.
  const Case cases[] = {
      {"black pen, background", 2, 0, kImgBackground, 1, 24},
      {"black pen, background, 1 bit asked", 2, 0, kImgBackground | kImgMonochrome, 1, 24},
      {"black pen, no background", 2, 0, 0, 1, 1},
      {"black pen, 1 bit asked", 2, 0, kImgMonochrome, 1, 1},
      {"black pen, time text", 2, 0, kImgTimeText, 1, 1},
      {"coloured pen, background", 2, 0x0000FF, kImgBackground, 24, 24},
      {"coloured pen, 1 bit asked, time text", 2, 0x0000FF, kImgMonochrome | kImgTimeText, 24, 24},
      {"coloured pen, 1 bit asked", 2, 0x0000FF, kImgMonochrome, 1, 1},
      {"shaded pen, 1 bit asked", 0, 0, kImgMonochrome, 24, 24},
      {"anti-alias asked", 2, 0, kImgBackground | kImgAntiAlias, 24, 24},
  };
  for (const Case& c : cases) {
    for (bool monochrome : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (monochrome ? ", monochrome" : ", colour"));
      SignatureImagePlan plan;
      SignatureImageRequest req{0, 0, 0, 2, c.penWidth, c.pen, c.options};
      ASSERT_EQ(PlanSignatureImage(req, monochrome, plan), 0);
      const int want = monochrome ? c.monochromeBpp : c.colourBpp;
      EXPECT_EQ(plan.bpp, want);
      // The depth bit given or chosen travels on as a rendering flag; an
      // explicit one is never replaced.
      const int32_t asked = c.options & (kImgMonochrome | kImgAntiAlias);
      // An explicit depth bit is kept. Otherwise a black pen gets monochrome when the display is
      // monochrome or there is no background, and anti-alias in every other case. Example, "black
      // pen, background" on colour: asked 0, pen 0, background set, so anti-alias, matching 24
      // bpp.
      const int32_t bit = asked ? asked : (c.pen == 0 && (monochrome || !(c.options & kImgBackground)))
                                              ? kImgMonochrome
                                              : kImgAntiAlias;
      EXPECT_EQ(plan.options & (kImgMonochrome | kImgAntiAlias), bit);
      // In renderFlags, 0x40 stands for monochrome and 0x80 for anti-alias.
      EXPECT_EQ(plan.renderFlags & 0xC0, bit == kImgMonochrome ? 0x40 : 0x80);
    }
  }
  // Alignment and text size bits map one to one.
  SignatureImagePlan plan;
  // Seven option bits are expected as seven render flags. The eighth flag, 0x40, is the monochrome
  // chosen for a black pen with no background.
  SignatureImageRequest align{0, 0, 0, 2, 2, 0, 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x4000};
  ASSERT_EQ(PlanSignatureImage(align, false, plan), 0);
  EXPECT_EQ(plan.renderFlags, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x200);
  // The accepted file types seen in these tests are 0, 1, 2, 3 and 11. These four values fall
  // outside that set and each gives -3.
  for (int bad : {-1, 5, 10, 12}) {
    SignatureImageRequest r{0, 0, 0, bad, 2, 0, 0};
    EXPECT_EQ(PlanSignatureImage(r, false, plan), -3) << bad;
  }
}

// Each failure has its own code: type 7 gives -3, a path in a missing directory gives -26, and no
// points gives -17.
TEST(SignatureImageTest, FailuresBecomeStatusCodes) {
  sigdata::SignDataParams params = Signature();
  SignatureImageRequest req{0, 300, 150, 1, 2, 0, 0};
  std::vector<uint8_t> held = {1, 2, 3};
  req.fileType = 7;
  EXPECT_EQ(SaveSignatureImage(params, req, {}, &held, nullptr), -3);
  req.fileType = 1;
  EXPECT_EQ(SaveSignatureImage(params, req, {}, nullptr, "/nonexistent-dir/sig.png"), -26);
  params.Points.clear();
  EXPECT_EQ(SaveSignatureImage(params, req, {}, &held, nullptr), -17);
  EXPECT_EQ(held, (std::vector<uint8_t>{1, 2, 3}));  // nothing of a failed image is kept

  // The TIFF case is repeated through a file. Writing to disk must keep the 1 bpp of a black fixed
  // pen.
  std::string path = std::string(VX_BUILD_DIR) + "/capture_sig.tif";
  params = Signature();
  req.fileType = 0;
  ASSERT_EQ(SaveSignatureImage(params, req, {}, nullptr, path.c_str()), 0);
  std::vector<uint8_t> file;
  ASSERT_EQ(platform::ReadFileBytes(path, file), platform::CodecStatus::kOk);
  EXPECT_EQ(FileDepth(file, 0), 1);
  std::remove(path.c_str());
}

TEST(SignatureImageTest, ScaleToDisplayKeepsTheAspect) {
  EXPECT_EQ(ScaleSensorToDisplay(1000, 4000, 2000, 800, 400), 200);  // same aspect
  EXPECT_EQ(ScaleSensorToDisplay(1000, 4000, 4000, 800, 400), 100);  // wider display: by height
  EXPECT_EQ(ScaleSensorToDisplay(1000, 8000, 2000, 800, 400), 100);  // wider sensor: by width
  EXPECT_EQ(ScaleSensorToDisplay(25, 4000, 2000, 800, 400), 5);
  EXPECT_EQ(ScaleSensorToDisplay(-1, 4000, 2000, 800, 400), -3);
}

}  // namespace
}  // namespace vx::controller
