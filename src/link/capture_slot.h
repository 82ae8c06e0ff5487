#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/hash.h"
#include "platform/private_heap.h"

namespace vx::link {

// One captured pen sample as it is stored in a capture slot (12 bytes).
struct StoredPoint {
  uint16_t x;
  uint16_t y;
  uint16_t pressure;
  uint8_t extra[2];
  uint32_t time;  // ms since the start of the sample counter
};
static_assert(sizeof(StoredPoint) == 12);

// Points are kept in blocks so that long signatures need few allocations.
struct PointBlock {
  static constexpr uint32_t kPoints = 15000;
  platform::HeapPtr<PointBlock> next;
  StoredPoint points[kPoints];
};

// Raw pen data (the capture header, then per message the point count and the
// point bytes) in 128 KiB nodes.
struct RawNode {
  static constexpr uint32_t kBytes = 0x20000;
  platform::HeapPtr<RawNode> next;
  uint8_t data[kBytes];
  uint32_t fill;
};

// One of the pad's capture slots. Guarded by the pad's capture lock.
struct CaptureSlot {
  int32_t active = 0;
  int32_t window[4] = {0, 0, 0, 0};   // left, top, right, bottom (right/bottom exclusive)
  uint8_t descriptor[20] = {};        // written by the signing-session commands
  std::unique_ptr<platform::Hash> hash;
  int32_t hasherror = 0;

  platform::HeapPtr<PointBlock> points;  // head of the point chain
  PointBlock* pointtail = nullptr;
  uint32_t pointcount = 0;
  uint32_t readcount = 0;                // points the reader has taken (<= pointcount)

  platform::HeapPtr<RawNode> raw;        // head of the raw-data chain
  RawNode* rawtail = nullptr;

  // Frees both chains and clears the counts.
  void ClearData();
  // Appends one point; false when a block cannot be allocated.
  bool AppendPoint(const StoredPoint& p);
  // Appends raw bytes, spilling into new nodes; false when one cannot be allocated.
  bool AppendRaw(const void* data, size_t size);
  // Point `index` (< pointcount).
  const StoredPoint& PointAt(uint32_t index) const;
  // Total raw bytes and a copy of them (for the signing-session readers).
  size_t RawSize() const;
  size_t CopyRaw(uint8_t* out, size_t max) const;
};

inline constexpr int kCaptureSlots = 10;

}  // namespace vx::link
