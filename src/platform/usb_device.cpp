/*
 * Finds and opens USB devices that have a vendor-class interface, running libusb on a descriptor
 * this code opens itself. ListVendorClassDevices scans the bus in a private context and returns
 * device node paths. Open opens such a node, wraps its descriptor in the backend's context,
 * records the interface's endpoints per alternate setting and claims it. The other methods issue
 * control and bulk transfers on that handle, and the destructor releases the interface, closes the
 * handle and then the descriptor.
 */
#include "platform/usb_device.h"

#include <fcntl.h>
#include <libusb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vx::platform {

namespace {

// The first interface of the active configuration with a vendor-class
// setting, and the pipes of each of its settings; -1 when there is none.
int VendorInterface(libusb_device* dev, std::vector<std::vector<UsbPipe>>* alts) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(dev, &config) != 0) return -1;
  int found = -1;
  // Stops at the first interface that has a vendor-class setting; later interfaces are not looked
  // at.
  for (int i = 0; i < config->bNumInterfaces && found < 0; ++i) {
    const libusb_interface& intf = config->interface[i];
    for (int a = 0; a < intf.num_altsetting; ++a) {
      // Any vendor-class alternate setting selects the interface, whose number is taken from that
      // setting.
      if (intf.altsetting[a].bInterfaceClass == LIBUSB_CLASS_VENDOR_SPEC) found = intf.altsetting[a].bInterfaceNumber;
    }
    // Listing passes no alts and only needs the interface number.
    if (found < 0 || !alts) continue;
    alts->clear();
    for (int a = 0; a < intf.num_altsetting; ++a) {
      const libusb_interface_descriptor& s = intf.altsetting[a];
      std::vector<UsbPipe> pipes;
      for (int e = 0; e < s.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = s.endpoint[e];
        UsbPipe p;
        // The low two bits of bmAttributes give the transfer type (control, isochronous, bulk,
        // interrupt).
        p.type = static_cast<UsbPipe::Type>(ep.bmAttributes & 0x03);
        p.address = ep.bEndpointAddress;
        // Bits 0-10 hold the packet size; the upper bits (extra transactions per microframe) are
        // masked off, so 0x1400 gives 0x400 = 1024.
        p.maxPacketSize = ep.wMaxPacketSize & 0x7FF;
        pipes.push_back(p);
      }
      // The table is indexed by alternate setting number and grown as needed; skipped numbers keep
      // empty pipe lists.
      if (s.bAlternateSetting >= alts->size()) alts->resize(s.bAlternateSetting + 1);
      (*alts)[s.bAlternateSetting] = std::move(pipes);
    }
  }
  libusb_free_config_descriptor(config);
  return found;
}

std::string NodeOf(libusb_device* dev) {
  char path[64];
  // Bus 1, address 5 gives "/dev/bus/usb/001/005", the node form Open takes.
  std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(dev), libusb_get_device_address(dev));
  return path;
}

}  // namespace

std::vector<std::string> ListVendorClassDevices(UsbBackend&) {
  std::vector<std::string> nodes;
  // A context of its own scans the bus now: the backend's context learns of
  // new devices only from udevd's events, which not every system has.
  libusb_context* scan = nullptr;
  // A failed init returns an empty list, the same as finding no devices.
  if (libusb_init(&scan) != 0) return nodes;
  libusb_device** list = nullptr;
  // A negative count (an error) skips the loop; freeing with unref drops the device references the
  // list took.
  const ssize_t n = libusb_get_device_list(scan, &list);
  for (ssize_t i = 0; i < n; ++i) {
    if (VendorInterface(list[i], nullptr) >= 0) nodes.push_back(NodeOf(list[i]));
  }
  if (list) libusb_free_device_list(list, 1);
  libusb_exit(scan);
  return nodes;
}

std::unique_ptr<UsbDevice> UsbDevice::Open(UsbBackend& usb, const std::string& path, OpenResult* result, int* error) {
  *result = OpenResult::kFailed;
  *error = 0;
  std::unique_ptr<UsbDevice> d(new UsbDevice);
  // errno picks the result: permission errors give kDenied, a missing node or device gives
  // kNotFound, anything else stays kFailed; error holds errno in every case.
  d->fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (d->fd_ < 0) {
    *error = errno;
    if (errno == EACCES || errno == EPERM) *result = OpenResult::kDenied;
    if (errno == ENOENT || errno == ENODEV) *result = OpenResult::kNotFound;
    return nullptr;
  }
  // From here on libusb failures are reported as libusb's negative codes in error; returning
  // nullptr destroys d, whose destructor closes what has been opened so far.
  int r = libusb_wrap_sys_device(usb.context(), static_cast<intptr_t>(d->fd_), &d->handle_);
  if (r != 0) {
    *error = r;
    return nullptr;
  }
  d->interface_ = VendorInterface(libusb_get_device(d->handle_), &d->alts_);
  if (d->interface_ < 0) {
    *result = OpenResult::kNotFound;
    return nullptr;
  }
  r = libusb_claim_interface(d->handle_, d->interface_);
  if (r != 0) {
    *error = r;
    if (r == LIBUSB_ERROR_BUSY) *result = OpenResult::kBusy;
    if (r == LIBUSB_ERROR_NO_DEVICE) *result = OpenResult::kNotFound;
    // Marks the interface as unclaimed so the destructor does not release it.
    d->interface_ = -1;
    return nullptr;
  }
  *result = OpenResult::kOk;
  return d;
}

UsbDevice::~UsbDevice() {
  if (handle_) {
    if (interface_ >= 0) libusb_release_interface(handle_, interface_);
    libusb_close(handle_);
  }
  if (fd_ >= 0) ::close(fd_);
}

int UsbDevice::GetDescriptor(uint8_t type, uint8_t index, uint16_t language, uint8_t* buffer, int size) {
  // A standard GET_DESCRIPTOR request: wValue carries the type in the high byte and the index in
  // the low (string descriptor 3 gives 0x0303), the language goes in wIndex, and it waits at most
  // 1000 ms.
  const int n = libusb_control_transfer(handle_, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                        static_cast<uint16_t>((type << 8) | index), language, buffer,
                                        static_cast<uint16_t>(size), 1000);
  // Returns the bytes received, or -1 for any libusb error.
  return n < 0 ? -1 : n;
}

bool UsbDevice::SetAltSetting(uint8_t setting) {
  // Switches the claimed vendor interface to another alternate setting; alts_ lists the pipes of
  // each.
  return libusb_set_interface_alt_setting(handle_, interface_, setting) == 0;
}

int UsbDevice::Read(uint8_t pipe, uint8_t* buffer, int size, unsigned timeout_ms) {
  int done = 0;
  const int r = libusb_bulk_transfer(handle_, pipe, buffer, size, &done, timeout_ms);
  // A transfer that timed out may still have brought data.
  if (r == 0 || r == LIBUSB_ERROR_TIMEOUT) return done;
  return -1;
}

int UsbDevice::Write(uint8_t pipe, const uint8_t* data, int size, unsigned timeout_ms) {
  int done = 0;
  const int r = libusb_bulk_transfer(handle_, pipe, const_cast<uint8_t*>(data), size, &done, timeout_ms);
  // As with Read, a timeout still reports the bytes sent before it.
  if (r == 0 || r == LIBUSB_ERROR_TIMEOUT) return done;
  return -1;
}

// Clears a halt on the endpoint; the libusb result is ignored.
void UsbDevice::ResetPipe(uint8_t pipe) { (void)libusb_clear_halt(handle_, pipe); }

}  // namespace vx::platform
