#pragma once
// CStoreBitmap: the mirror of one image store. It caches the store's hash
// (the digest the pad reports for the same picture) until a layer is added.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "controller/display/memory_bitmap.h"

namespace vx::controller {

using StoreHash = std::array<uint8_t, 16>;

class CStoreBitmap : public CMemoryBitmap {
 public:
  ~CStoreBitmap() override;

  int AddBitmap(int x, int y, const BITMAP* image) override;
  void Clear(const Rect* base = nullptr) override;
  int RemoveLayer(int n) override;

  // The hash of the picture as drawn at `rotation` (0 or 180), computed on
  // first request. kCtlOutOfMemory when the picture cannot be made.
  int Hash(int rotation, StoreHash* out);
  // What the pad was last known to hold (set after an upload, copy or clear).
  const std::optional<StoreHash>& PadHash() const { return padHash_; }
  void SetPadHash(const StoreHash& h) { padHash_ = h; }

  // False while nothing was drawn into or cleared in this mirror since the
  // pad was opened: the pad's store then holds what an earlier session or
  // another application put there, which the mirror does not know.
  bool Touched() const { return touched_; }

  // Store mode: 0 free, 1 in use here, 2 reserved for this application,
  // 3 owned by another application.
  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }

 protected:
  void LayerAdded(const Rect& bounds) override;

 private:
  void DropHash() { hash_.reset(); }

  std::optional<StoreHash> hash_;
  int hashRotation_ = 0;
  std::optional<StoreHash> padHash_;
  int mode_ = 0;
  bool touched_ = false;
};

}  // namespace vx::controller
