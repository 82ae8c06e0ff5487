/*
 * Removes every hotspot through APIAdvancedButton, then drops the four hotspot notifications
 * already posted to the caller's window, and returns the removal's status.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "core/open_params.h"
#include "link/pad_desk.h"

namespace vx::commands {

int APIClearAllButtons(int padIndex) {
  constexpr std::string_view kName = "APIClearAllButtons";
  PadLogBegins(kName);
  const int status = APIAdvancedButton(padIndex, kButtonRemoveAll, 0, nullptr, nullptr);
  // Presses reported before the buttons went away are no longer meaningful.
  PadDesk* pad = nullptr;
  // The purge runs whatever status the removal returned. FindPad needs only a descriptor, and with
  // no window or no remover there is nothing to drop.
  if (FindPad(padIndex, &pad) == kStatusOk && pad->open.window) {
    if (vx::core::RemovePostedFn remove = vx::core::WindowRemover()) {
      const vx::link::OpenParams& o = pad->open;
      for (uint32_t message : {o.msghotspotpressed, o.msghotspotleft, o.msghotspotreentered, o.msghotspotreleased}) {
        remove(o.window, message);
      }
    }
  }
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
