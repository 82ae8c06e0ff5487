#pragma once
// The HBITMAP stand-in: an opaque handle that owns one Dib. Handles are
// registered while alive so that a stale or foreign pointer is recognised
// (as GDI refuses an invalid handle) instead of being dereferenced.
#include <memory>

#include "platform/dib.h"

struct VXBitmapHandle;  // the public header's HBITMAP points to this

namespace vx::platform {

// Takes the bitmap; returns null when memory runs out.
VXBitmapHandle* NewBitmapHandle(Dib dib) noexcept;
// Releases a handle made by NewBitmapHandle; unknown pointers are ignored.
// Returns whether the handle was alive.
bool DeleteBitmapHandle(VXBitmapHandle* handle) noexcept;
// The bitmap behind a live handle, null for null or unknown handles
// (GetObject failing). The handle must not be deleted while it is in use.
const Dib* DibOfHandle(const VXBitmapHandle* handle) noexcept;

struct BitmapHandleDeleter {
  void operator()(VXBitmapHandle* h) const noexcept { DeleteBitmapHandle(h); }
};
using UniqueBitmapHandle = std::unique_ptr<VXBitmapHandle, BitmapHandleDeleter>;

}  // namespace vx::platform
