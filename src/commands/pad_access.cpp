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
  // A pad that went away (or had to be reset) answers -22 until it is opened
  // again, whether or not its link was closed meanwhile.
  if (vx::link::IsLinkLost(*pad) && vx::link::IsOpen(*pad)) return kStatusPadGone;
  if (!vx::link::IsOpen(*pad)) return vx::link::IsDetached(*pad) ? kStatusPadGone : kStatusNotOpen;
  return kStatusOk;
}

}  // namespace vx::commands
