/*
 * Turns a LOGFONT-style FontDescription into a pango layout on a cairo context. The Windows face
 * is mapped to a Linux face and weight and italic are copied. The height becomes an absolute em
 * size in pixels, probing the face's metrics when it is a cell height. Underline is added as an
 * attribute list, and the text is set last.
 */
#include "platform/text/font_layout.h"

namespace vx::platform {
namespace {

struct FontDescriptionFree {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using UniqueDescription = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

// Em size in pixels for a LOGFONT height on this face.
double EmPixels(PangoContext* context, const std::string& family, int height) {
  // A negative height is already the character (em) height, so -12 gives 12 pixels.
  if (height < 0) return -height;
  if (height == 0) return 16;  // the system default height
  // A cell height: scale by the face's ascent + descent per em.
  UniqueDescription probe(pango_font_description_new());
  pango_font_description_set_family(probe.get(), family.c_str());
  // Measures at a 1000-pixel em so the cell-to-em ratio is precise: a face whose ascent + descent
  // is 1150 there turns a cell height of 23 into 23 * 1000 / 1150 = 20 pixels per em.
  pango_font_description_set_absolute_size(probe.get(), 1000.0 * PANGO_SCALE);
  PangoFontMetrics* m = pango_context_get_metrics(context, probe.get(), nullptr);
  // Without metrics the cell height is used unchanged as the em size.
  if (m == nullptr) return height;
  const double cell = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                      static_cast<double>(PANGO_SCALE);
  pango_font_metrics_unref(m);
  return cell > 0 ? height * 1000.0 / cell : height;
}

}  // namespace

std::string LinuxFontFace(std::string_view windowsFace) {
  // Only these three names are mapped; any other face passes through as given.
  if (windowsFace == "Arial") return "Liberation Sans";
  if (windowsFace == "Times New Roman") return "Liberation Serif";
  if (windowsFace == "Courier New") return "Liberation Mono";
  return std::string(windowsFace);
}

UniqueLayout MakeFontLayout(cairo_t* cr, const FontDescription& font, std::string_view utf8) {
  UniqueLayout layout(pango_cairo_create_layout(cr));
  if (!layout) return nullptr;
  const std::string family = LinuxFontFace(font.face);
  UniqueDescription desc(pango_font_description_new());
  pango_font_description_set_family(desc.get(), family.c_str());
  // Weights of 0 or below fall back to 400 (normal); positive LOGFONT weights use the same
  // 100-1000 scale as PangoWeight.
  pango_font_description_set_weight(desc.get(), static_cast<PangoWeight>(font.weight > 0 ? font.weight : 400));
  pango_font_description_set_style(desc.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // The em is measured on the layout's own context so the probe uses the same font map and options
  // as the drawn text.
  const double em = EmPixels(pango_layout_get_context(layout.get()), family, font.height);
  pango_font_description_set_absolute_size(desc.get(), em * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), desc.get());
  if (font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // The layout takes its own reference to the list, so dropping ours leaves the underline in
    // place.
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
  }
  // The length is passed explicitly, so utf8 need not be NUL-terminated.
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

}  // namespace vx::platform
