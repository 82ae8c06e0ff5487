// Encoders read back through the format libraries' decoders, the TIFF
// compression chosen per depth, encoder selection errors, decoder errors.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sigdata/image_decoder.h"
#include "sigdata/image_encoder.h"
#include "sigdata/vx_error.h"

using vx::platform::CodecStatus;
using vx::sigdata::CVXError;
using vx::sigdata::VXBitmap;

namespace {

// A 24-bpp test card with few colours: bands, a black frame and a diagonal.
VXBitmap FewColours(int w, int h) {
  VXBitmap b = VXBitmap::Create(w, h, 24, 0xFFFFFF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Row(y) + 3 * x;
      const uint32_t band[] = {0xFFFFFF, 0x0000FF, 0x00C000, 0xA00000, 0x808080};
      // Bands are 7 pixels wide and repeat every 35. The border and the x == y diagonal are black,
      // so there are at most six colours.
      uint32_t c = band[(x / 7) % 5];
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y) c = 0;
      // The bytes are c >> 16, c >> 8 and c; with blue stored first, c is a 0xBBGGRR value.
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  return b;
}

// A smooth 24-bpp gradient with thousands of colours.
VXBitmap Gradient(int w, int h) {
  VXBitmap b = VXBitmap::Create(w, h, 24, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.Row(y) + 3 * x;
      // Blue runs 0 to 255 across, green down and red along x + y, so neighbouring pixels differ
      // only slightly. Width and height must exceed 1 to avoid dividing by zero.
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<uint8_t>((x + y) * 255 / (w + h - 2));
    }
  }
  return b;
}

VXBitmap Mono(int w, int h) {
  // Starts all white (bits set) and clears a bit for ink wherever (x * x + 3y) mod 11 is below 4.
  // For example, (0,0) gives 0, so the top-left pixel is ink.
  VXBitmap b = VXBitmap::Create(w, h, 1, 0xFFFFFF);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((x * x + y * 3) % 11 < 4) b.Row(y)[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
  return b;
}

struct Px {
  int b, g, r, a;
};

Px SourcePixel(const VXBitmap& b, int x, int y) {
  const uint8_t* row = b.Row(y);
  switch (b.BitsPerPixel()) {
    case 1: {
      // A set 1-bpp bit reads as white (255 in every channel) and a clear bit as black. 24-bpp
      // pixels count as opaque.
      const int v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      return {v, v, v, 255};
    }
    case 32: return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    default: return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
  }
}

// Largest and mean channel difference between the source and a decoded copy.
std::pair<int, double> Compare(const VXBitmap& src, const VXBitmap& decoded) {
  EXPECT_EQ(decoded.Width(), src.Width());
  EXPECT_EQ(decoded.Height(), src.Height());
  int worst = 0;
  double sum = 0;
  long n = 0;
  for (int y = 0; y < src.Height() && y < decoded.Height(); ++y) {
    for (int x = 0; x < src.Width() && x < decoded.Width(); ++x) {
      Px s = SourcePixel(src, x, y), d = SourcePixel(decoded, x, y);
      if (s.a == 0 && d.a == 0) s = d;  // no colour to keep in a transparent pixel
      for (int c : {std::abs(s.b - d.b), std::abs(s.g - d.g), std::abs(s.r - d.r), std::abs(s.a - d.a)}) {
        worst = std::max(worst, c);
        sum += c;
        ++n;
      }
    }
  }
  // The mean is 0 when no pixels were compared.
  return {worst, n ? sum / n : 0};
}

std::string TempPath(const std::string& name) {
  // The process id keeps concurrent runs from sharing a file.
  return (std::filesystem::temp_directory_path() / ("vx_codec_" + std::to_string(getpid()) + "_" + name)).string();
}

}  // namespace

TEST(ImageEncoder, EveryFormatReadsBack) {
  struct Case {
    const char* name;
    VXBitmap image;
    int type;
    int maxDiff;       // largest channel difference allowed
    double meanDiff;   // mean difference allowed
  };
  // Lossless cases allow no difference; TIFF at 32 bpp allows 2 for its premultiplying reader. A
  // GIF of a gradient loses colours to the 256-entry palette. JPEG loses detail, so 1-bpp ink
  // edges may differ by the full 255.
  const Case cases[] = {
      {"tiff 24", FewColours(61, 23), vx::sigdata::kImageTiff, 0, 0},
      {"tiff 1", Mono(61, 23), vx::sigdata::kImageTiff, 0, 0},
      {"tiff 32", [] { VXBitmap b = FewColours(30, 9); b.ColourForTransparency(0x0000FF); return b; }(),
       vx::sigdata::kImageTiff, 2, 1.0},  // the reader premultiplies
      {"png 24", FewColours(61, 23), vx::sigdata::kImagePng, 0, 0},
      {"png 1", Mono(61, 23), vx::sigdata::kImagePng, 0, 0},
      {"png 32", [] { VXBitmap b = FewColours(30, 9); b.ColourForTransparency(0x0000FF); return b; }(),
       vx::sigdata::kImagePng, 0, 0},
      {"bmp 24", FewColours(61, 23), vx::sigdata::kImageBmp, 0, 0},
      {"bmp 1", Mono(61, 23), vx::sigdata::kImageBmp, 0, 0},
      {"gif few colours", FewColours(61, 23), vx::sigdata::kImageGif, 0, 0},
      {"gif 1", Mono(61, 23), vx::sigdata::kImageGif, 0, 0},
      {"gif gradient", Gradient(200, 150), vx::sigdata::kImageGif, 40, 5.0},
      {"jpeg 24", Gradient(64, 48), vx::sigdata::kImageJpeg, 24, 2.0},
      {"jpeg 1", Mono(64, 48), vx::sigdata::kImageJpeg, 255, 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    // Each image is encoded at its own depth.
    ASSERT_NO_THROW(vx::sigdata::EncodeImageToMemory(c.image, bytes, c.type, c.image.BitsPerPixel()));
    ASSERT_GT(bytes.size(), 16u);
    VXBitmap decoded;
    ASSERT_EQ(vx::sigdata::DecodeImageToBitmap(bytes.data(), bytes.size(), decoded), CodecStatus::kOk);
    // For every format here the decoder yields 32 bpp, whatever depth was encoded.
    ASSERT_EQ(decoded.BitsPerPixel(), 32);
    // Formats without opacity come back opaque; compare colour only then.
    VXBitmap expected;
    expected.CopyFrom(c.image);
    const auto [worst, mean] = Compare(expected, decoded);
    EXPECT_LE(worst, c.maxDiff);
    EXPECT_LE(mean, c.meanDiff);
  }
}

TEST(ImageEncoder, TiffCompressionFollowsDepth) {
  struct Case {
    VXBitmap image;
    int bpp;
    uint16_t compression, bitsPerSample, samplesPerPixel;
  };
  // 1 bpp, even from a colour source, uses CCITT Group 4 with one 1-bit sample. 24, 32 and 8 bpp
  // use LZW with 8-bit samples: three, four and one per pixel.
  const Case cases[] = {
      {Mono(40, 20), 1, COMPRESSION_CCITTFAX4, 1, 1},
      {FewColours(40, 20), 1, COMPRESSION_CCITTFAX4, 1, 1},  // converted to 1 bpp
      {FewColours(40, 20), 24, COMPRESSION_LZW, 8, 3},
      {FewColours(40, 20), 32, COMPRESSION_LZW, 8, 4},
      {FewColours(40, 20), 8, COMPRESSION_LZW, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bpp " << c.bpp);
    const std::string path = TempPath("depth.tif");
    ASSERT_NO_THROW(vx::sigdata::EncodeImageToFile(c.image, path.c_str(), vx::sigdata::kImageTiff, c.bpp));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t compression = 0, bits = 0, samples = 0;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    // The defaulted reads give libtiff's default when a tag is absent, so a file that omits these
    // tags still compares.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(compression, c.compression);
    EXPECT_EQ(bits, c.bitsPerSample);
    EXPECT_EQ(samples, c.samplesPerPixel);
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 20u);
    TIFFClose(tif);
    std::filesystem::remove(path);
  }
}

TEST(ImageEncoder, OneBitInkColourInPaletteFormats) {
  const VXBitmap mono = Mono(16, 8);
  for (int type : {vx::sigdata::kImagePng, vx::sigdata::kImageBmp, vx::sigdata::kImageGif}) {
    SCOPED_TRACE(type);
    std::vector<uint8_t> bytes;
    // The last argument, 0x0000FF, is the ink colour for 1-bpp output; in the 0xBBGGRR layout it
    // is red.
    vx::sigdata::EncodeImageToMemory(mono, bytes, type, 1, 0x0000FF);
    VXBitmap decoded;
    ASSERT_EQ(vx::sigdata::DecodeImageToBitmap(bytes.data(), bytes.size(), decoded), CodecStatus::kOk);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const Px s = SourcePixel(mono, x, y), d = SourcePixel(decoded, x, y);
        // s.r == 0 marks an ink pixel; for paper, only full green is required.
        if (s.r == 0) {
          ASSERT_EQ(d.r, 255);  // ink is red
          ASSERT_EQ(d.g, 0);
        } else {
          ASSERT_EQ(d.g, 255);
        }
      }
    }
  }
}

TEST(ImageEncoder, SelectionAndErrors) {
  // Types 0 to 4 select TIFF, PNG, BMP, JPEG and GIF in that order, the same range the truncation
  // loop below walks.
  EXPECT_STREQ(vx::sigdata::SelectImageEncoder(0, 24).mimeType, "image/tiff");
  EXPECT_STREQ(vx::sigdata::SelectImageEncoder(1, 24).mimeType, "image/png");
  EXPECT_STREQ(vx::sigdata::SelectImageEncoder(2, 24).mimeType, "image/bmp");
  EXPECT_STREQ(vx::sigdata::SelectImageEncoder(3, 24).mimeType, "image/jpeg");
  EXPECT_STREQ(vx::sigdata::SelectImageEncoder(4, 24).mimeType, "image/gif");
  EXPECT_EQ(vx::sigdata::SelectImageEncoder(3, 24).settings.jpegQuality, 75);

  const VXBitmap image = FewColours(8, 8);
  std::vector<uint8_t> bytes;
  // Each of these falls outside 0 to 4 and throws CVXError naming nImageType with status -3.
  for (int type : {5, -1, 11}) {
    try {
      vx::sigdata::EncodeImageToMemory(image, bytes, type, 24);
      ADD_FAILURE() << "type " << type << " accepted";
    } catch (const CVXError& e) {
      EXPECT_EQ(e.Result(), 0x80070057u);
      EXPECT_EQ(e.Item(), "nImageType");
      EXPECT_EQ(e.Status(), -3);
    }
  }
  try {
    vx::sigdata::EncodeImageToFile(image, nullptr, vx::sigdata::kImagePng, 24);
    ADD_FAILURE() << "null path accepted";
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Result(), 0x80004003u);
    EXPECT_EQ(e.Item(), "szFilePath");
    EXPECT_EQ(e.Status(), -1);
  }
  try {
    // A missing directory makes the write fail, reported with status -26.
    vx::sigdata::EncodeImageToFile(image, "/nonexistent-dir/x.png", vx::sigdata::kImagePng, 24);
    ADD_FAILURE() << "unwritable path accepted";
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Status(), -26);
  }
  try {
    // An empty default bitmap is rejected, naming pBitmap.
    vx::sigdata::EncodeImageToMemory(VXBitmap(), bytes, vx::sigdata::kImagePng, 24);
    ADD_FAILURE() << "empty bitmap accepted";
  } catch (const CVXError& e) {
    EXPECT_EQ(e.Item(), "pBitmap");
  }
}

TEST(ImageEncoder, ResultOfCodecStatusTable) {
  using vx::sigdata::ResultOfCodecStatus;
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kOk, 0), 0u);
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kOutOfMemory, 0), 0x8007000Eu);
  // Win32 code 13 is placed in the low bits under 0x80070000, giving 0x8007000D, while code 0 maps
  // to 0.
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kWin32Error, 13), 0x8007000Du);
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kWin32Error, 0), 0u);
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kFileNotFound, 0), 2u);
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kGenericError, 0), 0x8000FFFFu);
  EXPECT_EQ(ResultOfCodecStatus(CodecStatus::kUnknownImageFormat, 0), 0x8000FFFFu);
  // File errors map to -26 whether they arrive as the wrapped Win32 code 0x8007000D or as plain 2.
  EXPECT_EQ(CVXError::StatusOfResult(0x8007000Du), -26);
  EXPECT_EQ(CVXError::StatusOfResult(2), -26);
  EXPECT_EQ(CVXError::StatusOfResult(0x8007000Eu), -18);
  EXPECT_EQ(CVXError::StatusOfResult(0x8000FFFFu), -19);
}

TEST(ImageDecoder, FileRoundTripAndBadInput) {
  const VXBitmap image = FewColours(20, 10);
  const std::string path = TempPath("rt.png");
  vx::sigdata::EncodeImageToFile(image, path.c_str(), vx::sigdata::kImagePng, 24);
  VXBitmap loaded;
  // Given a background colour, the load yields a 24-bpp bitmap with exactly the source bytes.
  ASSERT_EQ(vx::sigdata::LoadImageFile(path, loaded, 0xFFFFFF), CodecStatus::kOk);
  EXPECT_EQ(loaded.BitsPerPixel(), 24);
  EXPECT_EQ(loaded.Bits(), image.Bits());
  std::filesystem::remove(path);

  int err = 0;
  // The file was removed just above, so loading reports kFileNotFound.
  EXPECT_EQ(vx::sigdata::LoadImageFile(path, loaded, std::nullopt, &err), CodecStatus::kFileNotFound);
  const uint8_t junk[] = "this is no image at all";
  // sizeof junk also counts the terminating zero byte.
  EXPECT_EQ(vx::sigdata::DecodeImageToBitmap(junk, sizeof junk, loaded), CodecStatus::kUnknownImageFormat);

  // Every truncation of every format fails cleanly (or decodes what is there).
  for (int type = 0; type <= 4; ++type) {
    std::vector<uint8_t> bytes;
    vx::sigdata::EncodeImageToMemory(image, bytes, type, 24);
    // Cuts step by 7 bytes from 0, so each format is tried empty and at many partial lengths.
    // Results are discarded; the loop only has to finish.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
      VXBitmap part;
      vx::sigdata::DecodeImageToBitmap(bytes.data(), cut, part);
    }
  }
}
