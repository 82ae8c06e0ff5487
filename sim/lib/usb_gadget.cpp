/*
 * Presents the pad to a USB host as a Linux gadget built through configfs, with a FunctionFS
 * vendor interface, a HID function or both, or else an ACM serial function served by SerialServer.
 * Start builds the gadget directory, writes ids and strings, sets up each function asked for and
 * links it into configuration c.1. It then starts the ep0 thread and routes pad output to Send,
 * after which Bind attaches the gadget to a device controller and StartIo starts the reader
 * threads. Unplug detaches and joins those threads but keeps the gadget, so Replug only binds
 * again, while Stop undoes everything in reverse order. Send answers on the path the host last
 * used: HID reports are written directly, and bulk messages are queued for a writer thread.
 */
#include "usb_gadget.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model_table.h"

namespace vxsim {

namespace {

// Interrupts a thread blocked in a FunctionFS transfer, which cannot be
// polled: the signal ends the wait with EINTR.
const int kWakeSignal = SIGRTMIN + 3;
void OnWakeSignal(int) {}

// Writes the text with one write to an existing file, without O_CREAT; a short write counts as
// failure. errno is saved before close so the message reports the write's error.
bool WriteFile(const std::string& path, const std::string& text, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "open " + path + ": " + std::strerror(errno);
    return false;
  }
  const ssize_t n = ::write(fd, text.data(), text.size());
  const int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size())) {
    if (error) *error = "write " + path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

// Returns the first line without its newline, or an empty string if the file cannot be read.
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Pads to at least four hex digits: 5 gives "0x0005".
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04x", v);
  return buf;
}

// The release number is binary-coded decimal: firmware 1.10 is 0x0110.
uint32_t Bcd(int v) {
  // Clamps to two decimal digits, then puts the tens in the high nibble: 10 gives 0x10, 123 gives
  // 0x99.
  v = std::max(0, std::min(v, 99));
  return static_cast<uint32_t>((v / 10) << 4 | (v % 10));
}

// A family not listed gives 0, which Start then writes as the product id.
int UsbProductId(Family f) {
  switch (f) {
    case Family::kVaren: return 1;
    case Family::kQuil: return 5;
    case Family::kMorva: return 11;
    case Family::kTrell: return 15;
    case Family::kFaxon: return 21;
    case Family::kBryla: return 31;
    default: return 0;
  }
}

// A vendor-defined report of `n` data bytes each way, without report ids.
std::string HidReportDescriptor(uint32_t n) {
  // n goes into the descriptor as a single byte; Start accepts only 1 to 64, which fits.
  const auto c = static_cast<char>(n);
  const char d[] = {0x06, 0x00, static_cast<char>(0xFF), 0x09, 0x01, static_cast<char>(0xA1), 0x01,
                    0x15, 0x00, 0x26, static_cast<char>(0xFF), 0x00, 0x75, 0x08,
                    static_cast<char>(0x95), c, 0x09, 0x01, static_cast<char>(0x81), 0x02,
                    static_cast<char>(0x95), c, 0x09, 0x01, static_cast<char>(0x91), 0x02,
                    static_cast<char>(0xC0)};
  return std::string(d, sizeof d);
}

// Appends little-endian: 0x01020304 appends 04 03 02 01.
void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Interface and endpoint descriptors of the vendor-class interface for one
// speed; the bulk pipes sit in alternate setting `alt`.
void VendorInterface(std::vector<uint8_t>& b, uint32_t alt, uint16_t bulkPacket, int& count) {
  auto interface = [&](uint8_t setting, uint8_t endpoints) {
    const uint8_t d[] = {9, USB_DT_INTERFACE, 0, setting, endpoints, 0xFF, 0, 0, 0};
    b.insert(b.end(), d, d + sizeof d);
    ++count;
  };
  auto endpoint = [&](uint8_t address, uint8_t type, uint16_t packet, uint8_t interval) {
    const uint8_t d[] = {7, USB_DT_ENDPOINT, address, type, static_cast<uint8_t>(packet),
                         static_cast<uint8_t>(packet >> 8), interval};
    b.insert(b.end(), d, d + sizeof d);
    ++count;
  };
  for (uint32_t s = 0; s < alt; ++s) {
    if (s == 0) {
      interface(0, 1);
      endpoint(USB_DIR_IN | 3, USB_ENDPOINT_XFER_INT, 8, 10);
    } else {
      interface(static_cast<uint8_t>(s), 0);
    }
  }
  interface(static_cast<uint8_t>(alt), 2);
  endpoint(USB_DIR_IN | 1, USB_ENDPOINT_XFER_BULK, bulkPacket, 0);
  endpoint(USB_DIR_OUT | 2, USB_ENDPOINT_XFER_BULK, bulkPacket, 0);
}

// Builds the header, then a full-speed set with 64-byte bulk packets and a high-speed set with
// 512-byte ones. The length is patched into bytes 4 to 7 once the blob is complete: with alt = 0
// each set is 23 bytes, so the total is 20 + 46 = 66.
std::vector<uint8_t> FfsDescriptors(uint32_t alt) {
  std::vector<uint8_t> fs, hs;
  int fsCount = 0, hsCount = 0;
  VendorInterface(fs, alt, 64, fsCount);
  VendorInterface(hs, alt, 512, hsCount);
  std::vector<uint8_t> b;
  PutLe32(b, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
  PutLe32(b, 0);  // length, below
  PutLe32(b, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
  PutLe32(b, static_cast<uint32_t>(fsCount));
  PutLe32(b, static_cast<uint32_t>(hsCount));
  b.insert(b.end(), fs.begin(), fs.end());
  b.insert(b.end(), hs.begin(), hs.end());
  const auto n = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  return b;
}

// A strings blob made of its 16-byte header alone.
std::vector<uint8_t> FfsStrings() {
  std::vector<uint8_t> b;
  PutLe32(b, FUNCTIONFS_STRINGS_MAGIC);
  PutLe32(b, 16);
  PutLe32(b, 0);  // no strings
  PutLe32(b, 0);  // no languages
  return b;
}

// The /dev node of a character device given as "major:minor".
std::string DevNodeOf(const std::string& majorMinor, const std::string& prefix) {
  unsigned ma = 0, mi = 0;
  if (std::sscanf(majorMinor.c_str(), "%u:%u", &ma, &mi) != 2) return {};
  DIR* d = ::opendir("/dev");
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const std::string path = std::string("/dev/") + e->d_name;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(ma, mi)) {
      found = path;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

UsbGadget::UsbGadget(Pad& pad, UsbGadgetOptions options) : pad_(pad), opt_(std::move(options)) {}

// Stop joins every thread that could call Send before the pad's output callback, which captures
// this, is cleared.
UsbGadget::~UsbGadget() {
  Stop();
  pad_.SetOutput(nullptr);
}

// Prefers the ACM tty, then the hidg node, else the FunctionFS mount directory, which is empty
// when there is none.
std::string UsbGadget::node() const {
  if (!acmNode_.empty()) return acmNode_;
  return hidNode_.empty() ? ffsMount_ : hidNode_;
}

bool UsbGadget::Start(std::string* error) {
  // Keeps the first message already in error (helpers set it before fail("")) and tears down
  // whatever was built, since Stop removes only what was recorded.
  auto fail = [&](const std::string& why) {
    if (error && error->empty()) *error = why;
    Stop();
    return false;
  };
  if (!opt_.hid && !opt_.winusb && !opt_.acm) return fail("no USB interface asked for");
  if (opt_.acm && (opt_.hid || opt_.winusb)) return fail("an ACM pad has no other interface");
  // Empty options fall back to values from the pad: a product id by family, a product name and the
  // pad's serial.
  if (opt_.productId == 0) opt_.productId = static_cast<uint16_t>(UsbProductId(pad_.info().family));
  if (opt_.product.empty()) opt_.product = std::string(FamilyName(pad_.info().family)) + " signature pad";
  if (opt_.serial.empty()) pad_.WithState([&](PadState& st) { opt_.serial = st.serial; });

  // sa is zero-initialised, so SA_RESTART is not set, and a blocked FunctionFS read or write hit
  // by kWakeSignal returns EINTR instead of resuming.
  struct sigaction sa{};
  sa.sa_handler = OnWakeSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(kWakeSignal, &sa, nullptr);

  struct stat st{};
  if (::stat(opt_.configfs.c_str(), &st) != 0) return fail(opt_.configfs + " missing: is configfs mounted and libcomposite loaded?");
  // The directory name carries the process id, so gadgets of different processes do not collide.
  dir_ = opt_.configfs + "/vxpad" + std::to_string(::getpid());
  // Each created directory is recorded so that Stop can rmdir them newest first, children before
  // parents.
  auto mk = [&](const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) {
      if (error) *error = "mkdir " + path + ": " + std::strerror(errno);
      return false;
    }
    made_.push_back(path);
    return true;
  };
  if (!mk(dir_)) return fail("");
  if (!WriteFile(dir_ + "/idVendor", Hex(opt_.vendorId), error) ||
      !WriteFile(dir_ + "/idProduct", Hex(opt_.productId), error) ||
      !WriteFile(dir_ + "/bcdDevice", Hex(Bcd(pad_.info().fwMajor) << 8 | Bcd(pad_.info().fwMinor)), error) ||
      !WriteFile(dir_ + "/bcdUSB", "0x0200", error))
    return fail("");
  if (!mk(dir_ + "/strings/0x409")) return fail("");
  if (!WriteFile(dir_ + "/strings/0x409/manufacturer", opt_.manufacturer, error) ||
      !WriteFile(dir_ + "/strings/0x409/product", opt_.product, error) ||
      !WriteFile(dir_ + "/strings/0x409/serialnumber", opt_.serial, error))
    return fail("");
  if (!mk(dir_ + "/configs/c.1")) return fail("");
  // Symlinks a function into configuration c.1 and records the link; Stop unlinks these before
  // removing directories.
  auto link = [&](const std::string& function) {
    const std::string to = dir_ + "/configs/c.1/" + function;
    if (::symlink((dir_ + "/functions/" + function).c_str(), to.c_str()) != 0) {
      if (error) *error = "link " + function + ": " + std::strerror(errno);
      return false;
    }
    links_.push_back(to);
    return true;
  };
  if (opt_.winusb) {
    // The function directory must exist before SetUpFunctionFs mounts the instance named vxpad.
    if (!mk(dir_ + "/functions/ffs.vxpad")) return fail("");
    if (!SetUpFunctionFs(error)) return fail("");
    if (!link("ffs.vxpad")) return fail("");
  }
  if (opt_.hid) {
    // This range also keeps the size within the single byte HidReportDescriptor writes.
    if (opt_.hidReportBytes == 0 || opt_.hidReportBytes > 64) return fail("HID report size must be 1 to 64 bytes");
    const std::string f = dir_ + "/functions/hid.vxpad";
    if (!mk(f)) return fail("");
    if (!WriteFile(f + "/protocol", "0", error) || !WriteFile(f + "/subclass", "0", error) ||
        !WriteFile(f + "/report_length", std::to_string(opt_.hidReportBytes), error) ||
        !WriteFile(f + "/report_desc", HidReportDescriptor(opt_.hidReportBytes), error) || !link("hid.vxpad"))
      return fail("");
  }
  if (opt_.acm) {
    if (!mk(dir_ + "/functions/acm.vxpad") || !link("acm.vxpad")) return fail("");
    // The server starts later in StartIo, once the ttyGS number is known.
    acm_ = std::make_unique<SerialServer>(pad_);
  }
  // wake_ serves the I/O threads of each bind. ep0Wake_ is separate because the ep0 thread lives
  // across Unplug and Replug and ends only in Stop.
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ep0Wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0 || ep0Wake_ < 0) return fail(std::string("eventfd: ") + std::strerror(errno));
  if (ep0_ >= 0) ep0Thread_ = std::thread([this] { Ep0Loop(); });
  // With ACM the pad's output is not routed through Send.
  if (!opt_.acm) pad_.SetOutput([this](const Bytes& msg) { Send(msg); });
  // Binding comes last, after every function and its descriptors exist.
  if (!Bind(error)) return fail("");
  return true;
}

bool UsbGadget::SetUpFunctionFs(std::string* error) {
  ffsMount_ = "/tmp/vxpad-ffs-" + std::to_string(::getpid());
  ::mkdir(ffsMount_.c_str(), 0755);
  if (::mount("vxpad", ffsMount_.c_str(), "functionfs", 0, nullptr) != 0) {
    if (error) *error = "mount functionfs: " + std::string(std::strerror(errno));
    // Cleared so that Stop does not unmount a mount that never happened.
    ffsMount_.clear();
    return false;
  }
  ep0_ = ::open((ffsMount_ + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
  if (ep0_ < 0) {
    if (error) *error = "open ep0: " + std::string(std::strerror(errno));
    return false;
  }
  const std::vector<uint8_t> d = FfsDescriptors(opt_.bulkAltSetting), s = FfsStrings();
  if (::write(ep0_, d.data(), d.size()) != static_cast<ssize_t>(d.size()) ||
      ::write(ep0_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) {
    if (error) *error = "FunctionFS descriptors: " + std::string(std::strerror(errno));
    return false;
  }
  // Endpoint files follow the order of the endpoint descriptors.
  int n = 1;
  // With alt > 0 the interrupt endpoint comes first, so ep1 is interrupt, ep2 bulk IN and ep3 bulk
  // OUT; with alt = 0, bulk IN is ep1 and bulk OUT is ep2.
  if (opt_.bulkAltSetting > 0) intrIn_ = ::open((ffsMount_ + "/ep" + std::to_string(n++)).c_str(), O_RDWR | O_CLOEXEC);
  bulkIn_ = ::open((ffsMount_ + "/ep" + std::to_string(n++)).c_str(), O_RDWR | O_CLOEXEC);
  bulkOut_ = ::open((ffsMount_ + "/ep" + std::to_string(n++)).c_str(), O_RDWR | O_CLOEXEC);
  if (bulkIn_ < 0 || bulkOut_ < 0) {
    if (error) *error = "open FunctionFS endpoints: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool UsbGadget::Bind(std::string* error) {
  // The controller name found on the first call is kept for later Replug calls.
  if (bound_) return true;
  if (udc_.empty()) {
    DIR* d = ::opendir("/sys/class/udc");
    if (d) {
      while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') {
          udc_ = e->d_name;
          break;
        }
      }
      ::closedir(d);
    }
    if (udc_.empty()) {
      if (error) *error = "no USB device controller in /sys/class/udc (is dummy_hcd loaded?)";
      return false;
    }
  }
  // Writing the controller name to UDC attaches the gadget to the host.
  if (!WriteFile(dir_ + "/UDC", udc_, error)) return false;
  bound_ = true;
  return StartIo(error);
}

bool UsbGadget::StartIo(std::string* error) {
  stopping_ = false;
  uint64_t drain = 0;
  // Drains the count StopIo left in wake_; otherwise HidLoop's poll would return at once.
  while (::read(wake_, &drain, sizeof drain) > 0) {
  }
  if (opt_.hid) {
    const std::string dev = ReadLine(dir_ + "/functions/hid.vxpad/dev");
    hidNode_.clear();
    // The hidg node may appear only after binding: up to 50 tries 20 ms apart, about one second.
    for (int i = 0; i < 50 && hidNode_.empty(); ++i) {
      hidNode_ = DevNodeOf(dev, "hidg");
      if (hidNode_.empty()) ::usleep(20000);
    }
    if (hidNode_.empty()) {
      if (error) *error = "no /dev/hidg node for device " + dev;
      return false;
    }
    // hid_ is opened under writeMu_ because Send reads it under the same lock.
    std::lock_guard<std::mutex> lk(writeMu_);
    hid_ = ::open(hidNode_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (hid_ < 0) {
      if (error) *error = "open " + hidNode_ + ": " + std::strerror(errno);
      return false;
    }
    hidThread_ = std::thread([this] { HidLoop(); });
  }
  if (opt_.acm) {
    // port_num "0" gives /dev/ttyGS0.
    acmNode_ = "/dev/ttyGS" + ReadLine(dir_ + "/functions/acm.vxpad/port_num");
    if (!acm_->StartOnDevice(acmNode_, error)) return false;
  }
  if (opt_.winusb) {
    bulkReading_ = bulkWriting_ = true;
    // Each flag drops only when its thread function returns; StopIo polls the flags to know when
    // to stop interrupting.
    bulkThread_ = std::thread([this] {
      BulkLoop();
      bulkReading_ = false;
    });
    bulkWriter_ = std::thread([this] {
      BulkWriter();
      bulkWriting_ = false;
    });
  }
  return true;
}

void UsbGadget::StopIo() {
  stopping_ = true;
  if (acm_) acm_->Stop();
  uint64_t one = 1;
  if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  if (hidThread_.joinable()) hidThread_.join();
  // A FunctionFS transfer in progress ends with EINTR or, once unbound,
  // with ESHUTDOWN; the writer also wakes on its queue.
  const std::pair<std::thread*, std::atomic<bool>*> bulk[] = {{&bulkThread_, &bulkReading_},
                                                               {&bulkWriter_, &bulkWriting_}};
  for (const auto& [thread, running] : bulk) {
    if (!thread->joinable()) continue;
    // Until the thread function returns, this repeats every 20 ms. It notifies the writer under
    // bulkMu_, so the notify cannot fall between its predicate check and its wait, then sends
    // kWakeSignal to interrupt a blocked FunctionFS read or write.
    while (running->load()) {
      {
        std::lock_guard<std::mutex> lk(bulkMu_);
        bulkCv_.notify_all();
      }
      pthread_kill(thread->native_handle(), kWakeSignal);
      ::usleep(20000);
    }
    thread->join();
  }
  {
    std::lock_guard<std::mutex> lk(bulkMu_);
    // Queued replies are dropped so none reaches the host after a Replug.
    bulkQueue_.clear();
  }
  // hid_ is closed under writeMu_, and Send, which checks it under that lock, then sees -1.
  std::lock_guard<std::mutex> lk(writeMu_);
  if (hid_ >= 0) ::close(hid_);
  hid_ = -1;
}

void UsbGadget::Unplug() {
  // Does nothing when not bound, so a second Unplug, or one before Bind, has no effect.
  if (!bound_) return;
  stopping_ = true;
  // Unbinding first ends the FunctionFS transfers in progress.
  (void)WriteFile(dir_ + "/UDC", "\n", nullptr);
  bound_ = false;
  StopIo();
  // Send falls back to its default path until the host sends again.
  lastVia_ = Via::kNone;
}

bool UsbGadget::Replug(std::string* error) { return Bind(error); }

// Works on a partly built gadget: each descriptor is closed only when set, and only recorded
// links, mounts and directories are removed. A repeated call finds nothing left to do.
void UsbGadget::Stop() {
  Unplug();
  stopping_ = true;
  if (ep0Thread_.joinable()) {
    uint64_t one = 1;
    (void)!::write(ep0Wake_, &one, sizeof one);
    ep0Thread_.join();
  }
  for (int* fd : {&bulkIn_, &bulkOut_, &intrIn_, &ep0_, &wake_, &ep0Wake_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  for (auto it = links_.rbegin(); it != links_.rend(); ++it) ::unlink(it->c_str());
  links_.clear();
  if (!ffsMount_.empty()) {
    ::umount(ffsMount_.c_str());
    ::rmdir(ffsMount_.c_str());
    ffsMount_.clear();
  }
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
  made_.clear();
}

void UsbGadget::HidLoop() {
  std::vector<uint8_t> report(opt_.hidReportBytes);
  for (;;) {
    // Waits on the hidg node and wake_; a wake-up, stopping_ or an error state on the node ends
    // the thread.
    pollfd fds[2] = {{hid_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents || stopping_) return;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    const ssize_t n = ::read(hid_, report.data(), report.size());
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return;
    }
    // Marks HID as the host's last path so that Send answers there; only the n bytes read reach
    // the pad.
    lastVia_ = Via::kHid;
    pad_.Receive(Bytes(report.begin(), report.begin() + n));
  }
}

void UsbGadget::BulkLoop() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, kWakeSignal);
  // Unblocks kWakeSignal in this thread so that StopIo's pthread_kill can interrupt the read.
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  std::vector<uint8_t> buf(512);
  while (!stopping_) {
    const ssize_t n = ::read(bulkOut_, buf.data(), buf.size());
    if (n <= 0) {
      if (stopping_) return;
      ::usleep(10000);  // not enabled yet, or a transfer the host cancelled
      continue;
    }
    lastVia_ = Via::kBulk;
    // One message per transfer, or a block of buffered messages in 63-byte
    // slots (image data sent in one transfer).
    if (n <= 64) {
      pad_.Receive(Bytes(buf.begin(), buf.begin() + n));
      continue;
    }
    // Example: n = 130 yields messages of 63, 63 and 4 bytes, starting at 0, 63 and 126.
    for (ssize_t at = 0; at < n; at += 63) {
      pad_.Receive(Bytes(buf.begin() + at, buf.begin() + std::min<ssize_t>(n, at + 63)));
    }
  }
}

void UsbGadget::Ep0Loop() {
  for (;;) {
    pollfd fds[2] = {{ep0_, POLLIN, 0}, {ep0Wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    // Reads up to four events at once; only whole events are handled, and events other than setup
    // are skipped.
    usb_functionfs_event ev[4];
    const ssize_t n = ::read(ep0_, ev, sizeof ev);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    for (size_t i = 0; i < static_cast<size_t>(n) / sizeof ev[0]; ++i) {
      if (ev[i].type != FUNCTIONFS_SETUP) continue;
      // No class or vendor requests: stall them.
      const usb_ctrlrequest& r = ev[i].u.setup;
      // Each setup request gets a zero-length transfer: a write for device-to-host requests and a
      // read for host-to-device ones.
      if (r.bRequestType & USB_DIR_IN) (void)!::write(ep0_, nullptr, 0);
      else (void)!::read(ep0_, nullptr, 0);
    }
  }
}

void UsbGadget::Send(const Bytes& msg) {
  // Uses the path the host last sent on; before anything is received, HID when the gadget has it,
  // else bulk.
  const Via via = lastVia_.load() != Via::kNone ? lastVia_.load() : (opt_.hid ? Via::kHid : Via::kBulk);
  if (!bound_) return;  // unplugged: the pad's output goes nowhere
  if (via == Via::kHid) {
    std::lock_guard<std::mutex> lk(writeMu_);
    if (hid_ < 0) return;
    // Pads or truncates to the report size: a 5-byte message in a 64-byte report gets 59 zero
    // bytes.
    std::vector<uint8_t> report(opt_.hidReportBytes, 0);
    std::memcpy(report.data(), msg.data(), std::min(msg.size(), report.size()));
    // The host reads the interrupt pipe only while it has the device open;
    // a report nobody fetches within a second is dropped.
    pollfd p{hid_, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0) return;
    (void)!::write(hid_, report.data(), report.size());
  } else {
    // A bulk IN transfer waits until the host fetches it, which it may
    // never do: the pad's threads hand it to the writer and go on.
    std::lock_guard<std::mutex> lk(bulkMu_);
    // A full queue of 512 drops the message, and each entry keeps at most 64 bytes.
    if (bulkQueue_.size() >= 512) return;
    bulkQueue_.emplace_back(msg.begin(), msg.begin() + std::min<size_t>(msg.size(), 64));
    bulkCv_.notify_one();
  }
}

void UsbGadget::BulkWriter() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, kWakeSignal);
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  for (;;) {
    Bytes msg;
    {
      std::unique_lock<std::mutex> lk(bulkMu_);
      // Wakes on a queued message or on stopping_, and stopping_ wins even with messages still
      // queued.
      bulkCv_.wait(lk, [&] { return stopping_ || !bulkQueue_.empty(); });
      if (stopping_) return;
      msg = std::move(bulkQueue_.front());
      bulkQueue_.pop_front();
    }
    // One write per message; a write error is ignored unless stopping.
    if (::write(bulkIn_, msg.data(), msg.size()) < 0 && stopping_) return;
  }
}

}  // namespace vxsim
