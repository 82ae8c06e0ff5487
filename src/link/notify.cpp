#include "link/notify.h"

#include "link/pad_desk.h"

namespace vx::link {

void Notify(PadDesk* pad, platform::Event* event, uint32_t message, intptr_t lparam) {
  if (event) event->Set();
  const OpenParams& p = pad->open;
  if (p.window && p.post) p.post(p.window, message, pad->info.index, lparam);
}

void MarkLinkLost(PadDesk* pad) {
  // The flag before the wake-up: a waiter that resets the event after this
  // Set() still finds the flag when it looks again.
  pad->link.linklost.store(1);
  pad->link.resultmsgevent.Set();
}

void ReportDisconnect(PadDesk* pad) {
  MarkLinkLost(pad);
  // A pad seen going away by both the read thread and the device watch is
  // reported once.
  if (!MarkDetached(pad)) return;
  if (pad->open.suppressdisconnect.load()) return;
  Notify(pad, pad->open.disconnectevent, pad->open.msgdisconnect, 0);
}

}  // namespace vx::link
