// PDF documents: loading (file, URL, bytes), page count and sizes, the part
// of a page shown, images laid over a page, and a page put on the display
// through the image path.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "controller/cvxpad.h"
#include "controller/status.h"
#include "platform/secure_wipe.h"
#include "platform/temp_file.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

// Colour passed to GetHBitmapFromFile when an overlay image is read from a file.
constexpr uint32_t kWhite = 0xFFFFFF;
// Page sizes come in points. Example: a 612-point width on a 96-dpi display is 612 * 96 / 72 = 816
// pixels.
constexpr double kPointsPerInch = 72.0;

// The status of a PDF error; the last PDF error stays in the state.
int Status(int pdfError) { return StatusOfPdfError(pdfError); }

// A password that is wiped when it goes.
struct Password {
  // A null password becomes an empty string, so the library is always given a string.
  explicit Password(const char16_t* wide) : text(wide ? platform::ToUtf8(wide) : std::string()) {}
  // The UTF-8 copy is wiped in place before the string releases its buffer.
  ~Password() { platform::SecureWipe(text.data(), text.size()); }
  std::string text;
};

// %f gives six decimals, e.g. 816 becomes "816.000000". It is used for the log text of page sizes.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace

// Creates the PDF state on first use and keeps it only when the component loaded. Otherwise the
// state's recorded error is converted, the state is dropped, and the next call tries loading
// again. Returns 0 at once when a state already exists.
int CVXPad::EnsurePdfState(std::string_view name) {
  if (pdf_) return 0;
  try {
    pdf_ = std::make_unique<PdfState>();
  } catch (const std::bad_alloc&) {
    return kCtlOutOfMemory;
  }
  if (!pdf_->HasLibrary()) {
    const int status = Status(pdf_->Error());
    pdf_.reset();
    return status;
  }
  LogValue(name, "PDF library loaded:", std::string_view(pdf_->LibraryPath()));
  return 0;
}

// The arguments select the form of the document. A null document unloads, size 0 means `document`
// is a UTF-16 URL or path, and a positive size means that many bytes of PDF data.
int CVXPad::PDFLoad(const void* document, int size, const char16_t* password) {
  constexpr std::string_view kName = "CVXPad::PDFLoad()";
  LogScope scope(*this, kName, "begins; nSize =", size);
  if (document == nullptr) {
    // Unloading with no state does nothing and still returns kOk.
    if (pdf_) pdf_->Unload();
    return scope.Return(kOk);
  }
  if (size < 0) return scope.Return(kCtlInvalidArgument);
  if (const int status = EnsurePdfState(kName)) return scope.Return(status);
  // The password lives until return, so both load paths see it and it is wiped afterwards.
  const Password secret(password);

  int error;
  if (size == 0) {
    const auto* text = static_cast<const char16_t*>(document);
    std::string tempFile;
    // When the fetch answers kCtlInvalidArgument, the text is not downloaded; it is loaded below
    // as a local path instead. Any other failure ends the call.
    const int fetched = CreateTempFileFromUrl(text, &tempFile);
    if (fetched != 0 && fetched != kCtlInvalidArgument) return scope.Return(fetched);
    // A downloaded file goes whatever happens next.
    platform::TempFileGuard guard(fetched == 0 ? tempFile : std::string());
    // The download ran without the library lock: another call may have
    // dropped the state meanwhile.
    if (const int status = EnsurePdfState(kName)) return scope.Return(status);
    error = pdf_->LoadFile(fetched == 0 ? tempFile : platform::ToUtf8(text), secret.text);
  } else {
    // The size has already been checked to be non-negative, so the cast cannot wrap.
    error = pdf_->LoadBytes(static_cast<const uint8_t*>(document), static_cast<size_t>(size), secret.text);
  }
  if (error != 0) {
    const int status = Status(error);
    LogReturn(status, kName, "couldn't load file, nRet =", 0);
    // A failed load drops the whole state, component included. Later PDF calls then find no state
    // and report no document.
    pdf_.reset();
    return scope.Return(status);
  }
  // The page count is logged; the call still returns kOk.
  LogReturn(pdf_->PageCount(), kName, "page count =", 0);
  return scope.Return(kOk);
}

int CVXPad::PDFGetPageCount() {
  LogScope scope(*this, "CVXPad::PDFGetPageCount()");
  // No state, no component and no loaded document (for example after an unload) are told apart
  // before the count is returned.
  if (!pdf_) return scope.Return(Status(kPdfNoDocument));
  if (!pdf_->HasLibrary()) return scope.Return(Status(kPdfNoLibrary));
  if (!pdf_->HasPages()) return scope.Return(Status(kPdfNoDocument));
  return scope.Return(pdf_->PageCount());
}

// Writes a page's width or height. A nonzero unit gives points; unit 0 gives pixels at the display
// resolution. Returns 0 or a status.
int CVXPad::PdfPageSize(int page, int unit, bool width, double* value) {
  if (!pdf_) return Status(kPdfNoDocument);
  double points = 0;
  if (const int error = pdf_->PageSize(page, width, &points)) return Status(error);
  if (unit != 0) {
    *value = points;
    return 0;
  }
  const double dpi = DisplayGetResolution();
  // A negative resolution is a status from DisplayGetResolution and is passed on unchanged.
  if (dpi < 0) return static_cast<int>(dpi);
  *value = points * dpi / kPointsPerInch;
  return 0;
}

double CVXPad::PdfDimension(std::string_view name, int page, int unit, bool width) {
  LogBegin(name, "begins; nPage =", page);
  double value = 0;
  if (const int status = PdfPageSize(page, unit, width, &value)) return LogReturn(status, name);
  // The size goes to the log as text through Number.
  LogValue(name, "returns", std::string_view(Number(value)), -1);
  return value;
}

double CVXPad::PDFGetWidth(int page, int unit) { return PdfDimension("CVXPad::PDFGetWidth()", page, unit, true); }

double CVXPad::PDFGetHeight(int page, int unit) {
  return PdfDimension("CVXPad::PDFGetHeight()", page, unit, false);
}

// The rectangle is given in the unit of PDFGetWidth/PDFGetHeight and stored as fractions of the
// page. Example: on a 600x800 page, left 150, top 200, width 600, height 400 give l = 0.25, t =
// 0.25, w = 1.0 clipped to 0.75, h = 0.5.
int CVXPad::PDFSelectRect(int page, double left, double top, double width, double height, int unit) {
  LogScope scope(*this, "CVXPad::PDFSelectRect()", "begins; nPage =", page);
  double pageWidth = 0, pageHeight = 0;
  if (const int status = PdfPageSize(page, unit, true, &pageWidth)) return scope.Return(status);
  if (const int status = PdfPageSize(page, unit, false, &pageHeight)) return scope.Return(status);
  // Guards the divisions below against a zero-sized page; the negated test also catches NaN.
  if (!(pageWidth > 0) || !(pageHeight > 0)) return scope.Return(Status(kPdfLibraryFailure));
  const double l = left / pageWidth, t = top / pageHeight;
  double w = width / pageWidth, h = height / pageHeight;
  // The start must lie on the page and the size must be positive; written negated so that NaN
  // fails as well.
  if (!(l >= 0 && l <= 1 && t >= 0 && t <= 1 && w > 0 && h > 0)) return scope.Return(Status(kPdfBadPageOrRect));
  // The rectangle ends inside the page.
  w = std::min(w, 1 - l);
  h = std::min(h, 1 - t);
  // Nothing of the page would be left to show.
  if (!(w > 0) || !(h > 0)) return scope.Return(Status(kPdfBadPageOrRect));
  // Cannot be null here: PdfPageSize has already checked the page number.
  PdfPage* p = pdf_->Page(page);
  p->left = l;
  p->top = t;
  p->width = w;
  p->height = h;
  // Drops the composed picture so the next display uses the new rectangle; the rendering itself is
  // kept.
  p->Invalidate();
  return scope.Return(kOk);
}

// On success returns the new overlay's id, which is 0 or more; otherwise a negative status.
int CVXPad::PDFAddImage(int page, int x, int y, const VXBitmapHandle* image) {
  constexpr std::string_view kName = "CVXPad::PDFAddImage()";
  LogScope scope(*this, kName, "begins; nPage =", page);
  if (!pdf_) return scope.Return(Status(kPdfNoDocument));
  // Used here only to read the bit depth; an unreadable handle is reported as out of memory.
  const platform::Dib* dib = platform::DibOfHandle(image);
  if (dib == nullptr) {
    LogValue(kName, "CopyImage() returned", std::string_view("invalid handle"));
    return scope.Return(kCtlOutOfMemory);
  }
  // Kept top-down like the rendering; opacity survives where there is one.
  PdfOverlay overlay;
  // 32-bit images stay 32 bpp so their opacity is kept; every other depth becomes 24 bpp.
  if (const int status = overlay.pixels.FromHBitmap(image, dib->bpp == 32 ? 32 : 24, nullptr, 0)) {
    return scope.Return(status);
  }
  if (const int status = overlay.pixels.FlipRows()) return scope.Return(status);
  // A state with no document, or a page out of range, is rejected here after the conversion.
  if (const int error = pdf_->CheckPage(page)) return scope.Return(Status(error));
  PdfPage* p = pdf_->Page(page);
  // The smallest id not in use.
  int id = 0;
  // Ids are tried upward from 0, so freed ids are reused. Example: with overlays 0, 1 and 3 the
  // new one gets 2.
  while (std::any_of(p->overlays.begin(), p->overlays.end(), [id](const PdfOverlay& o) { return o.id == id; })) {
    ++id;
  }
  overlay.id = id;
  overlay.x = x;
  overlay.y = y;
  p->overlays.push_back(std::move(overlay));
  p->Invalidate();
  return scope.Return(id);
}

int CVXPad::PDFAddImageFromFile(int page, int x, int y, const char16_t* path) {
  LogScope scope(*this, "CVXPad::PDFAddImageFromFile()", "begins; nPage =", page);
  if (path == nullptr) return scope.Return(kCtlNullPointer);
  if (!pdf_) return scope.Return(Status(kPdfNoDocument));
  platform::UniqueBitmapHandle bitmap;
  // The bitmap handle is freed when this call returns.
  if (const int status = GetHBitmapFromFile(path, kWhite, &bitmap)) return scope.Return(status);
  return scope.Return(PDFAddImage(page, x, y, bitmap.get()));
}

int CVXPad::PDFRemoveImage(int page, int imageId) {
  constexpr std::string_view kName = "CVXPad::PDFRemoveImage()";
  LogScope scope(*this, kName, "begins; nImageId =", imageId);
  if (!pdf_) return scope.Return(Status(kPdfNoDocument));
  if (const int error = pdf_->CheckPage(page)) return scope.Return(Status(error));
  PdfPage* p = pdf_->Page(page);
  // remove_if packs the kept overlays at the front; erase then drops the tail.
  const auto gone = std::remove_if(p->overlays.begin(), p->overlays.end(),
                                   [imageId](const PdfOverlay& o) { return o.id == imageId; });
  if (gone == p->overlays.end()) {
    // An unknown id is only logged; the call still returns kOk.
    LogReturn(imageId, kName, "no image with id", 0);
  } else {
    p->overlays.erase(gone, p->overlays.end());
    p->Invalidate();
  }
  return scope.Return(kOk);
}

// Gets the page's picture at dpi * scale, from the cache when possible. It crops a copy to what
// fits on the display target from (x, y), flips the rows and hands the result to DisplaySetImage.
// Bit 0 of options keeps the page's cache for the next call.
int CVXPad::DisplaySetPDF(int x, int y, int page, double scale, int options) {
  constexpr std::string_view kName = "CVXPad::DisplaySetPDF()";
  LogScope scope(*this, kName, "begins; nPage =", page);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!pdf_) return scope.Return(Status(kPdfNoDocument));
  if (pdf_->CheckPage(page) != 0) return scope.Return(kCtlInvalidArgument);
  if (display_ && x > display_->VisibleWidth() && y > display_->VisibleHeight()) return scope.Return(kOk);
  // The negated test also rejects NaN.
  if (!(scale > 0)) return scope.Return(kCtlInvalidArgument);

  const double dpi = DisplayGetResolution();
  if (dpi < 0) return scope.Return(static_cast<int>(dpi));
  const sigdata::VXBitmap* picture = nullptr;
  // Example: a 100-dpi display at scale 1.5 renders at 150 dpi. The scale is stored with the page,
  // so a different scale forces a new rendering.
  if (const int error = pdf_->Picture(page, scale, dpi * scale, &picture)) return scope.Return(Status(error));
  // A page larger than the target from (x, y) shows its top-left part: the
  // image path takes only pictures that fit.
  sigdata::VXBitmap rows;
  // Works on a copy: the crop and flip below must not alter the cached picture.
  if (const int status = rows.CopyFrom(*picture)) return scope.Return(status);
  if (display_) {
    // A negative x or y counts as 0 here. Example: target 800 wide, x = 300, picture 640 wide
    // gives width min(640, 500) = 500.
    const int width = std::min(rows.Width(), display_->TargetWidth() - std::max(x, 0));
    const int height = std::min(rows.Height(), display_->TargetHeight() - std::max(y, 0));
    if (width <= 0 || height <= 0) {
      // Nothing fits on the target; the cache is handled as it is after a draw.
      if (!(options & 1)) pdf_->ReleaseCache(page);
      return scope.Return(kOk);
    }
    if (const int status = rows.Crop({0, 0, width, height})) return scope.Return(status);
  }
  // As a bitmap handle holds them: rows bottom-up.
  if (const int status = rows.FlipRows()) return scope.Return(status);
  // The handle frees the bitmap when it goes out of scope, after DisplaySetImage has returned.
  const platform::UniqueBitmapHandle handle = rows.ToHBitmap();
  if (!handle) return scope.Return(kCtlOutOfMemory);
  const int drawn = DisplaySetImage(x, y, handle.get());
  // Without bit 0 the next call renders the page again.
  if (!(options & 1)) pdf_->ReleaseCache(page);
  return scope.Return(drawn);
}

}  // namespace vx::controller
