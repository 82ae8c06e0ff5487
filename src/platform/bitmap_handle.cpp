/*
 * Keeps a process-wide registry of live handle addresses behind one mutex. NewBitmapHandle
 * allocates a handle and registers it, and DeleteBitmapHandle unregisters a handle before freeing
 * it. DibOfHandle answers only for registered pointers, so a freed or unknown pointer is refused
 * instead of read.
 */
#include "platform/bitmap_handle.h"

#include <mutex>
#include <new>
#include <unordered_set>

struct VXBitmapHandle {
  vx::platform::Dib dib;
};

namespace vx::platform {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_set<const VXBitmapHandle*> live;
};

Registry& Handles() {
  // Function-local static, so the registry is built on first use.
  static Registry registry;
  return registry;
}

}  // namespace

VXBitmapHandle* NewBitmapHandle(Dib dib) noexcept {
  try {
    auto handle = std::make_unique<VXBitmapHandle>(VXBitmapHandle{std::move(dib)});
    Registry& r = Handles();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.insert(handle.get());
    return handle.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool DeleteBitmapHandle(VXBitmapHandle* handle) noexcept {
  if (handle == nullptr) return false;
  {
    Registry& r = Handles();
    std::lock_guard<std::mutex> guard(r.lock);
    // Erasing under the lock before freeing means a second delete of the same pointer finds
    // nothing and returns false.
    if (r.live.erase(handle) == 0) return false;
  }
  std::unique_ptr<VXBitmapHandle> owned(handle);
  return true;
}

const Dib* DibOfHandle(const VXBitmapHandle* handle) noexcept {
  if (handle == nullptr) return nullptr;
  Registry& r = Handles();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.live.count(handle) ? &handle->dib : nullptr;
}

}  // namespace vx::platform
