/*
 * Opens and configures the pad's serial port, runs the read thread that feeds SerialProcRead, and
 * sends frames either one at a time or gathered in the link's transmit buffer. CloseSerialPadComm
 * stops that thread before freeing the buffers it reads into. SerialBufferMsg appends frames until
 * BufferLimit would be passed, and SerialFlush writes them in one call and then paces the next
 * write.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "link/api_log.h"
#include "link/link_hooks.h"
#include "link/link_settings.h"
#include "link/notify.h"
#include "link/pad_model.h"
#include "link/pad_comm.h"
#include "link/serial_link.h"
#include "link/transport.h"
#include "platform/tick_count.h"
#include "platform/utf16.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

constexpr int kOpenRetries = 20;
constexpr uint32_t kOpenRetryMs = 50;
constexpr uint32_t kReadBufferSize = 1024;
constexpr int kReadPollMs = 100;
constexpr uint32_t kSyncWriteTimeoutMs = 2000;
constexpr uint32_t kDefaultBaud = 115200;
constexpr uint32_t kWriteTimeoutMs = 2000;
// Room for the frame of a message of up to 64 bytes, by the 2 * len + 6 bound of SerialBuildFrame.
constexpr int kMaxFrame = 2 * 64 + 6;

// Another listed descriptor on the same COM number has the port (one another
// process holds is not this process's to open).
bool PortTakenByOtherDescriptor(PadDesk* pad) {
  // Walks the descriptors by index until the hook returns null; with no hook installed nothing
  // blocks the open.
  auto lookup = Hooks().getpaddesk.load();
  if (!lookup) return false;
  for (int index = 0;; ++index) {
    PadDesk* other = lookup(index);
    if (!other) return false;
    // A descriptor counts when it has the same contype (the COM number the log reports) and its
    // sharedpadflag is 0.
    if (other != pad && other->info.contype == pad->info.contype && other->sharing.sharedpadflag == 0) return true;
  }
}

// CTS handshake on the pads whose serial interface uses it.
bool UsesCtsFlowControl(const PadDesk* pad) {
  return IsTrell(pad) || IsFaxon(pad) || (IsMorva(pad) && pad->info.fwmajor >= 2);
}

bool IsVirtualChannelName(const PadDesk* pad) {
  static constexpr char16_t kPrefix[] = u"VXCPAD";
  // Compares only the first six characters, the same test SelectTransport uses to route a pad to
  // kVcTransport.
  return std::char_traits<char16_t>::compare(pad->transport.portname, kPrefix, 6) == 0;
}

void FreeBuffers(PadDesk* pad) {
  pad->transport.readbuf.reset();
  pad->transport.readbufsize = 0;
  pad->link.xmitbuf.reset();
  pad->link.xmitbufsize = 0;
  pad->link.xmitbuflen = 0;
}

}  // namespace

int OpenSerialPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  if (PortTakenByOtherDescriptor(pad)) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -1025 because another descriptor uses COM", pad->info.contype);
    return -1025;
  }
  if (IsVirtualChannelName(pad)) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -1024 because virtual channels are not available:",
           std::u16string_view(t.portname));
    return -1024;
  }

  const std::string path = platform::ToUtf8(std::u16string_view(t.devicepath.data(), t.devicepath.size()));
  int error = 0;
  // Only a busy port is retried: 20 retries 50 ms apart make 21 attempts and about one second of
  // waiting before -1025.
  for (int retry = 0;; ++retry) {
    const auto r = t.serial.Open(path, &error);
    if (r == platform::SerialPort::OpenResult::kOk) break;
    if (r == platform::SerialPort::OpenResult::kDenied) {
      // Not busy: this user may not open the device, and waiting will not
      // change that. The hint names the group whose members may.
      const std::string group = platform::SerialPort::OwningGroup(path);
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because access is denied (add the user to group " +
                 (group.empty() ? std::string("?") : group) + " of the device):",
             std::u16string_view(t.devicepath.data(), t.devicepath.size()));
      return -19;
    }
    if (r == platform::SerialPort::OpenResult::kFailed) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because open() failed with", error);
      return -19;
    }
    if (retry >= kOpenRetries) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -1025 because the port is in use, errno", error);
      return -1025;
    }
    platform::SleepMs(kOpenRetryMs);
  }

  if (t.baudrate == 0) t.baudrate = kDefaultBaud;
  if (!t.serial.Configure(t.baudrate, UsesCtsFlowControl(pad))) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because the port refused baud rate",
           static_cast<int>(t.baudrate));
    t.serial.Close();
    return -19;
  }
  t.serial.Purge();

  // The write event and the close event exist before the first write.
  t.closeevent.Reset();
  t.stopevent.Reset();
  t.readevent.Reset();
  t.commevent.Reset();
  t.writeevent.Reset();

  // An escape followed by a flag makes the pad drop any partial frame.
  static constexpr uint8_t kSync[2] = {kSerialEscape, kSerialFlag};
  (void)WritePad(pad, kSync, sizeof kSync, kSyncWriteTimeoutMs);

  std::fill(std::begin(t.usbmanufacturer), std::end(t.usbmanufacturer), u'\0');
  std::fill(std::begin(t.usbproduct), std::end(t.usbproduct), u'\0');
  std::fill(std::begin(t.usbserial), std::end(t.usbserial), u'\0');

  const LinkSettings& s = Settings();
  // Takes the larger of the two size settings because BufferLimit picks one or the other by pad
  // family and then clamps to xmitbufsize.
  const uint32_t xmitsize = std::max(s.comimagexmitbufsize.load(), s.vcomimagexmitbufsize.load());
  t.readbuf = platform::HeapNewArray<uint8_t>(kReadBufferSize);
  pad->link.xmitbuf = platform::HeapNewArray<uint8_t>(xmitsize);
  // Both buffers are dropped and the port closed, so a failed open holds nothing.
  if (!t.readbuf || !pad->link.xmitbuf) {
    FreeBuffers(pad);
    t.serial.Close();
    ApiLogText("TolvarinAPIComm: OpenSerialPadComm() returns -18 because of memory");
    return -18;
  }
  t.readbufsize = kReadBufferSize;
  pad->link.xmitbufsize = xmitsize;
  pad->link.xmitbuflen = 0;
  t.deframer = SerialDeframer{};
  pad->link.recvmsgevent.Reset();

  // The buffers must exist before the thread starts, because SerialReadThread takes readbuf and
  // its size only once.
  if (!t.readthread.Start([pad] { kSerialTransport.readthread(pad); }, "SerialReadThread", true)) {
    FreeBuffers(pad);
    t.serial.Close();
    ApiLogText("TolvarinAPIComm: OpenSerialPadComm() returns -19 because the read thread could not be created");
    return -19;
  }
  return 0;
}

void CloseSerialPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  // stopevent and Interrupt come before Stop so a thread waiting on the port can return
  // (kInterrupted ends the read loop).
  t.stopevent.Set();
  t.serial.Interrupt();
  if (t.readthread.Running()) t.readthread.Stop(&t.closeevent);
  t.closeevent.Set();
  // Freed only after the thread has stopped, since SerialReadThread reads into readbuf through a
  // raw pointer.
  FreeBuffers(pad);
  t.serial.Close();  // restores the saved settings and discards pending bytes
}

int WritePad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t timeout_ms) {
  platform::SerialPort& port = pad->transport.serial;
  if (!port.IsOpen()) return -1;
  switch (port.Write(bytes, count, timeout_ms)) {
    case platform::SerialPort::WriteResult::kDone:
      return 0;
    case platform::SerialPort::WriteResult::kInterrupted:
      return 0;  // the link is being closed
    case platform::SerialPort::WriteResult::kTimeout:
      ApiLog("TolvarinAPIComm: WritePad() returns -1 because of a timeout, ms", static_cast<int>(timeout_ms));
      return -1;
    default:
      ApiLog("TolvarinAPIComm: WritePad() returns -1 because write() failed with", errno);
      return -1;
  }
}

void SerialReadThread(PadDesk* pad) {
  TransportState& t = pad->transport;
  platform::SerialPort& port = t.serial;
  uint8_t* buffer = t.readbuf.get();
  const uint32_t size = t.readbufsize;
  // Passes on whatever is still buffered (used before giving up on the port).
  auto drain = [&] {
    long n;
    while ((n = port.Read(buffer, size)) > 0) SerialProcRead(pad, buffer, static_cast<uint32_t>(n));
  };
  for (;;) {
    if (t.closeevent.IsSet()) break;
    // The 100 ms poll bounds how long a set closeevent goes unnoticed.
    const auto w = port.WaitReadable(kReadPollMs);
    if (w == platform::SerialPort::WaitResult::kTimeout) continue;
    if (w == platform::SerialPort::WaitResult::kInterrupted) break;
    if (w == platform::SerialPort::WaitResult::kReadable) {
      const long n = port.Read(buffer, size);
      if (n > 0) {
        SerialProcRead(pad, buffer, static_cast<uint32_t>(n));
        continue;
      }
      if (n == 0) continue;
    } else {
      // Any other wait result (error or hang-up) first passes on the bytes still readable, so
      // frames received before the failure are delivered.
      drain();
    }
    // While the link is closing a failing port is expected, and the thread ends without reporting
    // a disconnect.
    if (t.closeevent.IsSet()) break;
    // Read error or hang-up: the device is gone (cable pulled, adapter
    // removed, the other end of a pseudo-terminal closed).
    ApiLog("TolvarinAPIComm: SerialReadThread() ends because the port failed, errno", errno);
    ReportDisconnect(pad);
    return;
  }
}

namespace {

// Builds the frame on the stack and writes it at once, bypassing the transmit buffer, with a 2 s
// timeout.
int SerialWriteMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  uint8_t frame[kMaxFrame];
  const int n = SerialBuildFrame(frame, msg->msg, msg->len);
  return WritePad(pad, frame, static_cast<uint32_t>(n), kWriteTimeoutMs);
}

// How many buffered bytes one write may carry.
uint32_t BufferLimit(const PadDesk* pad) {
  const LinkSettings& s = Settings();
  uint32_t limit;
  // Example: with 4096 from the chosen setting and an xmitbufsize of 2048, one write carries at
  // most 2048 bytes.
  if (pad->transport.vchannel) limit = pad->transport.vcpacketlimit;
  else if (IsUsbFamilyMember(pad)) limit = s.vcomimagexmitbufsize.load();
  else limit = s.comimagexmitbufsize.load();
  return std::min(limit, pad->link.xmitbufsize);
}

int SerialFlush(PadDesk* pad) {
  LinkState& l = pad->link;
  const LinkSettings& s = Settings();
  const uint32_t pause = IsUsbFamilyMember(pad) ? s.vcomimagexmitbufpause.load() : s.comimagexmitbufpause.load();
  // Enough time for the bytes at the port's rate, plus a fixed margin.
  const uint32_t timeout = pad->transport.baudrate * l.xmitbuflen / 10000u + 2000u;
  const uint32_t start = platform::TickCount();
  const int ret = WritePad(pad, l.xmitbuf.get(), l.xmitbuflen, timeout);
  const uint32_t elapsed = platform::TickCount() - start;
  // At least `pause` ms pass from the start of the write to the return: a write taking 20 ms with
  // a pause of 50 sleeps 30 ms.
  if (elapsed < pause) platform::SleepMs(pause - elapsed);
  // The buffer is emptied whatever the write returned, so the bytes of a failed write are not sent
  // again.
  l.xmitbuflen = 0;
  return ret;
}

// Frames go into the buffer back to back.
int SerialBufferMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  LinkState& l = pad->link;
  uint8_t frame[kMaxFrame];
  const uint32_t n = static_cast<uint32_t>(SerialBuildFrame(frame, msg->msg, msg->len));
  int ret = 0;
  // Writes out what is buffered, through PadCommFlushMsgBuffer, when this frame would take the
  // buffer past BufferLimit; that status is what this call returns.
  if (l.xmitbuflen + n > BufferLimit(pad)) ret = PadCommFlushMsgBuffer(pad);
  if (n > l.xmitbufsize) return PadCommPutMsg(pad, msg);  // a frame larger than the whole buffer
  std::memcpy(l.xmitbuf.get() + l.xmitbuflen, frame, n);
  l.xmitbuflen += n;
  return ret;
}

}  // namespace

namespace vx::link {

// Entries follow the field order of Transport: name, open, close, write, buffer, flush,
// readthread.
const Transport kSerialTransport = {
    "serial", OpenSerialPadComm, CloseSerialPadComm, SerialWriteMsg, SerialBufferMsg, SerialFlush, SerialReadThread,
};

}  // namespace vx::link
