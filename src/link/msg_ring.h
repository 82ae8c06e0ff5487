#pragma once
#include <atomic>
#include <cstdint>

#include "link/dazize_msg.h"

namespace vx::link {

// A single-producer / single-consumer ring of pad messages without a lock.
// The producer writes the entry, then publishes it by advancing `in` with
// release order; the consumer sees it through an acquire load of `in`, and
// frees the slot by advancing `out` with release order. in == out is empty;
// the ring is full at in + 1 == out, so it holds at most kEntries - 1.
class MsgRing {
 public:
  static constexpr uint32_t kEntries = 512;

  void Clear() {
    in_.store(0, std::memory_order_relaxed);
    out_.store(0, std::memory_order_relaxed);
  }

  // Producer side. False when the ring is full.
  bool Push(const DAZIZEMSG& m) {
    const uint32_t in = in_.load(std::memory_order_relaxed);
    const uint32_t next = (in + 1) % kEntries;
    if (next == out_.load(std::memory_order_acquire)) return false;
    entries_[in] = m;
    in_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side: the oldest entry, or null when empty. The entry stays
  // valid until the next Take(), because the producer cannot reach its slot
  // before `out` moves past it again.
  const DAZIZEMSG* Take() {
    const uint32_t out = out_.load(std::memory_order_relaxed);
    if (out == in_.load(std::memory_order_acquire)) return nullptr;
    const DAZIZEMSG* m = &entries_[out];
    out_.store((out + 1) % kEntries, std::memory_order_release);
    return m;
  }

  // Consumer side: true when nothing is queued (as far as the consumer can see).
  bool Empty() const { return out_.load(std::memory_order_relaxed) == in_.load(std::memory_order_acquire); }

  uint32_t Count() const {
    return (in_.load(std::memory_order_acquire) + kEntries - out_.load(std::memory_order_acquire)) % kEntries;
  }

 private:
  DAZIZEMSG entries_[kEntries];
  std::atomic<uint32_t> in_{0};   // written by the producer only
  std::atomic<uint32_t> out_{0};  // written by the consumer only
};

}  // namespace vx::link
