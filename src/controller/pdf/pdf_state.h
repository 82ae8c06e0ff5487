#pragma once
// The controller's PDF state: the PDF component, the loaded document's page
// table (selected rectangle, overlay images and the cached rendering of each
// page) and the last PDF error. Operations return 0 or a PDF error code;
// StatusOfPdfError turns those into the controller's codes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/pdf_library.h"
#include "sigdata/vx_bitmap.h"

namespace vx::controller {

// PDF error codes.
inline constexpr int kPdfLibraryFailure = -10000;
inline constexpr int kPdfNoLibrary = -10001;
inline constexpr int kPdfOutOfMemory = -10002;
inline constexpr int kPdfFileUnreadable = -10003;
inline constexpr int kPdfPasswordProtected = -10004;
inline constexpr int kPdfNullPointer = -10005;
inline constexpr int kPdfBadPageOrRect = -10006;
inline constexpr int kPdfInternal = -10007;
inline constexpr int kPdfNoDocument = -10008;

// The controller code of a PDF error; any other value passes unchanged.
int StatusOfPdfError(int pdfError);

// A bitmap laid over a page: pixels top-down, 24 bpp (32 with opacity).
struct PdfOverlay {
  int id = 0;
  int x = 0;
  int y = 0;
  sigdata::VXBitmap pixels;
};

struct PdfPage {
  // The part of the page shown, as fractions of its size.
  double left = 0, top = 0, width = 1, height = 1;
  // Scale of the cached rendering (0: none asked yet).
  double scale = 0;
  // The whole page as rendered at `scale`, rows top-down, 24 bpp.
  std::optional<sigdata::VXBitmap> rendering;
  // The picture shown (rectangle and overlays applied) and whether it still
  // matches the page's settings.
  std::optional<sigdata::VXBitmap> picture;
  bool cacheValid = false;
  std::vector<PdfOverlay> overlays;

  void Invalidate() {
    cacheValid = false;
    picture.reset();
  }
};

class PdfState {
 public:
  // Loads the component (VXPdfLib18, else VXPdfLib16); without it the state
  // keeps kPdfNoLibrary as its error and HasLibrary is false.
  PdfState();
  PdfState(const PdfState&) = delete;
  PdfState& operator=(const PdfState&) = delete;

  bool HasLibrary() const { return library_ != nullptr; }
  const std::string& LibraryPath() const { return libraryPath_; }
  int Error() const { return error_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  bool HasPages() const { return !pages_.empty(); }
  // Page 1..count, or null.
  PdfPage* Page(int page);

  // Remove the loaded document and then load; 0 or a PDF error. The page
  // table is built on success.
  int LoadFile(const std::string& path, const std::string& password);
  int LoadBytes(const uint8_t* data, size_t size, const std::string& password);
  // Removes the document and empties the page table.
  int Unload();

  // A page's width or height in points, swapped for pages turned by 90 or
  // 270 degrees; 0 or a PDF error.
  int PageSize(int page, bool width, double* points);
  // Checks the page number: 0, kPdfNoLibrary, kPdfNoDocument or
  // kPdfBadPageOrRect.
  int CheckPage(int page) const;

  // The picture of the page for display at `dpi` (the page's scale given
  // as `scale`), from the cache when it is still valid; 0 or a PDF error.
  int Picture(int page, double scale, double dpi, const sigdata::VXBitmap** picture);
  // Drops the page's cached rendering and picture.
  void ReleaseCache(int page);
  // Renderings made since the state was built.
  int RenderCount() const { return renders_; }

 private:
  int Record(int error) {
    error_ = error;
    return error;
  }
  // The PDF error for a failed load, from the component's error code.
  int LoadFailure();
  void RemoveDocument();
  int BuildPageTable();
  int Render(int page, double dpi, sigdata::VXBitmap* out);
  static int Compose(const PdfPage& page, sigdata::VXBitmap* out);

  std::unique_ptr<platform::PdfLibrary> library_;
  std::string libraryPath_;
  std::vector<PdfPage> pages_;
  int error_ = 0;
  int renders_ = 0;
};

}  // namespace vx::controller
