#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb_backend.h"

struct libusb_device_handle;

namespace vx::platform {

// The usbfs nodes (/dev/bus/usb/BBB/DDD) of the present devices that have a
// vendor-class interface (class 0xFF), the interfaces WinUSB would serve.
std::vector<std::string> ListVendorClassDevices(UsbBackend& usb);

// One pipe of an alternate setting, as WinUsb_QueryPipe reports it.
struct UsbPipe {
  enum class Type { kControl, kIsochronous, kBulk, kInterrupt };
  Type type = Type::kBulk;
  uint8_t address = 0;  // bit 7 set: IN
  uint16_t maxPacketSize = 0;
  bool in() const { return (address & 0x80) != 0; }
};

// The WinUSB interface of one device through libusb: the device's first
// vendor-class interface, claimed for exclusive use (usbfs refuses a second
// claimer, in this process or another, with kBusy).
class UsbDevice {
 public:
  enum class OpenResult { kOk, kBusy, kDenied, kNotFound, kFailed };

  // *error receives the errno or libusb error of a failure.
  static std::unique_ptr<UsbDevice> Open(UsbBackend& usb, const std::string& path, OpenResult* result, int* error);
  ~UsbDevice();
  UsbDevice(const UsbDevice&) = delete;
  UsbDevice& operator=(const UsbDevice&) = delete;

  // A descriptor read from the device with a GET_DESCRIPTOR request
  // (WinUsb_GetDescriptor): its size, or -1.
  int GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer, int size);

  // The pipes of each alternate setting of the claimed interface, in
  // setting order.
  const std::vector<std::vector<UsbPipe>>& AltSettings() const { return alts_; }
  bool SetAltSetting(uint8_t setting);

  // One bulk transfer on `pipe` within `timeout_ms`: the bytes moved, 0 on
  // timeout, -1 when the transfer failed or the device went away.
  int Read(uint8_t pipe, uint8_t* buffer, int size, unsigned timeout_ms);
  int Write(uint8_t pipe, const uint8_t* data, int size, unsigned timeout_ms);
  // Drops what is queued on a pipe (WinUsb_AbortPipe, WinUsb_FlushPipe).
  void ResetPipe(uint8_t pipe);

 private:
  UsbDevice() = default;
  libusb_device_handle* handle_ = nullptr;
  int fd_ = -1;
  int interface_ = -1;
  std::vector<std::vector<UsbPipe>> alts_;
};

}  // namespace vx::platform
