// An A4 page on a 1280 x 800 pad (simulated Faxon), fitted to the display:
// time split into rendering by the PDF component (poppler and the bitmap
// file image), conversion (bitmap file image to the picture handed to the
// image path) and upload (VXDisplaySetImage to the pad), beside poppler's
// own render time of the same page in the same run; and VXDisplaySetPDF end
// to end, without and with the page cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "VXPadLib.h"
#include "common/hand_written_pdf.h"
#include "pad.h"
#include "platform/pdf/pdf_library.h"
#include "serial_server.h"
#include "sigdata/image_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from `from` to now, as a double.
double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// An A4 page (595 x 842 points) of contract text: a heading, 40 lines of
// Helvetica, a framed signature box.
std::string A4Pdf() {
  // The heading sits at y 770; the 40 lines then run from y 740 down in 15-point steps to 155, and
  // the box lies below them.
  std::string content = "BT /F1 20 Tf 72 770 Td (Service agreement) Tj ET\n";
  for (int i = 0; i < 40; ++i) {
    // 160 bytes holds the longest formatted line with room to spare.
    char line[160];
    std::snprintf(line, sizeof line,
                  "BT /F1 10 Tf 72 %d Td (%02d. The parties agree that the terms set out in this clause apply.) Tj ET\n",
                  740 - 15 * i, i + 1);
    content += line;
  }
  // A 220 x 70 box is stroked, then filled inside with a light tint two points in from each edge.
  content += "0 0 0.5 RG 2 w 300 60 220 70 re S\n0.9 0.9 1 rg 302 62 216 66 re f\n";
  // The references 2 0 R to 5 0 R follow this list's order (catalog, pages, page, contents, font).
  // /Length is taken after the content is complete.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  return pdftest::AssemblePdf(objects);
}

// A simulated Faxon on a pseudo-terminal, opened, with the A4 document
// written next to it.
class Session {
 public:
  // Each failure calls SkipWithError and returns with ok_ still false; the destructor then undoes
  // whatever was built.
  explicit Session(benchmark::State& state) {
    char tmpl[] = "/tmp/vxpdfbench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
      state.SkipWithError("no temporary directory");
      return;
    }
    dir_ = tmpl;
    ::setenv("VXPAD_REGISTRY_DIR", dir_.c_str(), 1);
    // The COM7 entry names the path the server opens as its pseudo-terminal, and
    // VXDeviceSetComPort(u"7") below selects port 7.
    const std::string port = dir_ + "/COM7";
    ::setenv("VXPAD_SERIALCOMM", ("COM7=" + port).c_str(), 1);
    file_ = dir_ + "/a4.pdf";
    // The temporary stream is closed, and the file complete, at the end of this statement.
    std::ofstream(file_, std::ios::binary) << A4Pdf();
    vxsim::PadConfig cfg;
    cfg.model = 22;
    cfg.fwMajor = 1;
    cfg.fwMinor = 50;
    sim_ = std::make_unique<vxsim::Pad>(cfg);
    server_ = std::make_unique<vxsim::SerialServer>(*sim_);
    std::string error;
    if (!server_->Start(port, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    VXDeviceSetComPort(u"7");
    if (VXDeviceGetCount() != 1 || VXDeviceOpen(0, 1) != 0) {
      state.SkipWithError("the simulated pad could not be opened");
      return;
    }
    const std::u16string wide(file_.begin(), file_.end());
    if (VXPDFLoad(wide.c_str(), 0, nullptr) != 0) {
      state.SkipWithError("the PDF component is missing or cannot read the page");
      return;
    }
    // Fitted to the display, as vxpad pdf does.
    scale_ = std::min(VXDisplayGetWidth() / VXPDFGetWidth(1, 0), VXDisplayGetHeight() / VXPDFGetHeight(1, 0));
    // Poppler's reference render uses this dpi, so it draws the page at the same size as the
    // component.
    dpi_ = VXDisplayGetResolution() * scale_;
    ok_ = true;
  }
  // VXControlExit runs before the server stops, and the server is destroyed before the simulated
  // pad it was built on.
  ~Session() {
    VXControlExit();
    if (server_) server_->Stop();
    server_.reset();
    sim_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }
  const std::string& file() const { return file_; }
  double scale() const { return scale_; }
  double dpi() const { return dpi_; }

 private:
  std::string dir_, file_;
  std::unique_ptr<vxsim::Pad> sim_;
  std::unique_ptr<vxsim::SerialServer> server_;
  double scale_ = 1, dpi_ = 0;
  bool ok_ = false;
};

void BM_A4PageStepByStep(benchmark::State& state) {
  Session session(state);
  if (!session.ok()) return;
  std::unique_ptr<vx::platform::PdfLibrary> component = vx::platform::PdfLibrary::Load();
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(session.file()));
  if (!component || component->LoadFromFile(session.file(), "") != 1 || !doc) {
    state.SkipWithError("the document cannot be loaded");
    return;
  }
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_argb32);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  double poppler = 0, render = 0, convert = 0, upload = 0;
  int width = 0, height = 0;
  // Poppler's render is timed on its own and left out of the iteration time, which starts at start
  // and covers render, convert and upload.
  for (auto _ : state) {
    auto t = Clock::now();
    const poppler::image own = renderer.render_page(page.get(), session.dpi(), session.dpi());
    benchmark::DoNotOptimize(own.const_data());
    poppler += Ms(t);

    const auto start = Clock::now();
    t = start;
    std::vector<uint8_t> bitmapFile;
    // The options are set again on every iteration, before rendering.
    component->SetGDIPlusOptions(3, 1);
    if (component->RenderPageToString(session.dpi(), 1, 0, &bitmapFile) != 1) {
      state.SkipWithError("rendering failed");
      return;
    }
    render += Ms(t);

    t = Clock::now();
    vx::sigdata::VXBitmap picture;
    // Decodes the bitmap file image the component returned. The rows are then flipped before the
    // picture becomes a handle for VXDisplaySetImage.
    vx::sigdata::DecodeImageToBitmap(bitmapFile.data(), bitmapFile.size(), picture, 0xFFFFFFu);
    picture.FlipRows();
    const vx::platform::UniqueBitmapHandle handle = picture.ToHBitmap();
    convert += Ms(t);
    width = picture.Width();
    height = picture.Height();

    t = Clock::now();
    if (VXDisplaySetImage(0, 0, handle.get()) != 0) {
      state.SkipWithError("upload failed");
      return;
    }
    upload += Ms(t);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  // Each sum is divided by the iteration count; width and height are those of the last picture.
  const double n = static_cast<double>(state.iterations());
  state.counters["poppler_ms"] = poppler / n;
  state.counters["render_ms"] = render / n;
  state.counters["convert_ms"] = convert / n;
  state.counters["upload_ms"] = upload / n;
  state.counters["width"] = width;
  state.counters["height"] = height;
}
// Five fixed iterations, timed by SetIterationTime.
BENCHMARK(BM_A4PageStepByStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// VXDisplaySetPDF as applications call it; options 1 keeps the rendering,
// so only the first call renders.
void BM_A4PageDisplaySetPdf(benchmark::State& state) {
  // Returns without timing anything when the session could not be set up.
  Session session(state);
  if (!session.ok()) return;
  const int options = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Page 1 at the session's fit-to-display scale, with the benchmark argument passed as options.
    if (VXDisplaySetPDF(0, 0, 1, session.scale(), options) != 0) {
      state.SkipWithError("VXDisplaySetPDF failed");
      return;
    }
  }
}
BENCHMARK(BM_A4PageDisplaySetPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
