// vxpad image: erase the display and show an image file or URL.
#include <cstdio>

#include "VXPadLib.h"
#include "commands.h"
#include "library.h"
#include "pad_display.h"
#include "wide_text.h"

namespace vxtool {

int RunImage(const Arguments& args) {
  if (args.Positional().size() != 1) throw UsageError("image needs exactly one FILE or URL");
  const std::string source = args.Positional().front();
  const int index = PadIndex(args);
  // Both coordinates default to 0 and are accepted only in 0 to 10000.
  const int x = args.Int("x", 0, 0, 10000);
  const int y = args.Int("y", 0, 0, 10000);

  Library library(PortList(args));
  // The count is discarded; the call stays ahead of ReadPadInfo and OpenPad, the order every pad
  // command here keeps.
  library.PadCount();
  // The model is read before opening and handed to ShowCaption below.
  const PadInfo pad = ReadPadInfo(index);
  OpenPad open(index, true);
  Check(VXDisplaySetImageFromFile(x, y, ToWide(source).c_str()), "showing \"" + source + "\"");
  ShowCaption(args, pad.model);
  std::printf("image shown on pad %d\n", index);
  return 0;
}

}  // namespace vxtool
