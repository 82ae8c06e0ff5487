/*
 * Opens hidraw interfaces through hidapi and guards each one with an exclusive flock on a separate
 * descriptor of the same node. That descriptor also answers the report-descriptor ioctls, while
 * reads, writes, attributes and strings go through the hidapi handle. hidapi is initialised once
 * per process before any enumeration or open.
 */
#include "platform/hid_device.h"

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <linux/hidraw.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace vx::platform {

namespace {

bool InitHidapi() {
  static std::once_flag once;
  static bool ok = false;
  // Runs hid_init once; a failure is remembered and every later call returns false without
  // retrying.
  std::call_once(once, [] { ok = hid_init() == 0; });
  return ok;
}

}  // namespace

std::vector<std::string> ListHidDevices() {
  std::vector<std::string> paths;
  if (!InitHidapi()) return paths;
  // Vendor and product 0 list every HID interface; entries without a path are skipped.
  hid_device_info* list = hid_enumerate(0, 0);
  for (hid_device_info* d = list; d; d = d->next) {
    if (d->path) paths.emplace_back(d->path);
  }
  hid_free_enumeration(list);
  return paths;
}

std::unique_ptr<HidDevice> HidDevice::Open(const std::string& path, OpenResult* result, int* error) {
  *result = OpenResult::kFailed;
  *error = 0;
  // The result and error are preset, so an init failure reports kFailed with error 0.
  if (!InitHidapi()) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    // EACCES or EPERM map to kDenied and EBUSY to kBusy; any other errno stays kFailed.
    if (errno == EACCES || errno == EPERM) *result = OpenResult::kDenied;
    if (errno == EBUSY) *result = OpenResult::kBusy;
    return nullptr;
  }
  // The lock is taken before hidapi opens the node, so a held device is not opened a second time.
  // flock locks belong to the open file description, so a second Open in this same process is
  // refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno;
    if (errno == EWOULDBLOCK) *result = OpenResult::kBusy;
    ::close(fd);
    return nullptr;
  }
  hid_device* device = hid_open_path(path.c_str());
  if (!device) {
    *error = errno;
    ::close(fd);
    return nullptr;
  }
  *result = OpenResult::kOk;
  // The device now owns both handles; the destructor closes the hidapi handle and then the lock
  // descriptor, which drops the lock.
  return std::unique_ptr<HidDevice>(new HidDevice(device, fd));
}

HidDevice::~HidDevice() {
  hid_close(device_);
  ::close(lockfd_);
}

std::optional<HidDevice::Attributes> HidDevice::GetAttributes() {
  hid_device_info* info = hid_get_device_info(device_);
  if (!info) return std::nullopt;
  return Attributes{info->vendor_id, info->product_id, info->release_number};
}

std::optional<std::u16string> HidDevice::String(int (*get)(hid_device*, wchar_t*, size_t)) {
  wchar_t text[128] = {};
  if (get(device_, text, std::size(text)) != 0) return std::nullopt;
  std::u16string out;
  // wchar_t is 32-bit here, so code points above 0xFFFF become surrogate pairs. For example,
  // U+1F600 minus 0x10000 is 0xF600, giving 0xD83D and 0xDE00. Conversion stops at the terminator
  // or once 127 units are out.
  for (const wchar_t* p = text; *p && out.size() < 127; ++p) {
    const auto c = static_cast<char32_t>(*p);
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::optional<std::u16string> HidDevice::Manufacturer() { return String(hid_get_manufacturer_string); }
std::optional<std::u16string> HidDevice::Product() { return String(hid_get_product_string); }
std::optional<std::u16string> HidDevice::SerialNumber() { return String(hid_get_serial_number_string); }

std::optional<HidReportLengths> HidDevice::ReportLengths() {
  int size = 0;
  // The size is checked against HID_MAX_DESCRIPTOR_SIZE because the descriptor struct holds at
  // most that many bytes.
  if (::ioctl(lockfd_, HIDIOCGRDESCSIZE, &size) != 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
    return std::nullopt;
  }
  hidraw_report_descriptor desc{};
  desc.size = static_cast<uint32_t>(size);
  if (::ioctl(lockfd_, HIDIOCGRDESC, &desc) != 0) return std::nullopt;
  return ParseHidReportLengths(desc.value, desc.size);
}

int HidDevice::Read(uint8_t* buffer, size_t size, int timeout_ms) {
  const int n = hid_read_timeout(device_, buffer, size, timeout_ms);
  // Every hidapi error collapses to -1.
  return n < 0 ? -1 : n;
}

bool HidDevice::Write(const uint8_t* report, size_t size) {
  // A short write counts as a failure.
  return hid_write(device_, report, size) == static_cast<int>(size);
}

}  // namespace vx::platform
