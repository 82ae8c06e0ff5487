#pragma once
#include <cstdint>

// Finding pads. A port list is a null-terminated array of zero-terminated
// UTF-16 port names (an empty array: every port); an IP list a
// null-terminated array of "IP=host:port" texts.
namespace vx::core {

// Rebuilds the pad list: shared pads of other processes, USB pads when `usb`
// is 1, pads on the listed COM ports, pads at the listed IP addresses, in
// that order. A baud rate of 0 tries 115200 and then 2000000 on each port.
// 0, or -6 when a listed pad is open (0 without touching the list when the
// command layer was started more than once).
int APIEnumerateEx(int usb, const char16_t* const* comlist, const char16_t* const* iplist, uint32_t baudrate);

// Each class adds what it finds to the pad list, or with `refresh` set
// replaces the listed descriptor of the same pad id (used before a pad
// another process shared is opened). Failed candidates are only logged.
// USB pads of one interface class: HID interfaces with `hid` 1, else the
// WinUSB (vendor-class) interfaces.
int EnumeratePadClassUSB(int hid, int refresh);
int EnumeratePadClassCOM(const char16_t* const* comlist, uint32_t baudrate, int refresh);
// -3 when an entry has no ":" (later entries are not examined).
int EnumeratePadClassIP(const char16_t* const* iplist, int refresh);

}  // namespace vx::core
