#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_report_lengths.h"

struct hid_device_;

namespace vx::platform {

// The device nodes of the present HID interfaces (/dev/hidrawN), as hidapi's
// hidraw backend lists them (SetupDiGetClassDevs on the HID class).
std::vector<std::string> ListHidDevices();

// One HID interface opened for exclusive use through hidapi (hidraw).
// Windows opens it without sharing; here an exclusive advisory lock (flock)
// on the node does that, so a second opener, in this process or another,
// is refused with kBusy.
class HidDevice {
 public:
  enum class OpenResult { kOk, kBusy, kDenied, kFailed };
  struct Attributes {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t release = 0;
  };

  // *error receives the errno of a failure.
  static std::unique_ptr<HidDevice> Open(const std::string& path, OpenResult* result, int* error);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // HidD_GetAttributes: vendor, product and release number.
  std::optional<Attributes> GetAttributes();
  // The identity strings (HidD_GetManufacturerString ...); none when the
  // device has none or cannot be asked.
  std::optional<std::u16string> Manufacturer();
  std::optional<std::u16string> Product();
  std::optional<std::u16string> SerialNumber();
  // Report lengths from the device's report descriptor (HidP_GetCaps).
  std::optional<HidReportLengths> ReportLengths();

  // Reads one input report (without a report id byte when the device
  // numbers no reports) waiting at most `timeout_ms` (0: only what is
  // there): its size, 0 when none came, -1 when the device failed or went
  // away.
  int Read(uint8_t* buffer, size_t size, int timeout_ms);
  // Writes one output report, byte 0 the report id: true when it went out.
  bool Write(const uint8_t* report, size_t size);

 private:
  HidDevice(hid_device_* device, int lockfd) : device_(device), lockfd_(lockfd) {}
  std::optional<std::u16string> String(int (*get)(hid_device_*, wchar_t*, size_t));
  hid_device_* device_;
  int lockfd_;  // holds the lock and answers the descriptor ioctls
};

}  // namespace vx::platform
