/*
 * Owns a libusb context: Start creates it and the destructor ends it, so the context lives exactly
 * as long as the backend object.
 */
#include "platform/usb_backend.h"

#include <libusb.h>

namespace vx::platform {

std::unique_ptr<UsbBackend> UsbBackend::Start() {
  libusb_context* context = nullptr;
  if (libusb_init(&context) != 0) return nullptr;
  return std::unique_ptr<UsbBackend>(new UsbBackend(context));
}

UsbBackend::~UsbBackend() { libusb_exit(context_); }

}  // namespace vx::platform
