/*
 * Turns "IP=host:port" entries into pad descriptors. Each host is resolved, its address text
 * becomes the port name and the decimal port the ipport, and CheckPad decides whether the
 * candidate is kept.
 */
#include <string>

#include "core/check_pad.h"
#include "core/enumerate.h"
#include "core/enumerate_list.h"
#include "link/api_log.h"
#include "platform/host_address.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

// The decimal port after the ":" as the C runtime's atoi reads it.
uint16_t PortValue(std::u16string_view text) {
  // The scan stops at the first non-digit, so "8000/x" gives 8000 and an empty text gives 0.
  uint32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    if (value > 0xFFFF) break;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

int EnumeratePadClassIP(const char16_t* const* iplist, int refresh) {
  SetLastEnumError(0);
  // Only the first entry is checked for "IP="; a list without it is not treated as an IP list and
  // yields 0.
  if (ListLength(iplist) == 0 || WideView(iplist[0]).find(u"IP=") == std::u16string_view::npos) return 0;

  int result = 0;
  for (size_t i = 0; iplist[i]; ++i) {
    const std::u16string_view entry = WideView(iplist[i]);
    // The first three characters are dropped unchecked, taken to be the "IP=" prefix.
    const std::u16string_view text = entry.size() > 3 ? entry.substr(3) : std::u16string_view();
    const size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos) {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassIP() returns -3 because there is no ':' in", entry);
      return -3;
    }
    const std::u16string_view host = text.substr(0, colon);
    const std::optional<std::string> address = platform::ResolveHostAddress(platform::ToUtf8(host));
    PadDeskPtr pad;
    if (address) {
      pad = CreatePadDesk();
      if (!pad) {
        link::ApiLog("TolvarinAPIMain: EnumeratePadClassIP() returns", -18);
        return -18;
      }
    }
    const std::u16string addresstext = address ? platform::ToUtf16(*address) : std::u16string();
    if (!address || addresstext.size() >= std::size(pad->transport.portname)) {
      // An unknown host, or an address text too long for the port name.
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassIP() could not resolve", host);
      // An unresolved entry sets the result to -3, but the remaining entries are still tried.
      result = -3;
      continue;
    }
    SetWideField(pad->transport.portname, std::size(pad->transport.portname), addresstext);
    pad->transport.ipport = PortValue(text.substr(colon + 1));
    // contype -2 is the value the link reads as an IP pad.
    pad->info.contype = -2;
    if (CheckPad(pad.get()) == 0) {
      KeepCandidate(std::move(pad), refresh);
    } else {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassIP() found no pad at", entry);
    }
  }
  return result;
}

}  // namespace vx::core
