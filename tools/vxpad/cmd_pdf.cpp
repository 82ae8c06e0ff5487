// vxpad pdf: erase the display and show one page of a PDF document.
#include <algorithm>
#include <cstdio>

#include "VXPadLib.h"
#include "commands.h"
#include "library.h"
#include "pad_display.h"
#include "wide_text.h"

namespace vxtool {

int RunPdf(const Arguments& args) {
  if (args.Positional().size() != 1) throw UsageError("pdf needs exactly one FILE or URL");
  const std::string source = args.Positional().front();
  const int index = PadIndex(args);
  const int page = args.Int("page", 1, 1, 100000);
  const int x = args.Int("x", 0, 0, 10000);
  const int y = args.Int("y", 0, 0, 10000);

  Library library(PortList(args));
  library.PadCount();
  const PadInfo pad = ReadPadInfo(index);
  OpenPad open(index, true);
  Check(VXPDFLoad(ToWide(source).c_str(), 0, nullptr), "loading \"" + source + "\"");
  const int pages = Check(VXPDFGetPageCount(), "counting the pages");
  // page is at least 1 by its range, so only the upper end needs checking against the document.
  if (page > pages) throw ToolError("the document has " + std::to_string(pages) + " page(s), not " + std::to_string(page));
  double scale = 1.0;
  if (args.Has("scale")) {
    scale = args.Number("scale", 1.0, 0.01, 20);
  } else {
    // The whole page fits the display.
    const double width = VXPDFGetWidth(page, 0), height = VXPDFGetHeight(page, 0);
    // Check receives the smaller side cast to int, so a negative measurement throws; a positive
    // size under 1 truncates to 0 and passes.
    Check(static_cast<int>(std::min(width, height)), "measuring page " + std::to_string(page));
    if (width > 0 && height > 0) {
      // Each ratio is the room left after the offset divided by the page side. E.g. an 800 x 480
      // display, x = y = 0 and a 612 x 792 page give min(1.307, 0.606) = 0.606.
      scale = std::min((VXDisplayGetWidth() - x) / width, (VXDisplayGetHeight() - y) / height);
      // An offset at or past the display edge makes the ratio zero or negative; the floor keeps it
      // at the --scale minimum of 0.01.
      scale = std::max(scale, 0.01);
    }
  }
  Check(VXDisplaySetPDF(x, y, page, scale, 0), "showing page " + std::to_string(page));
  ShowCaption(args, pad.model);
  std::printf("page %d of %d shown on pad %d (scale %.2f)\n", page, pages, index, scale);
  VXPDFLoad(nullptr, 0, nullptr);
  return 0;
}

}  // namespace vxtool
