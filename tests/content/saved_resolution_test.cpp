// A saved display image states the pad's display resolution, worked out from
// the display's physical size, in every format that has a field for it; the
// fields are read here from the files' own headers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "content_fixture.h"

namespace contenttest {
namespace {

class SavedResolutionTest : public ContentTest, public ::testing::WithParamInterface<Model> {};

uint32_t Be(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | b.at(at + i);
  return v;
}
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
  return v;
}

size_t Find(const std::vector<uint8_t>& b, const char* text) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i + n <= b.size(); ++i)
    if (std::memcmp(b.data() + i, text, n) == 0) return i;
  return std::string::npos;
}

// The horizontal and vertical resolution a file states, in dots per inch.
struct Stated {
  double x = -1, y = -1;
};

Stated Resolution(const std::vector<uint8_t>& b, int fileType) {
  constexpr double kInchesPerMetre = 1 / 0.0254;
  Stated s;
  switch (fileType) {
    case 0: {  // TIFF: XResolution, YResolution (rationals), unit inch
      const bool little = b.at(0) == 'I';
      auto field = [&](size_t at, int size) { return little ? Le(b, at, size) : Be(b, at, size); };
      const size_t ifd = field(4, 4);
      uint32_t unit = 2;
      for (uint32_t n = field(ifd, 2), i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t tag = field(e, 2);
        if (tag == 296) unit = field(e + 8, 2);
        if (tag != 282 && tag != 283) continue;
        const size_t at = field(e + 8, 4);
        const double value = double(field(at, 4)) / field(at + 4, 4);
        (tag == 282 ? s.x : s.y) = value;
      }
      EXPECT_EQ(unit, 2u) << "resolution unit inch";
      break;
    }
    case 1: {  // PNG: pHYs, pixels per metre
      const size_t at = Find(b, "pHYs");
      if (at == std::string::npos) break;
      EXPECT_EQ(b.at(at + 12), 1) << "unit metre";
      s.x = Be(b, at + 4, 4) / kInchesPerMetre;
      s.y = Be(b, at + 8, 4) / kInchesPerMetre;
      break;
    }
    case 2:  // BMP: pixels per metre in the information header
      s.x = Le(b, 38, 4) / kInchesPerMetre;
      s.y = Le(b, 42, 4) / kInchesPerMetre;
      break;
    case 3: {  // JPEG: JFIF density, unit dots per inch
      const size_t at = Find(b, "JFIF");
      if (at == std::string::npos) break;
      EXPECT_EQ(b.at(at + 7), 1) << "unit inch";
      s.x = Be(b, at + 8, 2);
      s.y = Be(b, at + 10, 2);
      break;
    }
  }
  return s;
}

TEST_P(SavedResolutionTest, SavedImagesStateThePadsDisplayResolution) {
  {
    OpenPad(GetParam());
    const vxsim::ModelInfo& info = sim_->info();
    // Pixels per inch along each axis, the mean of both.
    const double dpi = (info.visWidth / (info.physWidthUm / 25400.0) + info.visHeight / (info.physHeightUm / 25400.0)) / 2;
    ASSERT_GT(std::abs(dpi - 96), 5) << "a pad whose resolution tells apart from the old fixed 96";
    EXPECT_NEAR(VXDisplayGetResolution(), dpi, 1e-6);
    struct Format {
      int fileType;
      double tolerance;  // what the field's units can hold
    };
    for (const Format f : {Format{0, 0.01}, Format{1, 0.03}, Format{2, 0.03}, Format{3, 0.5}}) {
      SCOPED_TRACE(f.fileType);
      int size = 0;
      ASSERT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, f.fileType, 0), 0);
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      ASSERT_EQ(VXDisplaySaveImageAsStream(bytes.data(), &size, f.fileType, 0), 0);
      const Stated s = Resolution(bytes, f.fileType);
      EXPECT_NEAR(s.x, dpi, f.tolerance);
      EXPECT_NEAR(s.y, dpi, f.tolerance);
    }
    // The file form writes the same.
    const std::string path = dir_ + "/display.bmp";
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(VXDisplaySaveImageAsFile(wide.c_str(), 2, 0), 0);
    std::vector<uint8_t> file;
    ASSERT_EQ(vx::platform::ReadFileBytes(path, file), vx::platform::CodecStatus::kOk);
    EXPECT_NEAR(Resolution(file, 2).x, dpi, 0.03);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SavedResolutionTest, ::testing::Values(kQuil, kFaxon),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace contenttest
