#include <string>

#include "core/enumerate.h"
#include "core/open_pad.h"
#include "core/pad_list.h"
#include "link/api_log.h"
#include "link/pad_model.h"

namespace vx::core {

namespace {

std::u16string Numbered(const char16_t* prefix, int32_t n) {
  std::u16string text(prefix);
  for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
  return text;
}

// Looks the pad's class up again; a pad the other process has let go of is
// then found by its own check and replaces the shared descriptor.
void RefreshSharedPad(const PadDesk* pad) {
  const int32_t contype = pad->info.contype;
  if (link::IsUsbPad(pad)) {
    // USB pads are looked up again by the USB enumeration, which this
    // build does not have yet; such a pad stays shared.
    return;
  }
  if (contype == -2) {
    const std::u16string entry = u"IP=" + std::u16string(pad->info.ipaddress, std::char_traits<char16_t>::length(
                                                                                   pad->info.ipaddress));
    const char16_t* list[] = {entry.c_str(), nullptr};
    EnumeratePadClassIP(list, 1);
    return;
  }
  const std::u16string com = Numbered(u"COM", contype);
  if (contype == 1 || contype == 2) {
    const std::u16string vc = Numbered(u"VXCPAD", contype);
    const char16_t* list[] = {vc.c_str(), com.c_str(), nullptr};
    EnumeratePadClassCOM(list, 0, 1);
  } else {
    const char16_t* list[] = {com.c_str(), nullptr};
    EnumeratePadClassCOM(list, 0, 1);
  }
}

}  // namespace

int PrecheckOpenPad(PadDesk** padp) {
  PadDesk* pad = *padp;
  if (!pad) return -8;
  if (link::IsOpen(pad)) return -6;
  if (link::IsDetached(pad)) return -22;
  if (pad->sharing.sharedpadflag != 0) {
    const uint32_t index = pad->info.index;
    RefreshSharedPad(pad);
    // The refresh may have put a new descriptor in the old one's place.
    pad = GetPadDesk(static_cast<int>(index));
    *padp = pad;
    if (!pad) return -8;
    if (pad->sharing.sharedpadflag != 0) {
      link::ApiLogText("TolvarinAPIMain: PrecheckOpenPad() returns -4 because the pad is shared by another process");
      return -4;
    }
  }
  return 0;
}

}  // namespace vx::core
