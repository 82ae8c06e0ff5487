#include "platform/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cpu_features.h"
#include "platform/text/font_layout.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_ASAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VX_ASAN_BUILD)
#define VX_ASAN_BUILD 1
#endif

#ifdef VX_ASAN_BUILD
// fontconfig, which pango loads on first use of a font, keeps parts of its
// parsed configuration for the life of the process without a reference the
// leak checker can see. Those blocks are not ours to free. (Lives here so it
// is linked into every program that draws text.)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace vx::platform {
namespace {

struct CairoDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

double Channel(uint32_t colorref, int shift) { return ((colorref >> shift) & 0xFF) / 255.0; }

#if defined(__x86_64__) && defined(__GNUC__)
// Blue, green, red of four 32-bit pixels a step, shuffled together; each
// 16-byte store's last four bytes are written again by the next step, so the
// steps stop where a store would pass the row. Returns the first pixel not
// done.
__attribute__((target("ssse3"))) int PackRowBgr(const uint32_t* src, uint8_t* d, int width) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int x = 0;
  for (; x + 6 <= width; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * static_cast<size_t>(x)), _mm_shuffle_epi8(p, pack));
  }
  return x;
}
#endif

}  // namespace

bool MeasureText(const FontDescription& font, std::string_view utf8, Rect& rect) {
  std::unique_ptr<cairo_surface_t, CairoDestroy> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  UniqueLayout layout = MakeFontLayout(cr.get(), font, utf8);
  if (!layout) return false;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  rect.right = rect.left + logical.width;
  rect.bottom = rect.top + logical.height;
  return true;
}

struct Canvas::Impl {
  std::unique_ptr<cairo_surface_t, CairoDestroy> surface;
  std::unique_ptr<cairo_t, CairoDestroy> cr;
  bool antialias = true;
  uint32_t source = 0xFFFFFFFFu;  // colour last set on the context
};

Canvas::Canvas(int width, int height, std::unique_ptr<Impl> impl)
    : width_(width), height_(height), impl_(std::move(impl)) {}

Canvas::~Canvas() = default;

std::unique_ptr<Canvas> Canvas::Create(int width, int height, uint32_t background) {
  if (width < 1 || height < 1) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(impl->surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  impl->cr.reset(cairo_create(impl->surface.get()));
  if (cairo_status(impl->cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_t* cr = impl->cr.get();
  cairo_set_source_rgb(cr, Channel(background, 0), Channel(background, 8), Channel(background, 16));
  cairo_paint(cr);
  return std::unique_ptr<Canvas>(new Canvas(width, height, std::move(impl)));
}

void Canvas::SetAntialias(bool on) {
  impl_->antialias = on;
  // The fast anti-aliasing and a coarser curve tolerance keep thousands of
  // small discs per signature cheap; at pen sizes the difference is not seen.
  cairo_set_antialias(impl_->cr.get(), on ? CAIRO_ANTIALIAS_FAST : CAIRO_ANTIALIAS_NONE);
  cairo_set_tolerance(impl_->cr.get(), 0.25);
}

void Canvas::ExcludeClip(const Rect& r) {
  if (r.IsEmpty()) return;
  cairo_t* cr = impl_->cr.get();
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, width_, height_);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::FillEllipse(double x, double y, double w, double h, uint32_t colour) {
  cairo_t* cr = impl_->cr.get();
  if (colour != impl_->source) {
    cairo_set_source_rgb(cr, Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
    impl_->source = colour;
  }
  // GDI+ centres pixels on integer points, cairo on half-integers.
  const double cx = x + w / 2 + 0.5, cy = y + h / 2 + 0.5;
  if (!impl_->antialias && w < 3 && h < 3) {
    // Whole-pixel discs this small would keep only the pixel centres they
    // happen to cover; a snapped square keeps thin lines unbroken.
    const double sw = std::max(1.0, std::floor(w + 0.5)), sh = std::max(1.0, std::floor(h + 0.5));
    cairo_rectangle(cr, std::floor(cx - sw / 2 + 0.5), std::floor(cy - sh / 2 + 0.5), sw, sh);
  } else if (w == h) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, w / 2, 0, 2 * M_PI);
  } else {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, w / 2, h / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  }
  cairo_fill(cr);
}

void Canvas::DrawDib(const Dib& dib, int x, int y, int w, int h, bool invert) {
  if (w < 1 || h < 1 || dib.width < 1 || dib.height < 1) return;
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = static_cast<int>(std::min<long long>(width_, static_cast<long long>(x) + w));
  const int y1 = static_cast<int>(std::min<long long>(height_, static_cast<long long>(y) + h));
  if (x0 >= x1 || y0 >= y1) return;
  const Dib part = StretchDibPart(dib, w, h, false, x0 - x, y0 - y, x1 - x0, y1 - y0);
  cairo_surface_t* s = impl_->surface.get();
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int j = 0; j < part.height; ++j) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * (y0 + j));
    const uint8_t* src = part.Row(j);
    for (int i = 0; i < part.width; ++i) {
      Bgra p = ReadPixel(src, i, part.bpp);
      if (invert) {
        p.b = static_cast<uint8_t>(~p.b);
        p.g = static_cast<uint8_t>(~p.g);
        p.r = static_cast<uint8_t>(~p.r);
      }
      row[x0 + i] = (static_cast<uint32_t>(p.r) << 16) | (static_cast<uint32_t>(p.g) << 8) | p.b;
    }
  }
  cairo_surface_mark_dirty(s);
}

bool Canvas::DrawText(const FontDescription& font, std::string_view utf8, const Rect& rect, uint32_t colour) {
  cairo_t* cr = impl_->cr.get();
  UniqueLayout layout = MakeFontLayout(cr, font, utf8);
  if (!layout) return false;
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgb(cr, Channel(colour, 0), Channel(colour, 8), Channel(colour, 16));
  cairo_move_to(cr, rect.left, rect.top);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
  impl_->source = 0xFFFFFFFFu;
  return true;
}

Dib Canvas::ToDib() const {
  cairo_surface_t* s = impl_->surface.get();
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  Dib out = Dib::Make(width_, height_, 24);
  [[maybe_unused]] const bool ssse3 = CpuHasSsse3();
  for (int y = 0; y < height_; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(stride) * y);
    uint8_t* d = out.Row(y);
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (ssse3) x = PackRowBgr(src, d, width_);
#endif
    for (; x < width_; ++x) {
      const uint32_t p = src[x];
      d[3 * x] = static_cast<uint8_t>(p);
      d[3 * x + 1] = static_cast<uint8_t>(p >> 8);
      d[3 * x + 2] = static_cast<uint8_t>(p >> 16);
    }
  }
  return out;
}

}  // namespace vx::platform
