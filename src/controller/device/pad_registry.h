#pragma once
// What all controllers of the process share about pads: the pad list as the
// last search delivered it (pointers to the command layer's public records),
// how many pads are open in the process, and which controllers have one
// open. Only controllers use it, each under its own library lock; the mutex
// here keeps the shared values whole between them.
#include <mutex>
#include <vector>

#include "link/pad_desk.h"

namespace vx::controller {

class CVXPad;

class PadRegistry {
 public:
  static PadRegistry& Instance();

  // Replaces the pad list; the controller list is resized (and emptied) when
  // the count changes.
  void SetPads(std::vector<PadInfo*> pads);
  int PadCount() const;
  // The record of the listed pad with that pad index, or null.
  PadInfo* Record(int padIndex) const;

  int OpenPads() const;
  // Counts an opened pad and records its controller.
  void AddOpen(CVXPad* owner);
  // Counts a closed (or lost) pad and forgets its controller.
  void RemoveOpen(CVXPad* owner);

 private:
  mutable std::mutex mutex_;
  std::vector<PadInfo*> pads_;
  int openPads_ = 0;
  std::vector<CVXPad*> owners_;  // by open order; sized to the pad count
};

}  // namespace vx::controller
