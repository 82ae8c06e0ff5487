#pragma once
// One instance of the PDF component: its document, selected page, units,
// load buffers and last error, on poppler's C++ interface.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <poppler-document.h>
#include <poppler-page.h>

namespace vxpdf {

// Error codes of the component's interface (platform/pdf/dpl_api.h).
inline constexpr int kErrNoDocument = 100;
inline constexpr int kErrBadPage = 102;
inline constexpr int kErrBadArgument = 103;
inline constexpr int kErrNoMemory = 104;
inline constexpr int kErrCannotOpen = 401;
inline constexpr int kErrPassword = 404;
inline constexpr int kErrNotPdf = 411;

class Instance {
 public:
  int LastError() const { return lastError_; }

  int LoadFile(const std::string& path, const std::string& password);
  int CreateBuffer();
  int AddToBuffer(int buffer, const unsigned char* data, int size);
  int ReleaseBuffer(int buffer);
  int LoadBuffer(int buffer, const std::string& password);

  int SelectedDocument() const { return document_ ? documentId_ : 0; }
  int RemoveDocument(int id);
  int PageCount() const { return document_ ? document_->pages() : 0; }
  int SelectPage(int page);
  int SetUnits(int units);
  int Rotation();
  int HasBox(int box);
  double Box(int box, int dimension);
  double Width() { return Box(1, 2); }
  double Height() { return Box(1, 3); }
  int SetOption(int option, int value);
  int Render(double dpi, int page, std::vector<unsigned char>* bitmapFile);

 private:
  int Fail(int code) {
    lastError_ = code;
    return 0;
  }
  int Succeed() {
    lastError_ = 0;
    return 1;
  }
  // Takes over a document poppler made (null: unreadable).
  int Adopt(poppler::document* document, int unreadableCode);
  // The selected page, or null (error set).
  poppler::page* Selected();

  std::unique_ptr<poppler::document> document_;
  int documentId_ = 0;
  int nextDocumentId_ = 1;
  std::unique_ptr<poppler::page> page_;
  int pageNumber_ = 0;
  int units_ = 0;
  bool antialias_ = true;
  std::map<int, std::vector<char>> buffers_;
  int nextBuffer_ = 1;
  int lastError_ = 0;
};

}  // namespace vxpdf
