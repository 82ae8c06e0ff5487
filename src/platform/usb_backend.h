#pragma once
#include <memory>

struct libusb_context;

namespace vx::platform {

// The USB library that stands in for winusb.dll: libusb, with a context of
// its own. Start() fails (returns none) when libusb cannot initialise, which
// plays the part of winusb.dll missing.
class UsbBackend {
 public:
  static std::unique_ptr<UsbBackend> Start();
  ~UsbBackend();
  UsbBackend(const UsbBackend&) = delete;
  UsbBackend& operator=(const UsbBackend&) = delete;

  libusb_context* context() const { return context_; }

 private:
  explicit UsbBackend(libusb_context* context) : context_(context) {}
  libusb_context* context_;
};

}  // namespace vx::platform
