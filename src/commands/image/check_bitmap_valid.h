#pragma once
#include "commands/image/bitmap_desc.h"

namespace vx::commands {

// Checks that an image can be sent to a pad whose display has the given
// colour depth (1 on monochrome pads). Returns 0, -1 (no image) or -3.
int CheckBitmapValid(int padColourDepth, const BITMAP* pbmp);

}  // namespace vx::commands
