/*
 * Wraps one poppler document per instance: it loads from a file path or from bytes gathered in
 * numbered buffers, selects a page, reports that page's rotation and boxes in the chosen units,
 * and renders any page to an in-memory BMP file. Every public method records its outcome through
 * Fail or Succeed, so a 0 result can be explained by LastError afterwards. Adopt is the one place
 * a new document replaces the old one; it drops the selected page and hands out a fresh document
 * id. Page queries go through Selected, so SelectPage must have succeeded first, while Render
 * makes its own page and leaves the selection alone.
 */
#include "pdf_instance.h"

#include <climits>
#include <cmath>
#include <new>

#include <poppler-image.h>
#include <poppler-page-renderer.h>

#include "platform/codecs/image_codec.h"

namespace vxpdf {

namespace {

// Points per unit: points, millimetres, inches.
constexpr double kPointsPerUnit[] = {1.0, 72.0 / 25.4, 72.0};

// Only 1, 3, 4 and 5 have their own case, so box 2 and any other value give the crop box; HasBox
// and Box accept only 1–5.
poppler::page_box_enum BoxOf(int box) {
  switch (box) {
    case 1: return poppler::media_box;
    case 3: return poppler::bleed_box;
    case 4: return poppler::trim_box;
    case 5: return poppler::art_box;
    default: return poppler::crop_box;
  }
}

}  // namespace

// Ownership is taken at once so a locked document is freed on the early return. On any failure the
// previous document, page and id stay as they were.
int Instance::Adopt(poppler::document* document, int unreadableCode) {
  std::unique_ptr<poppler::document> doc(document);
  if (!doc) return Fail(unreadableCode);
  // poppler hands back a locked document when the password is missing or
  // wrong.
  if (doc->is_locked()) return Fail(kErrPassword);
  // The page was created by the old document, so it is dropped before that document is replaced.
  page_.reset();
  pageNumber_ = 0;
  document_ = std::move(doc);
  // Ids only grow, so after a reload an older id no longer matches in RemoveDocument.
  documentId_ = nextDocumentId_++;
  return Succeed();
}

// The probe open separates a path that cannot be read (kErrCannotOpen) from one poppler cannot
// parse (kErrNotPdf). The one password is passed as both owner and user password.
int Instance::LoadFile(const std::string& path, const std::string& password) {
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) return Fail(kErrCannotOpen);
  std::fclose(probe);
  return Adopt(poppler::document::load_from_file(path, password, password), kErrNotPdf);
}

int Instance::CreateBuffer() {
  // operator[] creates an empty byte vector under the new id; ids start at 1 and are never reused
  // within an instance.
  buffers_[nextBuffer_];
  lastError_ = 0;
  return nextBuffer_++;
}

int Instance::AddToBuffer(int buffer, const unsigned char* data, int size) {
  auto it = buffers_.find(buffer);
  // A size of 0 with null data passes the check and appends nothing.
  if (it == buffers_.end() || size < 0 || (size > 0 && !data)) return Fail(kErrBadArgument);
  try {
    it->second.insert(it->second.end(), data, data + size);
  } catch (const std::bad_alloc&) {
    return Fail(kErrNoMemory);
  }
  return Succeed();
}

int Instance::ReleaseBuffer(int buffer) {
  if (buffers_.erase(buffer) == 0) return Fail(kErrBadArgument);
  // Releasing follows a load: the load's error stays readable.
  return 1;
}

int Instance::LoadBuffer(int buffer, const std::string& password) {
  auto it = buffers_.find(buffer);
  // An empty buffer or one larger than INT_MAX bytes is refused before any copy is made.
  if (it == buffers_.end() || it->second.empty() || it->second.size() > static_cast<size_t>(INT_MAX)) {
    return Fail(kErrBadArgument);
  }
  // poppler takes the bytes over (they are swapped into the document), so
  // it gets a copy and the buffer stays until it is released.
  poppler::byte_array data(it->second.begin(), it->second.end());
  return Adopt(poppler::document::load_from_data(&data, password, password), kErrNotPdf);
}

int Instance::RemoveDocument(int id) {
  // Only the current document's id is accepted: after loads that produced ids 1 and 2,
  // RemoveDocument(1) fails with kErrNoDocument.
  if (!document_ || id != documentId_) return Fail(kErrNoDocument);
  page_.reset();
  pageNumber_ = 0;
  document_.reset();
  return Succeed();
}

int Instance::SelectPage(int page) {
  if (!document_) return Fail(kErrNoDocument);
  if (page < 1 || page > document_->pages()) return Fail(kErrBadPage);
  // Pages are numbered from 1 here and from 0 in poppler, so page 1 is index 0. A failed selection
  // keeps the previous page.
  std::unique_ptr<poppler::page> p(document_->create_page(page - 1));
  if (!p) return Fail(kErrBadPage);
  page_ = std::move(p);
  pageNumber_ = page;
  return Succeed();
}

int Instance::SetUnits(int units) {
  // 0, 1 and 2 index kPointsPerUnit: points, millimetres, inches.
  if (units < 0 || units > 2) return Fail(kErrBadArgument);
  units_ = units;
  return Succeed();
}

poppler::page* Instance::Selected() {
  // A missing document is reported before a missing page.
  if (!document_) {
    Fail(kErrNoDocument);
    return nullptr;
  }
  if (!page_) {
    Fail(kErrBadPage);
    return nullptr;
  }
  return page_.get();
}

int Instance::Rotation() {
  poppler::page* p = Selected();
  if (!p) return 0;
  // Selected has already succeeded, so any earlier error is cleared here.
  lastError_ = 0;
  switch (p->orientation()) {
    case poppler::page::landscape: return 90;
    case poppler::page::upside_down: return 180;
    case poppler::page::seascape: return 270;
    default: return 0;
  }
}

int Instance::HasBox(int box) {
  if (!Selected()) return 0;
  // Any box number from 1 to 5 gets 1 once a page is selected; the page itself is not consulted.
  if (box < 1 || box > 5) return Fail(kErrBadArgument);
  return Succeed();
}

double Instance::Box(int box, int dimension) {
  poppler::page* p = Selected();
  if (!p) return -1;
  if (box < 1 || box > 5 || dimension < 0 || dimension > 3) {
    Fail(kErrBadArgument);
    return -1;
  }
  const poppler::rectf r = p->page_rect(BoxOf(box));
  // Dimensions 0–3 are left, top, width and height. For example, a 595-point width in millimetres
  // is 595 / (72 / 25.4) ≈ 209.9.
  const double values[] = {r.left(), r.top(), r.width(), r.height()};
  lastError_ = 0;
  return values[dimension] / kPointsPerUnit[units_];
}

int Instance::SetOption(int option, int value) {
  // Option 3 is the only one accepted; any nonzero value turns antialiasing on for later renders,
  // and text antialiasing is always on.
  if (option != 3) return Fail(kErrBadArgument);
  antialias_ = value != 0;
  return Succeed();
}

int Instance::Render(double dpi, int page, std::vector<unsigned char>* bitmapFile) {
  if (!document_) return Fail(kErrNoDocument);
  if (!(dpi > 0) || !std::isfinite(dpi)) return Fail(kErrBadArgument);
  if (page < 1 || page > document_->pages()) return Fail(kErrBadPage);
  std::unique_ptr<poppler::page> p(document_->create_page(page - 1));
  if (!p) return Fail(kErrBadPage);
  // Refuse what would pass the bitmap reader's limit rather than render it.
  const poppler::rectf r = p->page_rect();
  // Each side is rounded up to whole pixels, for example a 612 × 792 point page at 150 dpi gives
  // 1275 × 1650 = 2,103,750 pixels. The product is formed in double, so it cannot overflow before
  // the comparison.
  const double pixels = std::ceil(r.width() * dpi / 72.0) * std::ceil(r.height() * dpi / 72.0);
  if (pixels > static_cast<double>(vx::platform::kMaxDecodedPixels)) return Fail(kErrNoMemory);

  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_argb32);
  // The paper colour is opaque white, so no pixel carries transparency into the bitmap.
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, antialias_);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  const poppler::image image = renderer.render_page(p.get(), dpi, dpi);
  if (!image.is_valid()) return Fail(kErrNoMemory);

  // poppler's ARGB32 words are blue, green, red, alpha in memory; on white
  // paper every pixel is opaque.
  vx::platform::ImageView view;
  view.width = image.width();
  view.height = image.height();
  view.bpp = 32;
  view.stride = static_cast<size_t>(image.bytes_per_row());
  // The view borrows the image's memory, which stays alive until EncodeImage returns.
  view.rows = reinterpret_cast<const uint8_t*>(image.const_data());
  vx::platform::EncodeSettings settings;
  settings.format = vx::platform::ImageFormat::kBmp;
  std::vector<uint8_t> file;
  const vx::platform::CodecStatus status = vx::platform::EncodeImage(view, settings, file);
  // Out of memory keeps its own code; any other encoder failure is reported as a bad argument, and
  // bitmapFile is left untouched.
  if (status == vx::platform::CodecStatus::kOutOfMemory) return Fail(kErrNoMemory);
  if (status != vx::platform::CodecStatus::kOk) return Fail(kErrBadArgument);
  *bitmapFile = std::move(file);
  return Succeed();
}

}  // namespace vxpdf
