/*
 * Wraps the pad library's C calls for vxpad. Negative statuses become LibraryError exceptions
 * whose text comes from the library's own message lookup. Library and OpenPad tie the session and
 * an opened pad to object lifetimes, and ReadPadInfo gathers one pad's list entry without opening
 * it.
 */
#include "library.h"

#include <vector>

#include "VXPadLib.h"
#include "wide_text.h"

namespace vxtool {

std::string ErrorText(int code) {
  int size = 0;
  // The first call, with no buffer, only asks for the size. The buffer gets one element more than
  // the size covers, so the text stays zero-terminated. Any failure falls back to "error N".
  int rc = VXControlGetErrorString(nullptr, &size, code);
  if (rc != 0 || size <= 0) return "error " + std::to_string(code);
  std::vector<VXWCHAR> text(static_cast<size_t>(size) / sizeof(VXWCHAR) + 1, 0);
  rc = VXControlGetErrorString(text.data(), &size, code);
  if (rc != 0) return "error " + std::to_string(code);
  return ToUtf8(text.data(), text.size());
}

LibraryError::LibraryError(const std::string& what, int code)
    : std::runtime_error(what + ": " + ErrorText(code) + " (" + std::to_string(code) + ")"), code_(code) {}

int Check(int status, const std::string& what) {
  if (status < 0) throw LibraryError(what, status);
  return status;
}

Library::Library(const std::string& ports) {
  VXControlSetAppName(u"vxpad");
  if (ports.empty()) return;
  const int rc = VXDeviceSetComPort(ToWide(ports).c_str());
  if (rc < 0) {
    // No destructor runs for a constructor that throws: end the session here,
    // or the library's threads would hold up the process exit.
    LibraryError error("port list \"" + ports + "\"", rc);
    VXControlExit();
    throw error;
  }
}

Library::~Library() { VXControlExit(); }

int Library::PadCount() { return Check(VXDeviceGetCount(), "searching for pads"); }

OpenPad::OpenPad(int index, bool eraseDisplay) : index_(index) {
  Check(VXDeviceOpen(index, eraseDisplay ? 1 : 0), "opening pad " + std::to_string(index));
}

OpenPad::~OpenPad() { VXDeviceClose(index_); }

PadInfo ReadPadInfo(int index) {
  const std::string which = "pad " + std::to_string(index);
  PadInfo info;
  info.index = index;
  VXWCHAR serial[16] = {};
  Check(VXDeviceGetInfo(serial, &info.model, index), which);
  info.serial = ToUtf8(serial, 16);
  VXWCHAR version[16] = {};
  Check(VXDeviceGetVersion(version, index), which + " firmware version");
  info.firmware = ToUtf8(version, 16);
  info.connection = Check(VXDeviceGetConnectionType(index), which + " connection");
  // Only serial pads (connection 2) have a COM port and only network pads (3) an address; for
  // other pads these fields keep their defaults.
  if (info.connection == 2) info.comPort = Check(VXDeviceGetComPort(index), which + " COM port");
  if (info.connection == 3) {
    VXWCHAR address[32] = {};
    Check(VXDeviceGetIPAddress(address, index), which + " address");
    info.address = ToUtf8(address, 32);
  }
  info.capabilities = Check(VXDeviceGetCapabilities(index), which + " capabilities");
  const int holder = VXDeviceGetHolder(index);
  // A holder status of -4 is recorded as -1, unknown, instead of failing the whole listing; any
  // other negative status throws.
  info.holder = holder == -4 ? -1 : Check(holder, which + " holder");
  return info;
}

}  // namespace vxtool
