/*
 * Carries a pad's serial frames over a remote-session virtual channel. OpenVcPadComm takes the
 * port's named lock, sizes packets from the session's client buffer and opens the channel. It then
 * runs the version and open handshake and starts CVCReadThread, which feeds each received packet
 * to VcProcessPacket. Each write goes out as one data packet, either a single frame or the
 * collected transmit buffer. CloseVcPadComm stops the thread before it exchanges the session and
 * log packets, since all of them read the same channel, and then closes the channel and releases
 * the lock.
 */
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "link/api_log.h"
#include "link/link_hooks.h"
#include "link/link_settings.h"
#include "link/notify.h"
#include "link/serial_link.h"
#include "link/transport.h"
#include "link/vc_link.h"
#include "link/vc_packet.h"
#include "platform/exclusive_file.h"
#include "platform/local_time.h"
#include "platform/tick_count.h"
#include "platform/utf16.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

// The client buffer size must be at least this. kPacketReserve is taken off it and kMaxPacketLimit
// caps the rest, so the packet limit lies between 132 and 2000.
constexpr uint32_t kMinPacketLimit = 144;
constexpr uint32_t kPacketReserve = 12;
constexpr uint32_t kMaxPacketLimit = 2000;
constexpr size_t kMaxChannelName = 15;
constexpr int kMaxFrame = 2 * 64 + 6;
constexpr uint32_t kReadFailurePauseMs = 10;

// Null when no virtual channel API is set in the hooks; OpenVcPadComm checks this first, and
// CloseChannel checks it again.
const platform::VirtualChannelApi* Api() { return Hooks().vcapi.load(); }

// The port name in UTF-8, cut to its first 15 bytes; the lock name is built from it as well.
std::string ChannelName(const PadDesk* pad) {
  std::string name = platform::ToUtf8(std::u16string_view(pad->transport.portname));
  if (name.size() > kMaxChannelName) name.resize(kMaxChannelName);
  return name;
}

// Sends one host packet; false when the write failed or was short.
bool Send(PadDesk* pad, uint32_t type, const uint8_t* data = nullptr, uint32_t n = 0) {
  const platform::VirtualChannelApi* api = Api();
  uint8_t packet[kVcHeader + kMaxPacketLimit];
  // Rejected before building, since `packet` holds only the header plus kMaxPacketLimit bytes.
  if (n > kMaxPacketLimit) return false;
  const uint32_t length = BuildVcPacket(packet, type, data, n);
  uint32_t written = 0;
  if (!api->write(pad->transport.vchannel, reinterpret_cast<const char*>(packet), length, &written)) return false;
  // A short write counts as a failure.
  return written == length;
}

enum class Read { kPacket, kTimeout, kFailed };

Read ReadPacket(PadDesk* pad, uint32_t timeout_ms, uint8_t* buffer, uint32_t* n) {
  // Cleared first so that a stale ETIMEDOUT is not taken for this read's timeout.
  errno = 0;
  if (Api()->read(pad->transport.vchannel, timeout_ms, reinterpret_cast<char*>(buffer), kVcReadBuffer, n))
    return Read::kPacket;
  // A failed read with ETIMEDOUT is a timeout; any other errno, including 0, is a failure.
  return errno == ETIMEDOUT ? Read::kTimeout : Read::kFailed;
}

// Asks the client for its version until VCTimeoutStd has passed. 0, -19, or
// the code of an error report.
int QueryVersion(PadDesk* pad) {
  TransportState& t = pad->transport;
  // Set before anything can fail, so vcpeerversion is never kVcVersionUnknown after this call, and
  // OpenVcPadComm will not ask again.
  t.vcpeerversion = kVcVersionNone;
  if (!Send(pad, kVcVersionQuery)) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because the version query failed, errno", errno);
    return -19;
  }
  const uint32_t wait = Settings().cvctimeoutstd.load();
  const uint32_t start = platform::TickCount();
  uint8_t buffer[kVcReadBuffer];
  while (platform::TickCount() - start < wait) {
    uint32_t n = 0;
    const Read r = ReadPacket(pad, wait, buffer, &n);
    if (r == Read::kTimeout) {
      ApiLogText("TolvarinAPIComm: OpenSerialPadComm() WFVirtualChannelRead() timed out waiting for the version");
      continue;
    }
    if (r == Read::kFailed) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because WFVirtualChannelRead() failed, errno", errno);
      return -19;
    }
    VcPacket p;
    if (!ParseVcPacket(buffer, n, &p)) continue;
    // A first word above 99 is an error report, and its second word becomes the open's result.
    if (p.word0 > kVcMaxCounter) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() couldn't read version number and returns",
             static_cast<int32_t>(p.word1));
      return static_cast<int32_t>(p.word1);
    }
    // Counter packets 1..99 are not replies; only a first word of 0 is.
    if (p.word0 != 0) continue;
    const uint32_t length = std::min(p.word1, p.datalen);
    // Uses the smaller of the declared and the received length. Replies under 8 bytes are skipped
    // and the wait goes on.
    if (length < 8) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() couldn't parse version number because datalength =",
             static_cast<int>(p.word1));
      continue;
    }
    const int32_t version = ParseVcVersion(p.data, length);
    if (version == kVcVersionNone) {
      ApiLogText("TolvarinAPIComm: OpenSerialPadComm() couldn't parse version number");
    }
    // A failed parse is still stored (0 or -2). Both are below every version threshold, so the
    // open goes on as with an old client.
    t.vcpeerversion = version;
    return 0;
  }
  // Running out of time leaves kVcVersionNone in place and still returns 0.
  return 0;
}

// Waits up to VCTimeoutOpen for the client's open reply; running out of time
// continues the open. 0, -19, or the code of an error report.
int AwaitOpenReply(PadDesk* pad) {
  const uint32_t wait = Settings().cvctimeoutopen.load();
  const uint32_t start = platform::TickCount();
  uint8_t buffer[kVcReadBuffer];
  while (platform::TickCount() - start < wait) {
    uint32_t n = 0;
    const Read r = ReadPacket(pad, wait, buffer, &n);
    if (r == Read::kTimeout) {
      ApiLogText("TolvarinAPIComm: OpenSerialPadComm() WFVirtualChannelRead() timed out waiting for the open reply");
      continue;
    }
    if (r == Read::kFailed) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because WFVirtualChannelRead() failed, errno", errno);
      return -19;
    }
    VcPacket p;
    if (!ParseVcPacket(buffer, n, &p)) continue;
    if (p.word0 > kVcMaxCounter) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() couldn't open pad and returns", static_cast<int32_t>(p.word1));
      return static_cast<int32_t>(p.word1);
    }
    // Only a reply whose two words are both zero completes the open; other packets are passed
    // over.
    if (p.word0 == 0 && p.word1 == 0) return 0;
  }
  ApiLogText("TolvarinAPIComm: OpenSerialPadComm() got no open reply in time and goes on");
  return 0;
}

// Fetches the client's log into the virtual channel log file of the day.
void RetrieveClientLog(PadDesk* pad) {
  if (!Send(pad, kVcGetLog)) {
    ApiLogText("TolvarinAPIComm: CloseSerialPadComm() could not request the client's log");
    return;
  }
  platform::FilePtr file;
  // Log packets count up from 0 and wrap after 99; any mismatch stops the transfer.
  uint32_t expected = 0;
  uint8_t buffer[kVcReadBuffer];
  for (;;) {
    uint32_t n = 0;
    if (ReadPacket(pad, Settings().cvctimeoutstd.load(), buffer, &n) != Read::kPacket) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() couldn't read log file, errno", errno);
      return;
    }
    VcPacket p;
    if (!ParseVcPacket(buffer, n, &p)) return;
    if (p.word0 > kVcMaxCounter) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() Virtual Channel reported error", static_cast<int32_t>(p.word1));
      return;
    }
    if (p.word0 != expected) {
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() couldn't read log file because because of invalid count ",
             static_cast<int>(p.word0));
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() internal count = ", static_cast<int>(expected));
      return;
    }
    // Opened only after a valid packet has arrived, so an error or a failed read before that
    // creates no file.
    if (!file) {
      const platform::LocalTime now = platform::Now();
      char name[40];
      // The name is VXVCPad2 for contype 2, otherwise VXVCPad, followed by the local date as a
      // four-digit year and a two-digit month and day.
      std::snprintf(name, sizeof name, "%s-%04d%02d%02d.log", pad->info.contype == 2 ? "VXVCPad2" : "VXVCPad",
                    now.year, now.month, now.day);
      const std::string path = platform::ToUtf8(LogDirectory()) + "/" + name;
      // Appended to like the other logs: readable meanwhile, one writer at a time.
      int error = 0;
      file = platform::OpenAppendDenyWriters(path, &error);
      if (!file) {
        ApiLog("TolvarinAPIComm: CloseSerialPadComm() could not open the virtual channel log, errno", error);
        return;
      }
    }
    // Clamped to the declared length, the bytes received and 1000.
    const uint32_t length = std::min({p.word1, p.datalen, kVcMaxData});
    std::fwrite(p.data, 1, length, file.get());
    std::fflush(file.get());
    expected = (expected + 1) % (kVcMaxCounter + 1);
    // A full 1000-byte packet means more follow; a shorter one, even an empty one, ends the log.
    if (p.word1 < kVcMaxData) return;
  }
}

// The sizes and lengths are zeroed together with the buffers, so they never describe a freed
// buffer.
void FreeBuffers(PadDesk* pad) {
  pad->transport.readbuf.reset();
  pad->transport.readbufsize = 0;
  pad->link.xmitbuf.reset();
  pad->link.xmitbufsize = 0;
  pad->link.xmitbuflen = 0;
}

void CloseChannel(PadDesk* pad) {
  TransportState& t = pad->transport;
  // The lock is released even when no channel is open, which lets every failure path after Acquire
  // use this.
  if (t.vchannel && Api()) Api()->close(t.vchannel);
  t.vchannel = nullptr;
  t.vclock.Release();
}

}  // namespace

int OpenVcPadComm(PadDesk* pad) {
  const platform::VirtualChannelApi* api = Api();
  TransportState& t = pad->transport;
  const std::string name = ChannelName(pad);
  if (!api) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -1024 because virtual channels are not available:",
           std::u16string_view(t.portname));
    return -1024;
  }
  // 1. The port is this process's while the lock is held.
  int error = 0;
  // kBusy means another process holds this port's named lock; any other non-owned result is a
  // failure of the lock itself.
  switch (t.vclock.Acquire("TolvarinAPIMutex" + name, &error)) {
    case platform::NamedLock::Result::kOwned:
      break;
    case platform::NamedLock::Result::kBusy:
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -1025 because another process uses", std::u16string_view(t.portname));
      return -1025;
    default:
      ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because CreateMutex() failed, errno", error);
      return -19;
  }
  void* info = nullptr;
  uint32_t bytes = 0;
  // The first four bytes of the answer are the client buffer size. No data, or fewer than four
  // bytes, fails the open.
  if (!api->query(nullptr, platform::kWfCurrentSession, platform::kWfClientBufferSize, &info, &bytes) || !info ||
      bytes < 4) {
    if (info) api->freememory(info);
    t.vclock.Release();
    ApiLogText("TolvarinAPIComm: OpenSerialPadComm() returns -19 because WFQuerySessionInformationW() failed");
    return -19;
  }
  uint32_t limit = 0;
  std::memcpy(&limit, info, 4);
  api->freememory(info);
  if (limit < kMinPacketLimit) {
    t.vclock.Release();
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because WFQuerySessionInformationW() returned a buffer size of",
           static_cast<int>(limit));
    return -19;
  }
  // Example: a client buffer of 1600 gives 1588, and one of 5000 gives 2000. The result bounds
  // WriteVcPad and sizes the transmit buffer.
  t.vcpacketlimit = std::min(limit - kPacketReserve, kMaxPacketLimit);
  ApiLog("TolvarinAPIComm: OpenSerialPadComm() buffer size is", static_cast<int>(t.vcpacketlimit));
  t.vchannel = api->open(nullptr, platform::kWfCurrentSession, name.c_str());
  // 2.
  if (!t.vchannel) {
    t.vclock.Release();
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because WFVirtualChannelOpen() failed, errno", errno);
    return -19;
  }
  // From here on the channel is open, so each failure closes it, which also releases the lock, and
  // frees any buffers.
  auto fail = [&](int code) {
    CloseChannel(pad);
    FreeBuffers(pad);
    return code;
  };
  // 3. The version is asked once per descriptor.
  if (t.vcpeerversion == kVcVersionUnknown) {
    if (const int ret = QueryVersion(pad); ret != 0) return fail(ret);
  }
  // 4.
  const int32_t version = t.vcpeerversion;
  ApiLogHex("TolvarinAPIComm: OpenSerialPadComm() client version", static_cast<uint32_t>(version));
  if (Settings().vclog.load() && version >= kVcVersionLogging) {
    // The 32-bit value 1, then a zero byte.
    static constexpr uint8_t kOn[5] = {1, 0, 0, 0, 0};
    if (Send(pad, kVcEnableLog, kOn, sizeof kOn)) ApiLogText("TolvarinAPIComm: OpenSerialPadComm() enabled VC logging");
    else ApiLogText("TolvarinAPIComm: OpenSerialPadComm() could not enable VC logging");
  }
  // A failed session packet is only logged; the open request still goes out.
  if (version >= kVcVersionSession && !Send(pad, kVcSession))
    ApiLogText("TolvarinAPIComm: OpenSerialPadComm() could not send the session packet");
  if (!Send(pad, kVcOpenRequest)) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because the open request failed, errno", errno);
    return fail(-19);
  }
  // 5.
  if (version >= kVcVersionSession) {
    // Clients below the session threshold send no open reply, so only clients at or above it are
    // waited for.
    if (const int ret = AwaitOpenReply(pad); ret != 0) return fail(ret);
  }
  // 6. The common steps of a serial port.
  std::fill(std::begin(t.usbmanufacturer), std::end(t.usbmanufacturer), u'\0');
  std::fill(std::begin(t.usbproduct), std::end(t.usbproduct), u'\0');
  std::fill(std::begin(t.usbserial), std::end(t.usbserial), u'\0');
  // The read buffer holds one full packet with its header. The transmit buffer holds one packet
  // limit of data, the most WriteVcPad accepts.
  t.readbuf = platform::HeapNewArray<uint8_t>(kVcReadBuffer);
  pad->link.xmitbuf = platform::HeapNewArray<uint8_t>(t.vcpacketlimit);
  if (!t.readbuf || !pad->link.xmitbuf) {
    ApiLogText("TolvarinAPIComm: OpenSerialPadComm() returns -18 because of memory");
    return fail(-18);
  }
  t.readbufsize = kVcReadBuffer;
  pad->link.xmitbufsize = t.vcpacketlimit;
  pad->link.xmitbuflen = 0;
  // -1 lets the first received packet set the counter sequence.
  t.deframer = SerialDeframer{};
  t.vcexpected = -1;
  // Reset so that a close signalled during an earlier session does not end the new read thread at
  // once.
  t.closeevent.Reset();
  t.stopevent.Reset();
  pad->link.recvmsgevent.Reset();
  // vcstop supplies the descriptor that readex waits on besides the channel, so CloseVcPadComm can
  // wake a blocked read.
  if (!t.vcstop.Open()) {
    ApiLog("TolvarinAPIComm: OpenSerialPadComm() returns -19 because the stop event could not be created, errno", errno);
    return fail(-19);
  }
  // Runs through the transport table's readthread entry, which is CVCReadThread.
  if (!t.readthread.Start([pad] { kVcTransport.readthread(pad); }, "CVCReadThread", true)) {
    t.vcstop.Close();
    ApiLogText("TolvarinAPIComm: OpenSerialPadComm() returns -19 because the read thread could not be created");
    return fail(-19);
  }
  return 0;
}

void CloseVcPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  // All three signals come before Stop: vcstop wakes a read blocked in readex, and closeevent ends
  // the thread's loop.
  t.stopevent.Set();
  t.vcstop.Signal();
  t.closeevent.Set();
  if (t.readthread.Running()) t.readthread.Stop(&t.closeevent);
  // The read thread has been stopped, so the log replies read here reach this code alone.
  if (t.vchannel && Api()) {
    const int32_t version = t.vcpeerversion;
    if (version >= kVcVersionSession && !Send(pad, kVcSession))
      ApiLogText("TolvarinAPIComm: CloseSerialPadComm() could not send the session packet");
    if (Settings().vclog.load() && version >= kVcVersionLogging) RetrieveClientLog(pad);
  }
  // Also releases the port's lock.
  CloseChannel(pad);
  t.vcstop.Close();
  FreeBuffers(pad);
}

int WriteVcPad(PadDesk* pad, const uint8_t* bytes, uint32_t count) {
  // The count includes the serial framing, since callers pass whole frames or the collected
  // buffer.
  if (count > pad->transport.vcpacketlimit) {
    ApiLog("TolvarinAPIComm: WritePad() returns -1 because anzahl =", static_cast<int>(count));
    return -1;
  }
  if (!pad->transport.vchannel || !Send(pad, kVcData, bytes, count)) {
    ApiLog("TolvarinAPIComm: WritePad() returns -1 because WFVirtualChannelWrite() failed, errno", errno);
    return -1;
  }
  return 0;
}

void CVCReadThread(PadDesk* pad) {
  TransportState& t = pad->transport;
  const platform::VirtualChannelApi* api = Api();
  uint8_t* buffer = t.readbuf.get();
  while (!t.closeevent.IsSet()) {
    uint32_t n = 0;
    errno = 0;
    // readex also returns when vcstop's descriptor is signalled, which is how a close interrupts a
    // waiting read.
    if (!api->readex(t.vchannel, t.vcstop.fd(), reinterpret_cast<char*>(buffer), t.readbufsize, &n)) {
      // A failure caused by a close ends the thread without logging.
      if (t.closeevent.IsSet() || t.stopevent.IsSet()) break;
      if (errno == ENOTCONN) {
        // The client side is gone (the relay ended, the session dropped):
        // nothing will come any more, as with a serial hang-up.
        ApiLogText("TolvarinAPIComm: CVCReadThread() ends because the channel was closed by the client");
        ReportDisconnect(pad);
        return;
      }
      ApiLog("TolvarinAPIComm: CVCReadThread(): WFVirtualChannelReadEx() returned, errno", errno);
      // Any other failure is retried after a 10 ms pause instead of ending the thread.
      platform::SleepMs(kReadFailurePauseMs);
      continue;
    }
    // vcexpected carries the counter from one packet to the next.
    VcProcessPacket(pad, buffer, n, &t.vcexpected);
    std::this_thread::yield();
  }
}

namespace {

int VcWriteMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  uint8_t frame[kMaxFrame];
  // The message is framed as for a serial port and sent as one data packet.
  const int n = SerialBuildFrame(frame, msg->msg, msg->len);
  return WriteVcPad(pad, frame, static_cast<uint32_t>(n));
}

int VcFlush(PadDesk* pad) {
  LinkState& l = pad->link;
  const int ret = WriteVcPad(pad, l.xmitbuf.get(), l.xmitbuflen);
  // Emptied even when the write fails, so a failed batch is not sent again.
  l.xmitbuflen = 0;
  return ret;
}

}  // namespace

namespace vx::link {

// Buffered frames are collected as on a serial port, up to the packet limit.
const Transport kVcTransport = {
    "virtual channel", OpenVcPadComm, CloseVcPadComm, VcWriteMsg, SerialBufferMsg, VcFlush, CVCReadThread,
};

}  // namespace vx::link
