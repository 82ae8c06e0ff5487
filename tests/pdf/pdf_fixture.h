#pragma once
// PDF documents on a simulated Faxon: the test document as a file, the
// password-protected variant (made with qpdf when it is installed), and
// poppler's own rendering of a page for comparison with the pad's screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "content/content_fixture.h"
#include "pdf/test_pdf_file.h"
#include "surface.h"

namespace pdftest {

using devicetest::Wide;

inline constexpr char kPassword[] = "contract-pw";

class PdfTest : public contenttest::ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    pdf_ = TwoPagePdf();
    file_ = dir_ + "/two-pages.pdf";
    WriteFile(file_, pdf_);
  }

  static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // The test document encrypted (AES-256) with kPassword as its user
  // password; empty when qpdf is not installed.
  std::string EncryptedFile() {
    const std::string out = dir_ + "/protected.pdf";
    const std::string cmd = "qpdf --encrypt " + std::string(kPassword) + " owner-pw 256 -- '" + file_ + "' '" +
                            out + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(out)) return {};
    return out;
  }

  int LoadFile(const std::string& path, const char16_t* password = nullptr) {
    const std::u16string wide = Wide(path);
    return VXPDFLoad(wide.c_str(), 0, reinterpret_cast<const VXWCHAR*>(password));
  }
  int LoadBytes(const std::vector<uint8_t>& bytes, const char16_t* password = nullptr) {
    return VXPDFLoad(bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<const VXWCHAR*>(password));
  }

  // The controller's log, in a folder of the test's own.
  void StartLog() {
    const std::string logs = dir_ + "/logs";
    std::filesystem::create_directory(logs);
    ASSERT_EQ(VXControlSetLogDirectory(reinterpret_cast<const VXWCHAR*>(Wide(logs).c_str()), 1), 0);
  }
  std::string Log() {
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/logs")) {
      std::ifstream in(e.path());
      log += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return log;
  }

  int RenderCount() {
    vx::controller::PdfState* state = Controller()->Pdf();
    return state ? state->RenderCount() : -1;
  }

  // poppler's rendering of `page` (from 1) at `dpi`, as the component is
  // asked for it: rows top-down, blue, green, red, 24 bpp.
  vx::sigdata::VXBitmap PopplerRendering(int page, double dpi) {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(file_));
    EXPECT_TRUE(doc);
    std::unique_ptr<poppler::page> p(doc->create_page(page - 1));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xFFFFFFFF);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image img = renderer.render_page(p.get(), dpi, dpi);
    vx::sigdata::VXBitmap out = vx::sigdata::VXBitmap::Create(img.width(), img.height(), 24, 0xFFFFFF);
    for (int y = 0; y < img.height(); ++y) {
      const auto* src = reinterpret_cast<const uint8_t*>(img.const_data()) + y * img.bytes_per_row();
      for (int x = 0; x < img.width(); ++x) {
        std::copy(src + 4 * x, src + 4 * x + 3, out.Row(y) + 3 * x);
      }
    }
    return out;
  }

  vx::sigdata::VXBitmap Screenshot() {
    const std::string path = dir_ + "/screen.png";
    std::string error;
    EXPECT_TRUE(sim_->SaveScreenshot(path, &error)) << error;
    return ReadPng(path);
  }

  // Pixels of `expected` (placed at x0, y0 of the screen) whose colour, as
  // the pad keeps it (16 bits), is more than `tolerance` away from the
  // screen's in some channel.
  static int MismatchedPixels(const vx::sigdata::VXBitmap& screen, const vx::sigdata::VXBitmap& expected, int x0,
                              int y0, int tolerance) {
    int wrong = 0;
    for (int y = 0; y < expected.Height(); ++y) {
      for (int x = 0; x < expected.Width(); ++x) {
        if (x0 + x >= screen.Width() || y0 + y >= screen.Height()) continue;
        uint8_t r, g, b;
        vxsim::Rgb565ToRgb(vx::controller::PadRgb565(expected.Row(y) + 3 * x), r, g, b);
        const uint8_t* s = screen.Row(y0 + y) + 3 * (x0 + x);
        if (std::abs(s[0] - b) > tolerance || std::abs(s[1] - g) > tolerance || std::abs(s[2] - r) > tolerance) {
          ++wrong;
        }
      }
    }
    return wrong;
  }

  std::vector<uint8_t> pdf_;
  std::string file_;
};

}  // namespace pdftest
