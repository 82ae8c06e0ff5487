#pragma once
#include "core/api_info.h"

namespace vx::core {

// Starts the command layer, or on later calls adds one to its use count.
// Every call resets the configuration to its defaults and reads VXPad.ini;
// the first also creates the private heap and starts the device-watch thread.
// *info receives the information record of `version` (1: ApiInfoV1,
// 2: ApiInfoV2). -1 null pointer, -2 bad version, -18 no heap, -19 no thread.
int APIInit(const void** info, int version);

// Undoes one APIInit; the last closes every pad, stops the device watch,
// frees the pad list and the heap and closes the log. Always 0.
int APIExit();

// Number of APIInit calls not yet matched by APIExit.
int ApiInitCount();

}  // namespace vx::core
