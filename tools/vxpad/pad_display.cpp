#include "pad_display.h"

#include "VXPadLib.h"
#include "library.h"
#include "pad_names.h"
#include "wide_text.h"

namespace vxtool {

void ApplyFont(const Arguments& args, int model) {
  if (!args.Has("font") && !args.Has("size")) return;
  // The library opens small-display families with 20 and all others with 40.
  const std::string family = ModelFamily(model);
  const int fallback = (family == "Varen" || family == "Quil") ? 20 : 40;
  const int size = args.Int("size", fallback, 12, 200);
  const std::string face = args.Text("font", "Arial");
  Check(VXDisplaySetFont(ToWide(face).c_str(), size, 0), "font \"" + face + "\" size " + std::to_string(size));
}

void ShowCentredText(int left, int top, int width, int height, const std::string& text) {
  // Alignment 4 centres one line both ways; several lines are centred from the top.
  const int alignment = text.find('\n') == std::string::npos ? 4 : 1;
  Check(VXDisplaySetTextInRect(left, top, width, height, alignment, ToWide(text).c_str(), 0), "showing text");
}

void ShowCaption(const Arguments& args, int model) {
  if (!args.Has("text")) return;
  const int x = args.Int("text-x", 20, 0, 10000);
  const int y = args.Int("text-y", 20, 0, 10000);
  ApplyFont(args, model);
  Check(VXDisplaySetText(x, y, 0, ToWide(args.Text("text")).c_str()), "showing text");
}

}  // namespace vxtool
