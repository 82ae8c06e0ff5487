// Display memories and image stores.
#include "pad.h"

namespace vxsim {

namespace {

void HandleImageEnd(Pad& pad, PadState&, const Bytes&) { pad.Ack(); }

}  // namespace

void RegisterDisplayHandlers(HandlerTable& t) { t[0x85] = &HandleImageEnd; }

}  // namespace vxsim
