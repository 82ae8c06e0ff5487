// vxpad text: erase the display and show a text.
#include <cstdio>

#include "VXPadLib.h"
#include "commands.h"
#include "library.h"
#include "pad_display.h"
#include "wide_text.h"

namespace vxtool {

int RunText(const Arguments& args) {
  if (args.Positional().empty()) throw UsageError("text needs the TEXT to show");
  std::string text;
  // Arguments are joined with single spaces: "Hello" and "world" give "Hello world".
  for (const auto& word : args.Positional()) text += (text.empty() ? "" : " ") + word;
  const int index = PadIndex(args);
  // Placement depends on presence, not value: --x 0 alone still places the text, at (0, 0),
  // because y then defaults to 0.
  const bool placed = args.Has("x") || args.Has("y");
  const int x = args.Int("x", 0, 0, 10000);
  const int y = args.Int("y", 0, 0, 10000);

  Library library(PortList(args));
  library.PadCount();
  const PadInfo pad = ReadPadInfo(index);
  OpenPad open(index, true);
  // The font is applied before either branch draws.
  ApplyFont(args, pad.model);
  if (placed) {
    Check(VXDisplaySetText(x, y, 0, ToWide(text).c_str()), "showing text");
  } else {
    // The zero-size box is passed only when neither --x nor --y was given.
    ShowCentredText(0, 0, 0, 0, text);
  }
  std::printf("text shown on pad %d\n", index);
  return 0;
}

}  // namespace vxtool
