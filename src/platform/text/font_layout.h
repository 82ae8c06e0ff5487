#pragma once
// Pango layouts for a LOGFONT-like font description: the one place that
// turns a Windows font (face, cell height, weight, style) into a pango
// font on a cairo context. Used by the canvas and the text renderer.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string_view>

#include "platform/text/font_description.h"

namespace vx::platform {

struct GObjectUnref {
  void operator()(void* o) const { g_object_unref(o); }
};
using UniqueLayout = std::unique_ptr<PangoLayout, GObjectUnref>;

// A layout on `cr` holding `utf8` in `font`; null when pango cannot make one.
UniqueLayout MakeFontLayout(cairo_t* cr, const FontDescription& font, std::string_view utf8);

}  // namespace vx::platform
