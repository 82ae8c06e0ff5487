#pragma once
// The hash a pad reports for a store that holds its model's empty picture:
// a firmware constant, one per model family and store size (full-size and
// display-size stores differ on the colour models with both kinds). The
// values were read from freshly cleared stores; docs/pad-protocol.md lists
// them.
#include "controller/display/store_bitmap.h"
#include "link/pad_desk.h"

namespace vx::controller {

// The empty-picture hash of a full-size (`fullSize`) or display-size store
// on the pad `info` describes, or null for a model outside the table.
const StoreHash* EmptyImageHash(const PadInfo& info, bool fullSize);

}  // namespace vx::controller
