/*
 * Loads the PDF component at run time, resolves its entry points into a table of function
 * pointers, and wraps one component instance that every call is forwarded to. Load tries each
 * candidate file name in order. A candidate is skipped when it fails to load, lacks an entry point
 * or cannot create an instance. The first that passes takes ownership of the shared library, the
 * table and the instance handle. Byte loading and rendering use buffers owned by the component,
 * and these are released again before the call returns.
 */
#include "platform/pdf/pdf_library.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace vx::platform {

namespace {

// Looks up one exported name and casts it to the pointer type of the target field. It reports
// whether the name was found, so Resolve can stop at the first one that is missing.
template <typename Fn>
bool Entry(const SharedLibrary& lib, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(lib.Symbol(name));
  return *out != nullptr;
}

}  // namespace

std::string PdfLibrary::SearchDirectory() {
  // A set but empty variable falls through to the folder of this module.
  if (const char* dir = std::getenv(kPdfLibraryDirVariable); dir && *dir) return dir;
  Dl_info info{};
  // dladdr on this function's own address gives the shared object that holds this code, not the
  // executable.
  if (::dladdr(reinterpret_cast<void*>(&PdfLibrary::SearchDirectory), &info) == 0 || !info.dli_fname) return {};
  const std::string module = info.dli_fname;
  const size_t slash = module.rfind('/');
  // For example, "/opt/app/lib/libx.so" gives "/opt/app/lib". A file name with no slash gives an
  // empty string, so Load passes bare names to the dynamic linker.
  return slash == std::string::npos ? std::string() : module.substr(0, slash);
}

bool PdfLibrary::Resolve(const SharedLibrary& lib, Api* api) {
  // The && chain short-circuits, so resolution stops at the first missing name and the remaining
  // fields keep the null values from Api{}.
  return Entry(lib, "DPLCreateLibrary", &api->createLibrary) &&
         Entry(lib, "DPLReleaseLibrary", &api->releaseLibrary) &&
         Entry(lib, "DPLLastErrorCode", &api->lastErrorCode) &&
         Entry(lib, "DPLLoadFromFile", &api->loadFromFile) &&
         Entry(lib, "DPLCreateBuffer", &api->createBuffer) &&
         Entry(lib, "DPLAddToBuffer", &api->addToBuffer) &&
         Entry(lib, "DPLReleaseBuffer", &api->releaseBuffer) &&
         Entry(lib, "DPLLoadFromString", &api->loadFromString) &&
         Entry(lib, "DPLSelectedDocument", &api->selectedDocument) &&
         Entry(lib, "DPLRemoveDocument", &api->removeDocument) &&
         Entry(lib, "DPLPageCount", &api->pageCount) && Entry(lib, "DPLSelectPage", &api->selectPage) &&
         Entry(lib, "DPLSetMeasurementUnits", &api->setMeasurementUnits) &&
         Entry(lib, "DPLPageRotation", &api->pageRotation) && Entry(lib, "DPLHasPageBox", &api->hasPageBox) &&
         Entry(lib, "DPLGetPageBox", &api->getPageBox) && Entry(lib, "DPLPageWidth", &api->pageWidth) &&
         Entry(lib, "DPLPageHeight", &api->pageHeight) &&
         Entry(lib, "DPLSetGDIPlusOptions", &api->setGdiPlusOptions) &&
         Entry(lib, "DPLRenderPageToString", &api->renderPageToString) &&
         Entry(lib, "DPLReleaseString", &api->releaseString);
}

std::unique_ptr<PdfLibrary> PdfLibrary::Load(std::string* loadedFrom) {
  const std::string dir = SearchDirectory();
  for (const char* name : kPdfLibraryNames) {
    const std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
    std::unique_ptr<SharedLibrary> lib = SharedLibrary::Load(path);
    if (!lib) continue;
    Api api{};
    // The unique_ptr unloads a rejected library when the loop moves to the next name.
    if (!Resolve(*lib, &api)) continue;
    const int instance = api.createLibrary();
    // A zero or negative handle is treated as a failed instance, and this library is unloaded as
    // well.
    if (instance <= 0) continue;
    if (loadedFrom) *loadedFrom = path;
    return std::unique_ptr<PdfLibrary>(new PdfLibrary(std::move(lib), api, instance));
  }
  return nullptr;
}

// This runs before the lib_ member is destroyed, so the component's code is still loaded when its
// instance is released.
PdfLibrary::~PdfLibrary() { api_.releaseLibrary(instance_); }

int PdfLibrary::LoadFromBytes(const uint8_t* data, size_t size, const std::string& password) const {
  // The component takes an int length, so larger sizes return 0 rather than being truncated.
  if (size > static_cast<size_t>(INT_MAX)) return 0;
  const int buffer = api_.createBuffer(instance_);
  if (buffer <= 0) return 0;
  int ok = api_.addToBuffer(instance_, buffer, data, static_cast<int>(size));
  // The document is loaded only when the append returned 1. ok holds the result of whichever step
  // ran last.
  if (ok == 1) ok = api_.loadFromString(instance_, buffer, password.c_str());
  // The buffer is released on every path once it has been created.
  api_.releaseBuffer(instance_, buffer);
  return ok;
}

int PdfLibrary::RenderPageToString(double dpi, int page, int options, std::vector<uint8_t>* bitmapFile) const {
  unsigned char* data = nullptr;
  int size = 0;
  const int ok = api_.renderPageToString(instance_, dpi, page, options, &data, &size);
  // A success that returns no data, or a non-positive size, is reported as 0. A failure code
  // passes through unchanged. Any data returned is released in both cases.
  if (ok != 1 || !data || size <= 0) {
    if (data) api_.releaseString(instance_, data);
    return ok == 1 ? 0 : ok;
  }
  // assign may throw bad_alloc. The catch releases the component's string before rethrowing, so it
  // does not leak.
  try {
    bitmapFile->assign(data, data + size);
  } catch (...) {
    api_.releaseString(instance_, data);
    throw;
  }
  api_.releaseString(instance_, data);
  return 1;
}

}  // namespace vx::platform
