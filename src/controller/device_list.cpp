// The pad list and what it tells about each pad: count, identity, version,
// connection, capabilities.
#include <algorithm>
#include <cstdio>

#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/device/pad_registry.h"
#include "core/api_info.h"
#include "core/enumerate.h"
#include "core/pad_list.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {

// The listed record of pad `index`. The command layer may have replaced the
// descriptor since the search (a pad shared by another process is looked up
// again when opened), so it is always found through its index.
PadInfo* RecordOf(int index) {
  // The index is bounded by the registry's count before the core lookup is tried.
  if (index < 0 || index >= PadRegistry::Instance().PadCount()) return nullptr;
  PadDesk* pad = core::GetPadDesk(index);
  return pad ? &pad->info : nullptr;
}

}  // namespace

int CVXPad::DeviceGetCount() {
  LogScope scope(*this, "CVXPad::DeviceGetCount()");
  PadRegistry& registry = PadRegistry::Instance();
  // No new search while a pad is open: it would take the pad away.
  if (registry.OpenPads() > 0 && registry.PadCount() > 0) return scope.Return(registry.PadCount());

  // The API info must match this build and revision exactly; otherwise no search runs and
  // kCtlInitFailed is returned.
  const auto* info = static_cast<const core::ApiInfoV2*>(apiInfo_);
  if (!info || info->build != core::kApiBuild || info->revision != core::kApiRevision)
    return scope.Return(kCtlInitFailed);

  const std::vector<const char16_t*> com = PortArray(ports_.com);
  const std::vector<const char16_t*> ip = PortArray(ports_.ip);
  // Absent lists are passed as nullptr. A present but empty list is passed as an array holding
  // only the terminator.
  const int found = core::APIEnumerateEx(ports_.usb, com.empty() ? nullptr : com.data(),
                                         ip.empty() ? nullptr : ip.data(), ports_.baud);
  // When the search fails, the registry keeps its previous list.
  if (found < 0) return scope.Return(found);

  // The old list is gone with the search, and with it the signature data
  // recorded from a pad of that list.
  DeleteSignatureData(true);
  openRecord_ = nullptr;
  int count = 0;
  // The list is fetched in two calls: the first, with a null buffer, asks for the count and the
  // second fills the buffer. The count may change between the calls, so the vector is resized to
  // the returned count, clamped at 0.
  int status = core::APIGetPadList(nullptr, &count);
  std::vector<PadInfo*> pads;
  if (status == 0 && count > 0) {
    pads.resize(static_cast<size_t>(count));
    status = core::APIGetPadList(pads.data(), &count);
    pads.resize(static_cast<size_t>(std::max(count, 0)));
  }
  // If either call fails, the registry is left with an empty list and the failure is returned.
  if (status < 0) pads.clear();
  registry.SetPads(std::move(pads));
  return scope.Return(status < 0 ? status : registry.PadCount());
}

// An index below the listed count passes without a search. A higher index calls DeviceGetCount,
// which searches again unless a pad is open, and a failed search is reported as kCtlDisconnected.
int CVXPad::CheckDeviceIndex(int index) {
  LogScope scope(*this, "CVXPad::CheckDeviceIndex()", "begins; nIndex =", index);
  if (index < 0) return scope.Return(kCtlBadIndex);
  if (index < ListedPadCount()) return scope.Return(kOk);
  const int count = DeviceGetCount();
  if (count < 0) return scope.Return(kCtlDisconnected);
  return scope.Return(index < count ? kOk : kCtlBadIndex);
}

int CVXPad::DeviceGetCapabilities(int index) {
  LogScope scope(*this, "CVXPad::DeviceGetCapabilities()", "begins; nIndex =", index);
  // The open pad's value is cached; -1 means it has not been computed yet.
  if (index == openIndex_ && capabilities_ >= 0) return scope.Return(capabilities_);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  const PadInfo* info = RecordOf(index);
  if (!info) return scope.Return(kCtlBadIndex);

  int keypadCapacity = -1;
  // The keypad capacity is asked for only when the pad reports a keypad. If the query fails, the
  // failure is logged and -1 is passed on.
  if (info->capabilities & kMfgKeypad) {
    int32_t capacity = 0;
    const int asked = commands::APIAdvancedButton(index, commands::kButtonKeypadMax, 0, nullptr, &capacity);
    if (asked == 0) {
      keypadCapacity = capacity;
    } else {
      LogReturn(asked, scope.Name(), "APIAdvancedButton() returned", 0);
    }
  }
  const int capabilities = ComputeCapabilities(*info, keypadCapacity);
  // Only the open pad's result is cached; other indexes are computed on every call.
  if (index == openIndex_) capabilities_ = capabilities;
  return scope.Return(capabilities);
}

int CVXPad::DeviceGetInfo(char16_t* serial, int* type, int index) {
  LogScope scope(*this, "CVXPad::DeviceGetInfo()", "begins; nIndex =", index);
  if (!serial || !type) return scope.Return(kCtlNullPointer);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  const PadInfo* info = RecordOf(index);
  if (!info) return scope.Return(kCtlBadIndex);
  // The whole serial field is copied and its last element is forced to a terminator, so the
  // caller's buffer must hold at least std::size(info->serial) characters.
  std::copy(std::begin(info->serial), std::end(info->serial), serial);
  serial[std::size(info->serial) - 1] = u'\0';
  *type = static_cast<int>(info->modelnumber);
  LogValue(scope.Name(), "Serial:", std::u16string_view(serial));
  LogReturn(*type, scope.Name(), "Type:", 0);
  return scope.Return(kOk);
}

int CVXPad::DeviceGetVersion(char16_t* version, int index) {
  LogScope scope(*this, "CVXPad::DeviceGetVersion()", "begins; nIndex =", index);
  if (!version) return scope.Return(kCtlNullPointer);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  const PadInfo* info = RecordOf(index);
  if (!info) return scope.Return(kCtlBadIndex);
  char text[16];
  // For example, fwmajor 2 and fwminor 15 give "2.15". The caller's buffer must hold the text plus
  // its terminator.
  std::snprintf(text, sizeof text, "%u.%u", info->fwmajor, info->fwminor);
  const std::u16string wide = platform::ToUtf16(text);
  std::copy(wide.begin(), wide.end(), version);
  version[wide.size()] = u'\0';
  LogValue(scope.Name(), "Version:", wide);
  return scope.Return(kOk);
}

int CVXPad::DeviceGetComPort(int index) {
  LogScope scope(*this, "CVXPad::DeviceGetComPort()", "begins; nIndex =", index);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  const PadInfo* info = RecordOf(index);
  if (!info) return scope.Return(kCtlBadIndex);
  // Negative connection types, which are not serial ports, are reported as 0.
  return scope.Return(info->contype >= 0 ? info->contype : 0);
}

int CVXPad::DeviceGetHolder(int index) {
  LogScope scope(*this, "CVXPad::DeviceGetHolder()", "begins; nIndex =", index);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  if (index >= PadRegistry::Instance().PadCount()) return scope.Return(kCtlBadIndex);
  // The sharing data is in PadDesk, next to the record, so the pad is looked up directly instead
  // of through RecordOf.
  const PadDesk* pad = core::GetPadDesk(index);
  if (!pad) return scope.Return(kCtlBadIndex);
  if (pad->sharing.sharedpadflag == 0) return scope.Return(kOk);
  // An unshared pad gives kOk. A shared pad gives its holder's process id, or -4 -
  // kControllerOffset when no positive id is recorded.
  return scope.Return(pad->sharing.holderpid > 0 ? pad->sharing.holderpid : -4 - kControllerOffset);
}

int CVXPad::DeviceGetConnectionType(int index) {
  LogScope scope(*this, "CVXPad::DeviceGetConnectionType()", "begins; nIndex =", index);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  const PadInfo* info = RecordOf(index);
  if (!info) return scope.Return(kCtlBadIndex);
  // For example, contype 5 gives 2; a negative value not listed here gives kCtlBadIndex.
  switch (info->contype) {
    case -1: return scope.Return(0);  // USB HID
    case -3: return scope.Return(1);  // USB WinUSB
    case -2: return scope.Return(3);  // TCP/IP
    default: return scope.Return(info->contype >= 0 ? 2 : kCtlBadIndex);  // serial port
  }
}

int CVXPad::DeviceGetIPAddress(char16_t* address, int index) {
  LogScope scope(*this, "CVXPad::DeviceGetIPAddress()", "begins; nIndex =", index);
  if (!address) return scope.Return(kCtlNullPointer);
  const int checked = CheckDeviceIndex(index);
  if (checked != kOk) return scope.Return(checked);
  const PadInfo* info = RecordOf(index);
  if (!info) return scope.Return(kCtlBadIndex);
  // The same rule as the serial: the caller's buffer must hold the whole ipaddress field.
  std::copy(std::begin(info->ipaddress), std::end(info->ipaddress), address);
  address[std::size(info->ipaddress) - 1] = u'\0';
  LogValue(scope.Name(), "Address:", std::u16string_view(address));
  return scope.Return(kOk);
}

}  // namespace vx::controller
