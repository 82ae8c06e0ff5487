#include "commands/pad_access.h"

#include "commands/command_status.h"
#include "core/pad_list.h"
#include "link/pad_desk.h"

namespace vx::commands {

int FindPad(int padIndex, PadDesk** pad) {
  *pad = vx::core::GetPadDesk(padIndex);
  return *pad != nullptr ? kStatusOk : kStatusNoSuchPad;
}

int FindOpenPad(int padIndex, PadDesk** pad) {
  const int status = FindPad(padIndex, pad);
  if (status != 0) return status;
  return vx::link::IsOpen(*pad) ? kStatusOk : kStatusNotOpen;
}

}  // namespace vx::commands
