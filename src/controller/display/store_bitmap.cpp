/*
 * Keeps a store mirror's cached hash in step with its picture. Each changing call (adding a
 * bitmap, clearing, removing a layer, a layer being added) drops the hash. All but AddBitmap set
 * touched_ themselves, and AddBitmap relies on LayerAdded for that. Hash recomputes from the
 * composed picture only when no hash is cached for the requested rotation.
 */
#include "controller/display/store_bitmap.h"

#include <new>

#include "controller/display/store_hash.h"
#include "controller/status.h"

namespace vx::controller {

CStoreBitmap::~CStoreBitmap() = default;

int CStoreBitmap::AddBitmap(int x, int y, const BITMAP* image) {
  DropHash();
  return CMemoryBitmap::AddBitmap(x, y, image);
}

void CStoreBitmap::Clear(const Rect* base) {
  DropHash();
  touched_ = true;
  CMemoryBitmap::Clear(base);
}

int CStoreBitmap::RemoveLayer(int n) {
  DropHash();
  touched_ = true;
  return CMemoryBitmap::RemoveLayer(n);
}

void CStoreBitmap::LayerAdded(const Rect&) {
  DropHash();
  touched_ = true;
}

int CStoreBitmap::Hash(int rotation, StoreHash* out) {
  if (hash_ && hashRotation_ == rotation) {
    *out = *hash_;
    return 0;
  }
  const sigdata::VXBitmap* picture = Composed();
  if (picture == nullptr) return kCtlOutOfMemory;
  StoreHash h{};
  int status = 0;
  // For 180 the composed picture is turned first, and bad_alloc from that copy becomes
  // kCtlOutOfMemory.
  if (rotation == 180) {
    try {
      BITMAP view = composedDesc_;
      const sigdata::VXBitmap turned = sigdata::VXBitmap::Adopt(Rotated180(view));
      status = PadPictureHash(turned, &h);
    } catch (const std::bad_alloc&) {
      status = kCtlOutOfMemory;
    }
  } else {
    status = PadPictureHash(*picture, &h);
  }
  if (status != 0) return status;
  // The hash is cached only on success, together with the rotation it was made for.
  hash_ = h;
  hashRotation_ = rotation;
  *out = h;
  return 0;
}

}  // namespace vx::controller
