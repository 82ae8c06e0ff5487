#pragma once
// Retained results of the two-call getters. The first call (NULL buffer)
// computes the result into the getter's slot and reports its size; the second
// call copies it out and empties the slot. So the caller receives exactly the
// data whose size it was told, even if the pad changed in between.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::controller {

// One getter's retained block: empty, or a heap block with its size in bytes.
class TempSlot {
 public:
  bool Empty() const { return !data_; }
  int Size() const { return size_; }
  const uint8_t* Data() const { return data_.get(); }

  // Replaces the content with a copy of `size` bytes.
  void Fill(const void* bytes, int size);
  void Clear();

 private:
  std::unique_ptr<uint8_t[]> data_;
  int size_ = 0;
};

class TempData {
 public:
  // The getters that retain their results, in slot order.
  static const std::vector<std::string>& DefaultNames();

  explicit TempData(std::vector<std::string> names = DefaultNames());
  virtual ~TempData() = default;
  TempData(const TempData&) = delete;
  TempData& operator=(const TempData&) = delete;

  // The slot of `name`; null when the name is unknown or the list holds two
  // equal neighbours (a list built wrongly must not hand one slot to two
  // getters).
  TempSlot* Find(std::string_view name);

 private:
  std::vector<std::string> names_;
  std::vector<TempSlot> slots_;
  bool namesValid_ = true;
};

}  // namespace vx::controller
