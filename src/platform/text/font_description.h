#pragma once
// A logical font as LOGFONT describes it, and the Linux face that stands in
// for a Windows face name.
#include <string>
#include <string_view>

namespace vx::platform {

// height < 0 is the character height in pixels, height > 0 the cell height
// (ascent + descent), 0 the default height.
struct FontDescription {
  std::string face = "Arial";
  int height = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
};

// The installed face that stands in for a Windows face name ("Arial" is
// drawn with Liberation Sans, which has the same metrics).
std::string LinuxFontFace(std::string_view windowsFace);

}  // namespace vx::platform
