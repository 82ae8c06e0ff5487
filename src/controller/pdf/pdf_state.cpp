/*
 * Holds the loaded PDF and its per-page state, and turns the component's results into PDF error
 * codes. Loading first removes any previous document, then builds one default PdfPage per page.
 * Pictures are built in two cached stages: Render makes the whole page at a dpi into `rendering`,
 * and Compose copies that, draws the overlays and crops to the selected rectangle into `picture`.
 * A new scale drops both stages, while Invalidate drops only the second. Results mostly pass
 * through Record, so Error() gives the last outcome.
 */
#include "controller/pdf/pdf_state.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "controller/status.h"
#include "sigdata/image_decoder.h"

namespace vx::controller {

namespace {

// The component's error codes the controller tells apart.
constexpr int kDplCannotOpen = 401;
constexpr int kDplPassword = 404;
constexpr int kDplNotPdf = 411;
constexpr int kDplNoMemory = 104;
// Box numbers and dimensions of the component.
constexpr int kMediaBox = 1;
constexpr int kCropBox = 2;
constexpr int kBoxWidth = 2;
constexpr int kBoxHeight = 3;
constexpr int kUnitsPoints = 0;
// Rendering option 3: anti-aliased graphics.
constexpr int kOptionAntialias = 3;
constexpr uint32_t kWhite = 0xFFFFFF;
// Controller codes of the PDF statuses (public -26, -81, -82, -83).
constexpr int kCtlFileError = -126;
constexpr int kCtlPasswordProtected = -181;
constexpr int kCtlNoPdfLibrary = -182;
constexpr int kCtlNoDocument = -183;

// Rounds a fraction of a size to the nearest pixel edge and clamps it to 0..size. Example: 0.25 of
// 641 gives floor(160.25 + 0.5) = 160.
int PixelEdge(double fraction, int size) {
  return std::clamp(static_cast<int>(std::floor(fraction * size + 0.5)), 0, size);
}

}  // namespace

// Two internal failures share kCtlResource. Any value not listed, such as 0 or a code already
// converted, passes through unchanged.
int StatusOfPdfError(int pdfError) {
  switch (pdfError) {
    case kPdfLibraryFailure: return kCtlResource;
    case kPdfNoLibrary: return kCtlNoPdfLibrary;
    case kPdfOutOfMemory: return kCtlOutOfMemory;
    case kPdfFileUnreadable: return kCtlFileError;
    case kPdfPasswordProtected: return kCtlPasswordProtected;
    case kPdfNullPointer: return kCtlNullPointer;
    case kPdfBadPageOrRect: return kCtlInvalidArgument;
    case kPdfInternal: return kCtlResource;
    case kPdfNoDocument: return kCtlNoDocument;
    default: return pdfError;
  }
}

// The component's path is stored for the log line written when the state is created.
PdfState::PdfState() {
  library_ = platform::PdfLibrary::Load(&libraryPath_);
  if (!library_) error_ = kPdfNoLibrary;
}

PdfPage* PdfState::Page(int page) {
  if (page < 1 || page > PageCount()) return nullptr;
  // Pages are numbered from 1, so page n is pages_[n - 1].
  return &pages_[static_cast<size_t>(page - 1)];
}

int PdfState::CheckPage(int page) const {
  // The order of the checks decides which error is reported when several apply.
  if (!library_) return kPdfNoLibrary;
  if (pages_.empty()) return kPdfNoDocument;
  if (page < 1 || page > static_cast<int>(pages_.size())) return kPdfBadPageOrRect;
  return 0;
}

void PdfState::RemoveDocument() {
  const int document = library_->SelectedDocument();
  // Only a positive document number is removed; the page table is cleared either way.
  if (document > 0) library_->RemoveDocument(document);
  pages_.clear();
}

int PdfState::Unload() {
  if (!library_) return Record(kPdfNoLibrary);
  RemoveDocument();
  // Record(0) clears any earlier error.
  return Record(0);
}

int PdfState::LoadFailure() {
  switch (library_->LastErrorCode()) {
    case kDplPassword: return Record(kPdfPasswordProtected);
    case kDplCannotOpen:
    case kDplNotPdf: return Record(kPdfFileUnreadable);
    case kDplNoMemory: return Record(kPdfOutOfMemory);
    default: return Record(kPdfLibraryFailure);
  }
}

int PdfState::BuildPageTable() {
  const int count = library_->PageCount();
  // A document that reports no pages counts as a failure.
  if (count <= 0) return Record(kPdfLibraryFailure);
  try {
    // Every page starts with the whole page shown, no scale, no caches and no overlays.
    pages_.assign(static_cast<size_t>(count), PdfPage{});
  } catch (const std::bad_alloc&) {
    // On allocation failure the document is removed too, so the component and the empty page table
    // agree.
    RemoveDocument();
    return Record(kPdfOutOfMemory);
  }
  return Record(0);
}

int PdfState::LoadFile(const std::string& path, const std::string& password) {
  if (!library_) return Record(kPdfNoLibrary);
  // The previous document, with its pages, overlays and caches, goes before loading, so a failed
  // load leaves no document.
  RemoveDocument();
  // The component reports success as 1.
  if (library_->LoadFromFile(path, password) != 1) return LoadFailure();
  return BuildPageTable();
}

int PdfState::LoadBytes(const uint8_t* data, size_t size, const std::string& password) {
  if (!library_) return Record(kPdfNoLibrary);
  if (!data) return Record(kPdfNullPointer);
  RemoveDocument();
  if (library_->LoadFromBytes(data, size, password) != 1) return LoadFailure();
  return BuildPageTable();
}

int PdfState::PageSize(int page, bool width, double* points) {
  if (const int error = CheckPage(page)) return Record(error);
  // The page is selected and the units are set to points before any box is read; a 0 from either
  // call is a failure.
  if (library_->SelectPage(page) == 0 || library_->SetMeasurementUnits(kUnitsPoints) == 0) {
    return Record(kPdfLibraryFailure);
  }
  // A page turned by a quarter shows its height across.
  const int rotation = library_->PageRotation();
  const bool turned = rotation % 180 != 0;
  // Example: rotation 90 and a request for the width give turned = true and across = false, so the
  // box height is read.
  const bool across = width != turned;
  double value;
  if (library_->HasPageBox(kCropBox)) {
    value = library_->GetPageBox(kCropBox, across ? kBoxWidth : kBoxHeight);
  } else if (library_->HasPageBox(kMediaBox)) {
    value = library_->GetPageBox(kMediaBox, across ? kBoxWidth : kBoxHeight);
  } else {
    value = across ? library_->PageWidth() : library_->PageHeight();
  }
  // Rejects negative values and NaN.
  if (!(value >= 0)) return Record(kPdfLibraryFailure);
  *points = value;
  return Record(0);
}

int PdfState::Render(int page, double dpi, sigdata::VXBitmap* out) {
  library_->SetGDIPlusOptions(kOptionAntialias, 1);
  std::vector<uint8_t> file;
  // Counted before the call, so failed attempts are counted too.
  ++renders_;
  if (library_->RenderPageToString(dpi, page, 0, &file) != 1) {
    return Record(library_->LastErrorCode() == kDplNoMemory ? kPdfOutOfMemory : kPdfLibraryFailure);
  }
  // The page comes back as a file in memory, which must start with the "BM" signature before it is
  // decoded over white.
  if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') return Record(kPdfInternal);
  const platform::CodecStatus decoded = sigdata::DecodeImageToBitmap(file.data(), file.size(), *out, kWhite);
  // An overflow while decoding is reported as out of memory as well.
  if (decoded == platform::CodecStatus::kOutOfMemory || decoded == platform::CodecStatus::kValueOverflow) {
    return Record(kPdfOutOfMemory);
  }
  if (decoded != platform::CodecStatus::kOk) return Record(kPdfInternal);
  return Record(0);
}

int PdfState::Compose(const PdfPage& page, sigdata::VXBitmap* out) {
  // Works on a copy, so the cached rendering stays intact for later changes of the rectangle or
  // the overlays.
  if (out->CopyFrom(*page.rendering) != 0) return kPdfOutOfMemory;
  // Overlays are placed in pixels of the whole rendered page, so that they
  // stay on the same spot of the page whatever part of it is shown.
  for (const PdfOverlay& overlay : page.overlays) {
    if (out->Draw(overlay.x, overlay.y, &overlay.pixels, 1.0, 0) != 0) return kPdfOutOfMemory;
  }
  const int w = out->Width(), h = out->Height();
  platform::Rect part;
  part.left = PixelEdge(page.left, w);
  part.top = PixelEdge(page.top, h);
  // right is kept at least left + 1 so a very thin rectangle still covers one pixel, then clipped
  // to the image. Example: left = 1.0 on a 641-pixel width gives left 641, right 642, clipped back
  // to 641, which is empty.
  part.right = std::max(part.left + 1, PixelEdge(page.left + page.width, w));
  part.bottom = std::max(part.top + 1, PixelEdge(page.top + page.height, h));
  part.right = std::min(part.right, w);
  part.bottom = std::min(part.bottom, h);
  if (part.IsEmpty()) return kPdfBadPageOrRect;
  const int cropped = out->Crop(part);
  // The crop's out-of-memory code is kept apart; any other nonzero result becomes kPdfInternal.
  if (cropped == sigdata::kBitmapNoMemory) return kPdfOutOfMemory;
  return cropped == 0 ? 0 : kPdfInternal;
}

int PdfState::Picture(int page, double scale, double dpi, const sigdata::VXBitmap** picture) {
  if (const int error = CheckPage(page)) return Record(error);
  PdfPage& p = pages_[static_cast<size_t>(page - 1)];
  // A new scale discards both stages. The first call for a page finds scale 0 and does the same.
  if (p.scale != scale) {
    p.rendering.reset();
    p.Invalidate();
    p.scale = scale;
  }
  if (!p.rendering) {
    sigdata::VXBitmap rendering;
    // A failed render leaves no rendering, so the next call tries again.
    if (const int error = Render(page, dpi, &rendering)) return error;
    p.rendering = std::move(rendering);
    p.Invalidate();
  }
  // The picture is rebuilt after any Invalidate, for example a new rectangle or overlay.
  if (!p.cacheValid || !p.picture) {
    sigdata::VXBitmap composed;
    if (const int error = Compose(p, &composed)) return Record(error);
    p.picture = std::move(composed);
    p.cacheValid = true;
  }
  *picture = &*p.picture;
  // The pointer refers into pages_; it stays valid only until the page's picture or the page table
  // changes.
  return Record(0);
}

void PdfState::ReleaseCache(int page) {
  // Page numbers out of range are ignored.
  if (PdfPage* p = Page(page)) {
    p->rendering.reset();
    p->Invalidate();
  }
}

}  // namespace vx::controller
