// Pad-side hotspots, pen scrolling and the keypad: command 0xAD and its
// sub-functions.
#include "pad.h"

namespace vxsim {

namespace {

void HandleAdvancedButton(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 2) return pad.Ack(result::kError);
  pad.Ack();
}

}  // namespace

void RegisterButtonHandlers(HandlerTable& t) { t[0xAD] = &HandleAdvancedButton; }

}  // namespace vxsim
