#pragma once
#include <memory>

#include "link/pad_desk.h"
#include "platform/thread.h"

namespace vx::core {

// Destroys a descriptor the way DestroyPadDesk does (link closed first).
struct PadDeskDeleter {
  void operator()(PadDesk* pad) const;
};
// A descriptor not (or no longer) in the pad list.
using PadDeskPtr = std::unique_ptr<PadDesk, PadDeskDeleter>;

// The global lock: guards the pad list, enumeration and opening.
platform::CriticalSection& GlobalLock();

// A new descriptor in the private heap with its defaults and a new sequential
// UUID; empty when memory is short.
PadDeskPtr CreatePadDesk();

// Closes the pad's link and frees the descriptor.
void DestroyPadDesk(PadDeskPtr pad);

// Puts the descriptor at the head of the list with the smallest index no
// other descriptor has; the list owns it from now on.
PadDesk* AddPadList(PadDeskPtr pad);

// Destroys every descriptor in the list.
void DestroyPadList();

// Puts `pad` in the place of the listed descriptor with the same padid: it
// takes over that descriptor's position and index, and the old one is
// destroyed. Its address changes, so holders of the old pointer must look the
// pad up again by index. Without a match `pad` is destroyed and the list
// stays as it was. Returns the listed descriptor, or null without a match.
PadDesk* ReplacePadDesk(PadDeskPtr pad);

// The descriptor with that index, or null.
PadDesk* GetPadDesk(int index);

// The first descriptor (newest first), for walking the list with ->next.
PadDesk* PadListHead();

// The last error met while checking a USB pad during enumeration; the
// enumeration resets and sets it.
int LastEnumError();
void SetLastEnumError(int status);

// Without `pads`: the number of pads in *count, and 0 — or the last
// enumeration error when there are no pads and one was met. With `pads`: up
// to *count pointers to the public records, newest first; *count is lowered
// to the number of pads if it was larger. -1 when count is null.
int APIGetPadList(PadInfo** pads, int* count);

}  // namespace vx::core
