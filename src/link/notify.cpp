#include "link/notify.h"

#include "link/pad_desk.h"

namespace vx::link {

void Notify(PadDesk* pad, platform::Event* event, uint32_t message, intptr_t lparam) {
  if (event) event->Set();
  const OpenParams& p = pad->open;
  if (p.window && p.post) p.post(p.window, message, pad->info.index, lparam);
}

void ReportDisconnect(PadDesk* pad) {
  SetDetached(pad, true);
  if (pad->open.suppressdisconnect.load()) return;
  Notify(pad, pad->open.disconnectevent, pad->open.msgdisconnect, 0);
}

}  // namespace vx::link
