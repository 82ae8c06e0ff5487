// PDF documents: loading from a file, from memory and from a URL, page sizes
// with the rotation swap, the selected part, overlay images, the page cache,
// and page 1 on a simulated Faxon compared with poppler's own rendering.
#include <cmath>
#include <string>
#include <vector>

#include "content/tiny_http_server.h"
#include "pdf/pdf_fixture.h"

namespace pdftest {
namespace {

constexpr int kNoDocument = -83;
constexpr int kNoComponent = -82;
constexpr int kPasswordProtected = -81;
constexpr int kUnreadable = -26;
constexpr int kBadPage = -3;

enum class Source { kFile, kMemory, kUrl };

class PdfSourceTest : public PdfTest, public ::testing::WithParamInterface<Source> {};

// The document from each source: two pages, page 2 turned by 90 degrees so
// that its width is its height; in pixels at the display's resolution once a
// pad is open.
TEST_P(PdfSourceTest, LoadsWithPageSizesAndRotationSwap) {
  contenttest::TinyHttpServer server;
  server.Serve("/doc.pdf", pdf_, "Content-Type: application/pdf\r\n");
  switch (GetParam()) {
    case Source::kFile: ASSERT_EQ(LoadFile(file_), 0); break;
    case Source::kMemory: ASSERT_EQ(LoadBytes(pdf_), 0); break;
    case Source::kUrl:
      ASSERT_EQ(LoadFile("http://127.0.0.1:" + std::to_string(server.port()) + "/doc.pdf"), 0);
      break;
  }
  EXPECT_EQ(VXPDFGetPageCount(), 2);
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(1, 1), kPage1Width);
  EXPECT_DOUBLE_EQ(VXPDFGetHeight(1, 1), kPage1Height);
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(2, 1), kPage2Height);
  EXPECT_DOUBLE_EQ(VXPDFGetHeight(2, 1), kPage2Width);
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(3, 1), kBadPage);
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(0, 1), kBadPage);
  // Pixels need the display's resolution.
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(1, 0), -5);
  OpenPad(contenttest::kFaxon);
  const double dpi = VXDisplayGetResolution();
  ASSERT_GT(dpi, 100);
  EXPECT_NEAR(VXPDFGetWidth(2, 0), kPage2Height * dpi / 72, 1e-9);
  EXPECT_NEAR(VXPDFGetHeight(2, 0), kPage2Width * dpi / 72, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Sources, PdfSourceTest, ::testing::Values(Source::kFile, Source::kMemory, Source::kUrl),
                         [](const auto& info) {
                           switch (info.param) {
                             case Source::kFile: return std::string("File");
                             case Source::kMemory: return std::string("Memory");
                             default: return std::string("Url");
                           }
                         });

TEST_F(PdfTest, PasswordProtectedDocumentNeedsItsPassword) {
  const std::string protectedFile = EncryptedFile();
  if (protectedFile.empty()) GTEST_SKIP() << "qpdf is not installed (scripts/install-deps)";
  const std::vector<uint8_t> bytes = ReadFile(protectedFile);
  StartLog();
  EXPECT_EQ(LoadFile(protectedFile), kPasswordProtected);
  EXPECT_EQ(VXPDFGetPageCount(), kNoDocument) << "a failed load drops the state";
  EXPECT_EQ(LoadFile(protectedFile, u"wrong"), kPasswordProtected);
  EXPECT_EQ(LoadBytes(bytes), kPasswordProtected);
  ASSERT_EQ(LoadFile(protectedFile, u"contract-pw"), 0);
  EXPECT_EQ(VXPDFGetPageCount(), 2);
  ASSERT_EQ(LoadBytes(bytes, u"contract-pw"), 0);
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(2, 1), kPage2Height);
  const std::string log = Log();
  EXPECT_NE(log.find("couldn't load file, nRet ="), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos) << "the password is never logged";
}

TEST_F(PdfTest, UnreadableDocumentsAndMissingDocument) {
  EXPECT_EQ(VXPDFGetPageCount(), kNoDocument) << "before any load";
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(1, 1), kNoDocument);
  EXPECT_EQ(VXPDFSelectRect(1, 0, 0, 10, 10, 1), kNoDocument);
  EXPECT_EQ(VXPDFRemoveImage(1, 0), kNoDocument);
  EXPECT_EQ(LoadFile(dir_ + "/missing.pdf"), kUnreadable);
  const std::vector<uint8_t> garbage(500, 'x');
  EXPECT_EQ(LoadBytes(garbage), kUnreadable);
  EXPECT_EQ(VXPDFGetPageCount(), kNoDocument);
  EXPECT_EQ(VXPDFLoad(pdf_.data(), -1, nullptr), kBadPage);

  ASSERT_EQ(LoadFile(file_), 0);
  EXPECT_EQ(VXPDFGetPageCount(), 2);
  // Unloading keeps the component but leaves no document.
  EXPECT_EQ(VXPDFLoad(nullptr, 0, nullptr), 0);
  EXPECT_EQ(VXPDFGetPageCount(), kNoDocument);
  EXPECT_DOUBLE_EQ(VXPDFGetHeight(1, 1), kNoDocument);
  ASSERT_EQ(LoadBytes(pdf_), 0);
  EXPECT_EQ(VXPDFGetPageCount(), 2);
}

TEST_F(PdfTest, WithoutTheComponentEveryCallReportsIt) {
  const std::string empty = dir_ + "/no-component";
  std::filesystem::create_directory(empty);
  const char* old = ::getenv("VXPAD_PDF_DIR");
  const std::string saved = old ? old : "";
  ::setenv("VXPAD_PDF_DIR", empty.c_str(), 1);
  OpenPad(contenttest::kFaxon);
  EXPECT_EQ(LoadFile(file_), kNoComponent);
  EXPECT_EQ(LoadBytes(pdf_), kNoComponent);
  // No state is kept without the component: the others find no document.
  EXPECT_EQ(VXPDFGetPageCount(), kNoDocument);
  EXPECT_DOUBLE_EQ(VXPDFGetWidth(1, 1), kNoDocument);
  EXPECT_EQ(VXPDFSelectRect(1, 0, 0, 10, 10, 1), kNoDocument);
  EXPECT_EQ(VXPDFAddImageFromFile(1, 0, 0, u"x.png"), kNoDocument);
  EXPECT_EQ(VXPDFRemoveImage(1, 0), kNoDocument);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), kNoDocument);
  EXPECT_EQ(VXPDFLoad(nullptr, 0, nullptr), 0);
  std::vector<char16_t> text(512);
  int size = static_cast<int>(text.size() * 2);
  ASSERT_EQ(VXControlGetErrorString(reinterpret_cast<VXWCHAR*>(text.data()), &size, kNoComponent), 0);
  EXPECT_NE(std::u16string(text.data()).find(u"VXPdfLib18"), std::u16string::npos);
  if (old) ::setenv("VXPAD_PDF_DIR", saved.c_str(), 1); else ::unsetenv("VXPAD_PDF_DIR");
}

// Page 1 on the pad is poppler's rendering of it at the display's
// resolution, as far as the pad's 16-bit colours tell.
TEST_F(PdfTest, PageOnFaxonMatchesPopplerRendering) {
  OpenPad(contenttest::kFaxon);
  ASSERT_EQ(LoadFile(file_), 0);
  const int x0 = 40, y0 = 30;
  ASSERT_EQ(VXDisplaySetPDF(x0, y0, 1, 1.0, 0), 0);
  const vx::sigdata::VXBitmap expected = PopplerRendering(1, VXDisplayGetResolution());
  ASSERT_NEAR(expected.Width(), kPage1Width * VXDisplayGetResolution() / 72, 1.0);
  const vx::sigdata::VXBitmap screen = Screenshot();
  EXPECT_EQ(MismatchedPixels(screen, expected, x0, y0, 4), 0);
  // A page placed elsewhere does not match: the comparison sees the page.
  EXPECT_GT(MismatchedPixels(screen, expected, x0 + 7, y0, 4), 1000);
  // Page 2 turned: shown wider than high.
  ASSERT_EQ(VXDisplayErase(), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 2, 1.0, 0), 0);
  EXPECT_EQ(MismatchedPixels(Screenshot(), PopplerRendering(2, VXDisplayGetResolution()), 0, 0, 4), 0);
}

// A monochrome pad gets the page through the image path's conversion: the
// dark parts of the page are ink, the paper stays white. The page (470 x 313
// pixels) is larger than the Quil's 320 x 200 memory: its top-left part is
// shown.
TEST_F(PdfTest, MonochromePadShowsTheTopLeftOfALargerPage) {
  OpenPad(contenttest::kQuil);
  ASSERT_EQ(LoadFile(file_), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), 0);
  const vx::sigdata::VXBitmap screen = Screenshot();
  const double dpi = VXDisplayGetResolution();
  ASSERT_GT(kPage1Width * dpi / 72, screen.Width());
  auto at = [&](double xPt, double yPt) {
    const int x = static_cast<int>(xPt * dpi / 72), y = static_cast<int>((kPage1Height - yPt) * dpi / 72);
    return screen.Row(y)[3 * x];
  };
  EXPECT_EQ(at(10, 100), 0) << "the green frame is dark: ink";
  EXPECT_EQ(at(60, 100), 0xFF) << "paper";
  // A position past the memory leaves nothing to show.
  EXPECT_EQ(VXDisplaySetPDF(0, 250, 1, 1.0, 0), 0);
}

// On the Faxon too: at three times the size, the part of the page that fits
// the display memory is poppler's rendering.
TEST_F(PdfTest, LargePageIsCutAtTheTarget) {
  OpenPad(contenttest::kFaxon);
  ASSERT_EQ(LoadFile(file_), 0);
  ASSERT_EQ(VXDisplaySetPDF(100, 0, 1, 3.0, 0), 0);
  const vx::sigdata::VXBitmap expected = PopplerRendering(1, 3 * VXDisplayGetResolution());
  ASSERT_GT(expected.Width() + 100, VXDisplayGetTargetWidth());
  EXPECT_EQ(MismatchedPixels(Screenshot(), expected, 100, 0, 4), 0);
}

// A rectangle reaching past the page is cut at its edge: the pad shows the
// lower right part of the page and white beyond it.
TEST_F(PdfTest, SelectRectIsClippedToThePage) {
  OpenPad(contenttest::kFaxon);
  ASSERT_EQ(LoadFile(file_), 0);
  EXPECT_EQ(VXPDFSelectRect(1, 150, 100, 1000, 1000, 1), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), 0);
  const double dpi = VXDisplayGetResolution();
  vx::sigdata::VXBitmap expected = PopplerRendering(1, dpi);
  const int left = static_cast<int>(std::floor(0.5 * expected.Width() + 0.5));
  const int top = static_cast<int>(std::floor(0.5 * expected.Height() + 0.5));
  ASSERT_EQ(expected.Crop({left, top, expected.Width(), expected.Height()}), 0);
  const vx::sigdata::VXBitmap screen = Screenshot();
  EXPECT_EQ(MismatchedPixels(screen, expected, 0, 0, 4), 0);
  // Right of the part: the erased display.
  const vx::sigdata::VXBitmap white = vx::sigdata::VXBitmap::Create(40, 40, 24, 0xFFFFFF);
  EXPECT_EQ(MismatchedPixels(screen, white, expected.Width() + 5, 5, 0), 0);

  // Rectangles that leave nothing of the page, or start outside it.
  for (const auto& r : std::vector<std::vector<double>>{
           {301, 0, 10, 10}, {0, -1, 10, 10}, {0, 0, 0, 10}, {0, 0, 10, -5}, {300, 0, 10, 10}}) {
    EXPECT_EQ(VXPDFSelectRect(1, r[0], r[1], r[2], r[3], 1), kBadPage) << r[0] << "," << r[1];
  }
  EXPECT_EQ(VXPDFSelectRect(3, 0, 0, 10, 10, 1), kBadPage);
  // In display pixels: half the page from the left.
  EXPECT_EQ(VXPDFSelectRect(1, 0, 0, VXPDFGetWidth(1, 0) / 2, VXPDFGetHeight(1, 0), 0), 0);
}

TEST_F(PdfTest, ImageIdsAreReusedAfterRemoval) {
  OpenPad(contenttest::kFaxon);
  ASSERT_EQ(LoadFile(file_), 0);
  std::vector<uint8_t> red(20 * 20 * 3);
  for (size_t i = 0; i < red.size(); i += 3) red[i + 2] = 0xFF;  // blue, green, red
  HBITMAP image = VXCreateBitmap(20, 20, 24, 60, red.data());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(VXPDFAddImage(1, 200, 10, image), 0);
  EXPECT_EQ(VXPDFAddImage(1, 220, 10, image), 1);
  EXPECT_EQ(VXPDFRemoveImage(1, 0), 0);
  EXPECT_EQ(VXPDFAddImage(1, 200, 10, image), 0);
  EXPECT_EQ(VXPDFAddImage(1, 240, 10, image), 2);
  // An unknown id changes nothing; a bad page is refused.
  EXPECT_EQ(VXPDFRemoveImage(1, 7), 0);
  EXPECT_EQ(VXPDFAddImage(2, 0, 0, image), 0) << "each page counts its own";
  EXPECT_EQ(VXPDFAddImage(3, 0, 0, image), kBadPage);
  EXPECT_EQ(VXPDFRemoveImage(0, 0), kBadPage);
  EXPECT_EQ(VXPDFAddImage(1, 0, 0, nullptr), -18);

  // The images lie on the page as shown.
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), 0);
  const vx::sigdata::VXBitmap screen = Screenshot();
  const vx::sigdata::VXBitmap redBox = vx::sigdata::VXBitmap::Create(60, 20, 24, 0x0000FF);
  EXPECT_EQ(MismatchedPixels(screen, redBox, 200, 10, 4), 0);
  // Removed again, the page shows through.
  for (int id : {0, 1, 2}) EXPECT_EQ(VXPDFRemoveImage(1, id), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), 0);
  EXPECT_EQ(MismatchedPixels(Screenshot(), PopplerRendering(1, VXDisplayGetResolution()), 0, 0, 4), 0);
  VXDeleteBitmap(image);
}

// With option bit 0 the rendering is kept: the page is rendered once for
// two calls at one scale; without it, or at another scale, again.
TEST_F(PdfTest, CachedPageIsRenderedOnceWithOptionBit0) {
  OpenPad(contenttest::kFaxon);
  ASSERT_EQ(LoadFile(file_), 0);
  ASSERT_EQ(RenderCount(), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 1), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 1), 0);
  EXPECT_EQ(RenderCount(), 1);
  // An added image changes the picture, not the rendering.
  HBITMAP image = VXCreateBitmap(1, 1, 24, 3, "\0\0\0");
  ASSERT_EQ(VXPDFAddImage(1, 5, 5, image), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 1), 0);
  EXPECT_EQ(RenderCount(), 1);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 0.5, 1), 0);
  EXPECT_EQ(RenderCount(), 2) << "another scale";
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 0.5, 0), 0);
  ASSERT_EQ(VXDisplaySetPDF(0, 0, 1, 0.5, 0), 0);
  EXPECT_EQ(RenderCount(), 3) << "without bit 0 the rendering goes after the call";
  VXDeleteBitmap(image);
}

TEST_F(PdfTest, DisplaySetPdfChecks) {
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), -5) << "no controller";
  ASSERT_EQ(LoadFile(file_), 0);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), -5) << "no pad";
  OpenPad(contenttest::kFaxon);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 0, 1.0, 0), kBadPage);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 3, 1.0, 0), kBadPage);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, 0.0, 0), kBadPage);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, -1.0, 0), kBadPage);
  // A rendering past the bitmap reader's limit is refused before any pixel
  // is made.
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, 100.0, 0), -18);
  // Entirely off the display: nothing is drawn.
  const int renders = RenderCount();
  EXPECT_EQ(VXDisplaySetPDF(5000, 5000, 1, 1.0, 0), 0);
  EXPECT_EQ(RenderCount(), renders);
  EXPECT_EQ(VXPDFLoad(nullptr, 0, nullptr), 0);
  EXPECT_EQ(VXDisplaySetPDF(0, 0, 1, 1.0, 0), kBadPage) << "no pages";
}

}  // namespace
}  // namespace pdftest
