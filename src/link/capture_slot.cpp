/*
 * Implements CaptureSlot's two append-only chains: points in fixed-size PointBlock arrays and raw
 * bytes in RawNode buffers. Each chain has an owning head and a tail pointer, so appends never
 * walk the chain. A point's block and position follow from pointcount alone, while each raw node
 * records its own fill.
 */
#include "link/capture_slot.h"

#include <algorithm>
#include <cstring>

namespace vx::link {

void CaptureSlot::ClearData() {
  // Unlink iteratively so that a long chain is not destroyed recursively.
  while (points) points = std::move(points->next);
  while (raw) raw = std::move(raw->next);
  pointtail = nullptr;
  rawtail = nullptr;
  pointcount = 0;
  readcount = 0;
}

bool CaptureSlot::AppendPoint(const StoredPoint& p) {
  // With kPoints 15000, count 15000 gives 0 (start a new block) and count 15001 gives 1.
  const uint32_t in_block = pointcount % PointBlock::kPoints;
  if (in_block == 0) {
    auto block = platform::HeapNew<PointBlock>();
    if (!block) return false;
    PointBlock* b = block.get();
    if (pointtail) pointtail->next = std::move(block);
    else points = std::move(block);
    pointtail = b;
  }
  // A block was made when the count last reached a multiple of kPoints, so pointtail is set here.
  pointtail->points[in_block] = p;
  pointcount++;
  return true;
}

bool CaptureSlot::AppendRaw(const void* data, size_t size) {
  const auto* src = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // A new node is needed when there is none yet or the last one is full.
    if (!rawtail || rawtail->fill == RawNode::kBytes) {
      auto node = platform::HeapNew<RawNode>();
      if (!node) return false;
      RawNode* n = node.get();
      if (rawtail) rawtail->next = std::move(node);
      else raw = std::move(node);
      rawtail = n;
    }
    // With fill 0x1FF00 and 0x300 bytes to add, 0x100 go here and the loop puts the other 0x200
    // into a new node.
    const size_t take = std::min<size_t>(size, RawNode::kBytes - rawtail->fill);
    std::memcpy(rawtail->data + rawtail->fill, src, take);
    rawtail->fill += static_cast<uint32_t>(take);
    src += take;
    size -= take;
  }
  return true;
}

const StoredPoint& CaptureSlot::PointAt(uint32_t index) const {
  const PointBlock* b = points.get();
  // Walks index / kPoints links: index 31000 takes two hops to the third block, at position 1000.
  for (uint32_t i = index / PointBlock::kPoints; i > 0; --i) b = b->next.get();
  return b->points[index % PointBlock::kPoints];
}

size_t CaptureSlot::RawSize() const {
  size_t total = 0;
  for (const RawNode* n = raw.get(); n; n = n->next.get()) total += n->fill;
  return total;
}

size_t CaptureSlot::CopyRaw(uint8_t* out, size_t max) const {
  size_t done = 0;
  // Stops at `max`, so the result is below RawSize when the buffer is smaller.
  for (const RawNode* n = raw.get(); n && done < max; n = n->next.get()) {
    const size_t take = std::min<size_t>(n->fill, max - done);
    std::memcpy(out + done, n->data, take);
    done += take;
  }
  return done;
}

}  // namespace vx::link
