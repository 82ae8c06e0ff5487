#pragma once
// The PDF component, loaded at run time (LoadLibrary of VXPdfLib18.dll, else
// VXPdfLib16.dll): one instance of it with its entry points resolved.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pdf/dpl_api.h"
#include "platform/shared_library.h"

namespace vx::platform {

// The file names tried, in order.
inline constexpr const char* kPdfLibraryNames[] = {"libVXPdfLib18.so", "libVXPdfLib16.so"};
// Names the one folder the component is looked for in; without it the folder
// of the module holding this code (next to libVXPadLib.so).
inline constexpr const char* kPdfLibraryDirVariable = "VXPAD_PDF_DIR";

class PdfLibrary {
 public:
  // The first component that loads, has every entry point and makes an
  // instance; none when neither does. `loadedFrom` receives its path.
  static std::unique_ptr<PdfLibrary> Load(std::string* loadedFrom = nullptr);
  ~PdfLibrary();
  PdfLibrary(const PdfLibrary&) = delete;
  PdfLibrary& operator=(const PdfLibrary&) = delete;

  // The folder searched (empty: the dynamic linker's search path).
  static std::string SearchDirectory();

  int LastErrorCode() const { return api_.lastErrorCode(instance_); }
  int LoadFromFile(const std::string& path, const std::string& password) const {
    return api_.loadFromFile(instance_, path.c_str(), password.c_str());
  }
  // Passes the bytes through a component buffer, released again.
  int LoadFromBytes(const uint8_t* data, size_t size, const std::string& password) const;
  int SelectedDocument() const { return api_.selectedDocument(instance_); }
  int RemoveDocument(int document) const { return api_.removeDocument(instance_, document); }
  int PageCount() const { return api_.pageCount(instance_); }
  int SelectPage(int page) const { return api_.selectPage(instance_, page); }
  int SetMeasurementUnits(int units) const { return api_.setMeasurementUnits(instance_, units); }
  int PageRotation() const { return api_.pageRotation(instance_); }
  int HasPageBox(int box) const { return api_.hasPageBox(instance_, box); }
  double GetPageBox(int box, int dimension) const { return api_.getPageBox(instance_, box, dimension); }
  double PageWidth() const { return api_.pageWidth(instance_); }
  double PageHeight() const { return api_.pageHeight(instance_); }
  int SetGDIPlusOptions(int option, int value) const { return api_.setGdiPlusOptions(instance_, option, value); }
  // The page as a bitmap file image; 1 on success.
  int RenderPageToString(double dpi, int page, int options, std::vector<uint8_t>* bitmapFile) const;

 private:
  struct Api {
    decltype(&DPLCreateLibrary) createLibrary;
    decltype(&DPLReleaseLibrary) releaseLibrary;
    decltype(&DPLLastErrorCode) lastErrorCode;
    decltype(&DPLLoadFromFile) loadFromFile;
    decltype(&DPLCreateBuffer) createBuffer;
    decltype(&DPLAddToBuffer) addToBuffer;
    decltype(&DPLReleaseBuffer) releaseBuffer;
    decltype(&DPLLoadFromString) loadFromString;
    decltype(&DPLSelectedDocument) selectedDocument;
    decltype(&DPLRemoveDocument) removeDocument;
    decltype(&DPLPageCount) pageCount;
    decltype(&DPLSelectPage) selectPage;
    decltype(&DPLSetMeasurementUnits) setMeasurementUnits;
    decltype(&DPLPageRotation) pageRotation;
    decltype(&DPLHasPageBox) hasPageBox;
    decltype(&DPLGetPageBox) getPageBox;
    decltype(&DPLPageWidth) pageWidth;
    decltype(&DPLPageHeight) pageHeight;
    decltype(&DPLSetGDIPlusOptions) setGdiPlusOptions;
    decltype(&DPLRenderPageToString) renderPageToString;
    decltype(&DPLReleaseString) releaseString;
  };
  // Resolves every entry point; false when one is missing.
  static bool Resolve(const SharedLibrary& lib, Api* api);

  PdfLibrary(std::unique_ptr<SharedLibrary> lib, const Api& api, int instance)
      : lib_(std::move(lib)), api_(api), instance_(instance) {}
  std::unique_ptr<SharedLibrary> lib_;
  Api api_;
  int instance_;
};

}  // namespace vx::platform
