/*
 * Finds pads on serial ports. When the remote-session virtual channel library is loaded, its
 * channels are tried first, and one accepted channel ends the search. Otherwise each known serial
 * port gets a fresh descriptor, which CheckPad probes at one or two baud rates, if the caller's
 * list names that port (or the list is empty) and no listed descriptor holds it yet. Accepted
 * descriptors go to KeepCandidate, and a failed allocation stops the search with -18.
 */
#include <cstdint>
#include <string>

#include "core/check_pad.h"
#include "core/enumerate.h"
#include "core/enumerate_list.h"
#include "core/system_libraries.h"
#include "link/api_log.h"
#include "platform/serial_comm.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

// These are tried in this order when the caller passes a baud rate of 0; a non-zero rate is tried
// alone.
constexpr uint32_t kFirstBaudRate = 115200;
constexpr uint32_t kSecondBaudRate = 2000000;

// The number after the port name's first three characters, read as the
// C runtime's atoi reads it ("COM12" gives 12, "COMX" 0).
int32_t PortNumber(std::u16string_view name) {
  if (name.size() <= 3) return 0;
  std::u16string_view digits = name.substr(3);
  bool negative = false;
  if (!digits.empty() && (digits.front() == u'-' || digits.front() == u'+')) {
    negative = digits.front() == u'-';
    digits.remove_prefix(1);
  }
  int64_t value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    if (value > INT32_MAX) break;
  }
  const int32_t n = static_cast<int32_t>(negative ? -value : value);
  // The link reads these contype values as USB and IP pads.
  return (n == -1 || n == -2 || n == -3) ? 0 : n;
}

// A descriptor in the list has this port already.
bool PortListed(std::u16string_view name) {
  // Pads that other processes share are listed before this class runs, so their ports are not
  // probed again.
  for (PadDesk* p = PadListHead(); p; p = p->next) {
    if (WideView(p->transport.portname) == name) return true;
  }
  return false;
}

// Remote-session virtual channels "VXCPAD1" and "VXCPAD2"; the number of
// pads accepted, or -18.
int EnumerateVirtualChannels(const char16_t* const* comlist, int refresh) {
  int accepted = 0;
  for (int32_t n = 1; n <= 2; ++n) {
    const std::u16string name = u"VXCPAD" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    // An empty list accepts both channels; otherwise a channel is accepted only when the list
    // names it exactly.
    if (ListLength(comlist) != 0 && !ListHolds(comlist, name)) continue;
    PadDeskPtr pad = CreatePadDesk();
    if (!pad) {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassCOM() returns", -18);
      return -18;
    }
    SetWideField(pad->transport.portname, std::size(pad->transport.portname), name);
    // The channel number, 1 or 2, becomes the contype; serial ports use PortNumber instead.
    pad->info.contype = n;
    if (CheckPad(pad.get()) == 0) {
      KeepCandidate(std::move(pad), refresh);
      ++accepted;
    }
  }
  return accepted;
}

}  // namespace

int EnumeratePadClassCOM(const char16_t* const* comlist, uint32_t baudrate, int refresh) {
  SetLastEnumError(0);
  if (VirtualChannelLoaded()) {
    const int accepted = EnumerateVirtualChannels(comlist, refresh);
    // A negative count is the -18 allocation failure, and one accepted channel skips the
    // serial-port scan entirely.
    if (accepted < 0) return accepted;
    if (accepted > 0) return 0;
  }

  const std::vector<platform::SerialCommPort> ports = platform::ListSerialCommPorts();
  if (ports.empty()) {
    link::ApiLogText("TolvarinAPIMain: EnumeratePadClassCOM() returns 0 because no serial ports are known");
    return 0;
  }
  for (const platform::SerialCommPort& port : ports) {
    const std::u16string name = platform::ToUtf16(port.name);
    // Names are compared whole: COM3 does not stand for COM30.
    if (ListLength(comlist) != 0 && !ListHolds(comlist, name)) continue;
    if (PortListed(name)) continue;
    PadDeskPtr pad = CreatePadDesk();
    if (!pad) {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassCOM() returns", -18);
      return -18;
    }
    SetWideField(pad->transport.portname, std::size(pad->transport.portname), name);
    // For example "COM7" gives contype 7.
    pad->info.contype = PortNumber(name);
    const std::u16string device = platform::ToUtf16(port.device);
    pad->transport.devicepath.assign(device.begin(), device.end());

    int ret = -1;
    // With baudrate 0 the rates are {115200, 2000000}, and the loop stops at the first rate
    // CheckPad accepts. With 9600 they are {9600, 2000000}, but the break after the first pass
    // leaves 2000000 untried.
    for (uint32_t rate : {baudrate != 0 ? baudrate : kFirstBaudRate, kSecondBaudRate}) {
      pad->transport.baudrate = rate;
      ret = CheckPad(pad.get());
      if (ret == 0 || baudrate != 0) break;
    }
    if (ret == 0) {
      KeepCandidate(std::move(pad), refresh);
    } else {
      link::ApiLog("TolvarinAPIMain: EnumeratePadClassCOM() found no pad at", std::u16string_view(name));
    }
  }
  // Probe failures are only logged, so the result is 0 even when no pad answered.
  return 0;
}

}  // namespace vx::core
