// The C entry points of the PDF component: each finds its instance and runs
// it under one lock (the component may be used from several threads), and no
// exception leaves.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include <poppler-global.h>

#include "pdf_instance.h"
#include "platform/pdf/dpl_api.h"

namespace {

// The instances live in a map keyed by ids counted up from 1, so 0 can mean failure; the single
// mutex serialises every call on every instance.
struct Registry {
  std::mutex lock;
  std::map<int, std::unique_ptr<vxpdf::Instance>> instances;
  int next = 1;
};

// poppler writes its complaints about damaged files to stderr, which is the
// host application's: the component keeps quiet and reports error codes.
void Quiet(const std::string&, void*) {}

// The function-local static is built once, even under concurrent first calls, so the quiet debug
// handler is installed before any instance exists.
Registry& Instances() {
  static Registry registry = [] {
    poppler::set_debug_error_function(Quiet, nullptr);
    return Registry{};
  }();
  return registry;
}

// Runs op on the instance; `failure` when there is none or op throws.
template <typename R, typename Op>
R With(int instance, R failure, Op&& op) noexcept {
  // The lock is held for the whole operation, so two threads never run the same instance, or two
  // different instances, at once.
  Registry& r = Instances();
  std::lock_guard guard(r.lock);
  auto it = r.instances.find(instance);
  // An unknown instance id returns the caller's failure value without touching any error state.
  if (it == r.instances.end()) return failure;
  try {
    return op(*it->second);
  } catch (const std::bad_alloc&) {
    return failure;
  } catch (...) {
    return failure;
  }
}

// A null C string becomes an empty string, so a missing password is passed to poppler as an empty
// one.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

extern "C" {

int DPLCreateLibrary(void) {
  Registry& r = Instances();
  std::lock_guard guard(r.lock);
  try {
    // The instance is stored before next is advanced, so a failed allocation leaves the counter
    // unchanged and returns 0.
    r.instances.emplace(r.next, std::make_unique<vxpdf::Instance>());
  } catch (...) {
    return 0;
  }
  return r.next++;
}

int DPLReleaseLibrary(int instance) {
  Registry& r = Instances();
  std::lock_guard guard(r.lock);
  // Erasing destroys the instance together with its document and any buffers it still holds.
  return r.instances.erase(instance) == 1 ? 1 : 0;
}

int DPLLastErrorCode(int instance) {
  // An unknown instance reports kErrBadArgument rather than 0, since 0 would read as "no error".
  return With(instance, vxpdf::kErrBadArgument, [](vxpdf::Instance& i) { return i.LastError(); });
}

int DPLLoadFromFile(int instance, const char* path, const char* password) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.LoadFile(Text(path), Text(password)); });
}

int DPLCreateBuffer(int instance) {
  return With(instance, 0, [](vxpdf::Instance& i) { return i.CreateBuffer(); });
}

int DPLAddToBuffer(int instance, int buffer, const unsigned char* data, int size) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.AddToBuffer(buffer, data, size); });
}

int DPLReleaseBuffer(int instance, int buffer) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.ReleaseBuffer(buffer); });
}

int DPLLoadFromString(int instance, int buffer, const char* password) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.LoadBuffer(buffer, Text(password)); });
}

int DPLSelectedDocument(int instance) {
  return With(instance, 0, [](vxpdf::Instance& i) { return i.SelectedDocument(); });
}

int DPLRemoveDocument(int instance, int document) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.RemoveDocument(document); });
}

int DPLPageCount(int instance) {
  return With(instance, 0, [](vxpdf::Instance& i) { return i.PageCount(); });
}

int DPLSelectPage(int instance, int page) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.SelectPage(page); });
}

int DPLSetMeasurementUnits(int instance, int units) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.SetUnits(units); });
}

int DPLPageRotation(int instance) {
  return With(instance, 0, [](vxpdf::Instance& i) { return i.Rotation(); });
}

int DPLHasPageBox(int instance, int box) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.HasBox(box); });
}

double DPLGetPageBox(int instance, int box, int dimension) {
  return With(instance, -1.0, [&](vxpdf::Instance& i) { return i.Box(box, dimension); });
}

double DPLPageWidth(int instance) {
  return With(instance, -1.0, [](vxpdf::Instance& i) { return i.Width(); });
}

double DPLPageHeight(int instance) {
  return With(instance, -1.0, [](vxpdf::Instance& i) { return i.Height(); });
}

int DPLSetGDIPlusOptions(int instance, int option, int value) {
  return With(instance, 0, [&](vxpdf::Instance& i) { return i.SetOption(option, value); });
}

int DPLRenderPageToString(int instance, double dpi, int page, int options, unsigned char** data, int* size) {
  // The output pointers are checked and cleared before the instance lookup, so every failure,
  // including an unknown instance, leaves *data null and *size 0.
  if (!data || !size || options != 0) return 0;
  *data = nullptr;
  *size = 0;
  return With(instance, 0, [&](vxpdf::Instance& i) {
    std::vector<unsigned char> file;
    // Render's own error code stays readable through DPLLastErrorCode.
    if (i.Render(dpi, page, &file) != 1) return 0;
    if (file.size() > static_cast<size_t>(INT_MAX)) return 0;
    // The copy is made with malloc because DPLReleaseString frees it with free, and the vector's
    // memory cannot outlive this call.
    auto* copy = static_cast<unsigned char*>(std::malloc(file.size()));
    if (!copy) return 0;
    std::memcpy(copy, file.data(), file.size());
    *data = copy;
    *size = static_cast<int>(file.size());
    return 1;
  });
}

int DPLReleaseString(int instance, unsigned char* data) {
  (void)instance;
  // The instance is not consulted; any pointer from DPLRenderPageToString can be released this
  // way, and null is a no-op.
  std::free(data);
  return 1;
}

}  // extern "C"
