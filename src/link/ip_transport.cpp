/*
 * Carries pad messages over a TCP connection. OpenIPPadComm connects, gives every family but Faxon
 * a transmit buffer, resets the events and starts IPReadThread; CloseIPPadComm sets the close
 * event, wakes the socket and stops that thread before freeing anything. WriteIPPad wraps each
 * payload in an eight-byte header from IPBuildHeader, sometimes after a size-announcement frame.
 * SendIPPad pushes the bytes and then waits for the ack event that the read thread sets when an
 * acknowledgement packet arrives. The read thread splits the stream into 4-byte ack or error
 * packets and kIpRecordSize records, and passes the records to DeliverReceived. The functions
 * reach the link layer through the kIpTransport table.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <cerrno>
#include <string>
#include <thread>

#include "link/api_log.h"
#include "link/ip_link.h"
#include "link/link_settings.h"
#include "link/notify.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"
#include "link/recv_queue.h"
#include "link/transport.h"
#include "platform/tick_count.h"
#include "platform/utf16.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

// A connect that runs past this returns -20, which OpenIPWithRetry tries once more.
constexpr int kConnectTimeoutMs = 500;
// Capacity of the transmit buffer; IPBufferMsg fills it only up to the smaller of this and
// IPPayloadLimit.
constexpr uint32_t kXmitBufSize = 1008;
// SendIPPad gives up once send() has kept blocking for this long, counted from the start of the
// whole send and sleeping kSendRetryMs between tries, so at most about 200 retries.
constexpr uint32_t kSendBlockedLimitMs = 2000;
constexpr uint32_t kSendRetryMs = 10;
// The ack wait is this plus the additionalipwaittime setting, 2000 + 50 = 2050 ms with the
// default, and it is cut into kAckSliceMs waits so a lost link is noticed within one slice.
constexpr uint32_t kAckWaitMs = 2000;
constexpr uint32_t kAckSliceMs = 50;
// The read thread wakes at least this often to check the close event.
constexpr int kReadPollMs = 100;
constexpr uint32_t kKeepAliveIdleMs = 5000;
constexpr uint32_t kKeepAliveIntervalMs = 1000;
// An incoming packet is judged by its first byte once four bytes are held.
constexpr uint8_t kPacketAck = 0x06;
constexpr uint8_t kPacketError = 0x15;
constexpr uint32_t kCloseRetryMs = 10;

// A descriptor being checked during enumeration has no list index yet.
bool HasRealIndex(const PadDesk* pad) { return static_cast<int32_t>(pad->info.index) >= 0; }

// Firmware that reads the frame length in network byte order.
bool BigEndianLength(const PadDesk* pad) { return IsBryla(pad) && !FwAtLeast(pad, 1, 6); }

// The families that are told the per-message size before a buffered block.
bool NeedsSizeAnnouncement(const PadDesk* pad) { return !IsFaxon(pad) && !IsBryla(pad); }

// Zero sizes together with the null buffer make PadCommPutBufferedMsg send directly and
// PadCommFlushMsgBuffer do nothing.
void FreeBuffers(PadDesk* pad) {
  pad->link.xmitbuf.reset();
  pad->link.xmitbufsize = 0;
  pad->link.xmitbuflen = 0;
}

// Takes the second byte of an error packet; any code above 3 falls through to the default text.
const char* PadErrorText(uint8_t code) {
  switch (code) {
    case 0: return "No connection on USB!";
    case 1: return "Error on setup send!";
    case 2: return "Error Setup = less than 8 byte!";
    case 3: return "Error on transmit send!";
    default: return "Unkown error!";
  }
}

// Waits for the pad's acknowledgement; a lost link ends the wait at once.
bool AwaitAck(PadDesk* pad, uint32_t timeout_ms) {
  // The loss is tested before the event because the read thread also sets this event after
  // reporting a disconnect; that wake must not count as an acknowledgement. Unsigned subtraction
  // keeps the elapsed time right across a tick counter wrap.
  const uint32_t start = platform::TickCount();
  for (;;) {
    if (IsLinkLost(pad)) return false;
    if (pad->transport.ackevent.IsSet()) return true;
    const uint32_t elapsed = platform::TickCount() - start;
    if (elapsed >= timeout_ms) return false;
    (void)pad->transport.ackevent.Wait(std::min(kAckSliceMs, timeout_ms - elapsed));
  }
}

// A network pad that is gone is closed by its read thread. A close running
// in another thread is left to finish (it sets the close event and waits
// for this thread); an exchange holding the link lets go of it at once, the
// loss having woken it.
void CloseLostLink(PadDesk* pad) {
  // The lock is only tried, never waited for, because a close holding it may itself be waiting for
  // this thread to end. The loop retries every kCloseRetryMs until the lock is free or the close
  // event shows that another close has taken over.
  for (;;) {
    if (pad->transport.closeevent.IsSet()) return;
    std::unique_lock lock(pad->link.linklock, std::try_to_lock);
    if (lock.owns_lock()) {
      ClosePadComm(pad);  // stopping this thread from inside it only lets it go
      return;
    }
    platform::SleepMs(kCloseRetryMs);
  }
}

}  // namespace

// WriteIPPad rejects any payload above this limit, and IPBufferMsg flushes before going past it.
uint32_t IPPayloadLimit(const PadDesk* pad) { return IsBryla(pad) ? kIpPayloadBryla : kIpPayloadOther; }

// Byte 5 is 0xFE for a size announcement and 0xFF for data. Bytes 6 and 7 hold only the low 16
// bits of count, in the pad's byte order: 300 (0x012C) is written as 2C 01, or as 01 2C for Bryla
// firmware below 1.6.
void IPBuildHeader(const PadDesk* pad, uint8_t* header, uint32_t count, bool announce) {
  header[0] = 0x00;
  header[1] = header[2] = header[3] = 0xFF;
  header[4] = 0xFF;
  header[5] = announce ? 0xFE : 0xFF;
  if (BigEndianLength(pad)) {
    header[6] = static_cast<uint8_t>(count >> 8);
    header[7] = static_cast<uint8_t>(count);
  } else {
    header[6] = static_cast<uint8_t>(count);
    header[7] = static_cast<uint8_t>(count >> 8);
  }
}

int OpenIPPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  // The port name is stored as UTF-16 and Connect takes UTF-8.
  const std::string address = platform::ToUtf8(std::u16string_view(t.portname));
  int error = 0;
  // A bad address and a failed socket() give -19; a timeout and any other connect failure give
  // -20. Only -20 is retried by OpenIPWithRetry.
  switch (t.tcp.Connect(address, t.ipport, kConnectTimeoutMs, &error)) {
    case platform::TcpSocket::ConnectResult::kOk:
      break;
    case platform::TcpSocket::ConnectResult::kBadAddress:
      ApiLog("TolvarinAPIComm: OpenIPPadComm() returns -19 because the address is not IPv4:", std::u16string_view(t.portname));
      return -19;
    case platform::TcpSocket::ConnectResult::kSystem:
      ApiLog("TolvarinAPIComm: OpenIPPadComm() returns -19 because socket() failed with", error);
      return -19;
    case platform::TcpSocket::ConnectResult::kTimeout:
      ApiLogText("TolvarinAPIComm: OpenIPPadComm() returns -20 because of Timeout in select()");
      return -20;
    default:
      ApiLog("TolvarinAPIComm: OpenIPPadComm() returns -20 because connect() failed with", error);
      return -20;
  }
  std::fill(std::begin(t.usbmanufacturer), std::end(t.usbmanufacturer), u'\0');
  std::fill(std::begin(t.usbproduct), std::end(t.usbproduct), u'\0');
  std::fill(std::begin(t.usbserial), std::end(t.usbserial), u'\0');
  // Faxon pads get no transmit buffer, so each of their buffered messages is sent on its own.
  if (!IsFaxon(pad)) {
    pad->link.xmitbuf = platform::HeapNewArray<uint8_t>(kXmitBufSize);
    if (!pad->link.xmitbuf) {
      t.tcp.Close();
      ApiLogText("TolvarinAPIComm: OpenIPPadComm() returns -18 because xmitbuf could not be allocated");
      return -18;
    }
    pad->link.xmitbufsize = kXmitBufSize;
    pad->link.xmitbuflen = 0;
  }
  // Cleared before the thread starts so that a close or an ack left from an earlier connection
  // cannot end the new thread or satisfy its first send.
  t.closeevent.Reset();
  t.ackevent.Reset();
  pad->link.recvmsgevent.Reset();
  // On failure the buffer is freed and the socket closed, so nothing stays half open.
  if (!t.readthread.Start([pad] { kIpTransport.readthread(pad); }, "IPReadThread", true)) {
    FreeBuffers(pad);
    t.tcp.Close();
    ApiLogText("TolvarinAPIComm: OpenIPPadComm() returns -19 because the read thread could not be created");
    return -19;
  }
  return 0;
}

void CloseIPPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  // The close event is set before Interrupt wakes the read thread. The thread then sees the event
  // and returns without reporting a disconnect. The buffer and socket are released only after the
  // thread has been stopped, so it never reads a closed socket.
  t.closeevent.Set();
  t.tcp.Interrupt();
  if (t.readthread.Running()) t.readthread.Stop(&t.closeevent);
  FreeBuffers(pad);
  t.tcp.Close();
}

// A zero count sends nothing and returns 0. A nonzero announce sends its low byte in a 2-byte
// frame (0x02, announce) ahead of the data, for every family except Faxon and Bryla. Each of the
// two frames waits for its own ack.
int WriteIPPad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t announce) {
  if (count == 0) return 0;
  if (count > IPPayloadLimit(pad)) {
    ApiLog("TolvarinAPIComm: WriteIPPad() returns -20 because anzahl = ", static_cast<int>(count));
    return -20;
  }
  if (announce != 0 && NeedsSizeAnnouncement(pad)) {
    uint8_t a[kIpFrameHeader + 2];
    IPBuildHeader(pad, a, 2, true);
    a[kIpFrameHeader] = 0x02;
    a[kIpFrameHeader + 1] = static_cast<uint8_t>(announce);
    if (const int ret = SendIPPad(pad, a, sizeof a); ret != 0) return ret;
  }
  uint8_t frame[kIpFrameHeader + kIpPayloadOther];
  IPBuildHeader(pad, frame, count, false);
  std::memcpy(frame + kIpFrameHeader, bytes, count);
  return SendIPPad(pad, frame, kIpFrameHeader + count);
}

// The ack event is reset before any byte goes out, so an acknowledgement left from an earlier
// frame cannot answer this one. The loop resumes after partial sends. Only a lost connection
// reports a disconnect; other socket errors just return -1.
int SendIPPad(PadDesk* pad, const uint8_t* bytes, uint32_t count) {
  TransportState& t = pad->transport;
  t.ackevent.Reset();
  const uint32_t start = platform::TickCount();
  uint32_t done = 0;
  while (done < count) {
    size_t sent = 0;
    int error = 0;
    const auto r = t.tcp.Send(bytes + done, count - done, &sent, &error);
    if (r == platform::TcpSocket::SendResult::kSent) {
      if (sent > count - done) {
        ApiLog("TolvarinAPIComm: SendIPPad() returns -1 because send() returned", static_cast<int>(sent));
        return -1;
      }
      done += static_cast<uint32_t>(sent);
      continue;
    }
    if (r == platform::TcpSocket::SendResult::kWouldBlock) {
      if (platform::TickCount() - start >= kSendBlockedLimitMs) {
        ApiLogText("TolvarinAPIComm: SendIPPad() returns -1 because send() persistently blocking");
        return -1;
      }
      platform::SleepMs(kSendRetryMs);
      continue;
    }
    ApiLog("TolvarinAPIComm: SendIPPad() returns -1 because send() result == SOCKET_ERROR, errno", error);
    if (r == platform::TcpSocket::SendResult::kLost) ReportDisconnect(pad);
    return -1;
  }
  // Faxon pads already in the list are not waited for, since their acks are dropped by the read
  // thread. During enumeration, when the index is negative, they are waited for like the others.
  if (IsFaxon(pad) && HasRealIndex(pad)) {
    ApiLogText("TolvarinAPIComm: SendIPPad() send() ok, ACK ignored");
    return 0;
  }
  if (AwaitAck(pad, Settings().additionalipwaittime.load() + kAckWaitMs)) {
    ApiLogText("TolvarinAPIComm: SendIPPad() send() ok, ACK received");
    return 0;
  }
  ApiLogText("TolvarinAPIComm: SendIPPad() returns -1 because send() ok, ACK missing");
  return -1;
}

// Runs until the close event, an interrupt or a connection failure. Only the failure path reports
// the disconnect and closes the link itself. If keep-alive cannot be set, the thread ends at once
// without doing either.
void IPReadThread(PadDesk* pad) {
  TransportState& t = pad->transport;
  platform::TcpSocket& sock = t.tcp;
  if (!sock.SetKeepAlive(kKeepAliveIdleMs, kKeepAliveIntervalMs)) {
    ApiLog("TolvarinAPIComm: IPReadThread() returns because keep-alive could not be set, errno", errno);
    return;
  }
  // record builds up partial reads across recv() calls; held counts the bytes gathered so far.
  uint8_t record[kIpRecordSize];
  int held = 0;
  bool heldack = false;
  int error = 0;
  const char* why = nullptr;
  // An acknowledgement that may be held back counts only once the next
  // message shows it was not for pen or position data.
  auto applyHeldAck = [&](uint8_t type) {
    if (!heldack) return;
    heldack = false;
    const uint8_t cls = type & NT_TYPMASKE;
    if (cls == 0x30 || cls == 0x40 || cls == 0x50) {
      ApiLogHex("TolvarinAPIComm: IPReadThread() discards ACK because message is of type", type);
    } else {
      t.ackevent.Set();
    }
  };
  for (;;) {
    // Checked on every kReadPollMs poll, even when no data arrives.
    if (t.closeevent.IsSet()) return;
    const auto w = sock.WaitReadable(kReadPollMs);
    if (w == platform::TcpSocket::WaitResult::kTimeout) continue;
    // The socket was woken by CloseIPPadComm's Interrupt; that close does the cleanup.
    if (w == platform::TcpSocket::WaitResult::kInterrupted) return;
    if (w == platform::TcpSocket::WaitResult::kError) {
      why = "the wait failed, errno";
      error = errno;
      break;
    }
    for (;;) {
      // The first four bytes are read alone to tell a packet from a record, then only the rest of
      // the record is read. For example, held 0 asks for 4, held 2 asks for 2, and held 4 asks for
      // kIpRecordSize - 4. A read never crosses into the next packet.
      const int want = held < 4 ? 4 - held : kIpRecordSize - held;
      const long n = sock.Recv(record + held, static_cast<size_t>(want), &error);
      // Nothing more to read for now; go back to waiting.
      if (n == platform::TcpSocket::kRecvWouldBlock) break;
      if (n <= 0) {
        why = n == 0 ? "the peer closed the connection" : "recv() failed, errno";
        break;
      }
      held += static_cast<int>(n);
      if (held == 4 && record[0] == kPacketError) {
        ApiLogText(std::string("TolvarinAPIComm: IPReadThread(): ") + PadErrorText(record[1]));
        held = 0;
      } else if (held == 4 && record[0] == kPacketAck) {
        held = 0;
        // An ack counts at once when its third byte is nonzero or the pad is a listed Bryla. A
        // listed Faxon's ack is dropped. Any other ack is held until the next record shows its
        // type.
        if (record[2] != 0 || (IsBryla(pad) && HasRealIndex(pad))) {
          t.ackevent.Set();
        } else if (IsFaxon(pad) && HasRealIndex(pad)) {
          ApiLogText("TolvarinAPIComm: IPReadThread() discards ACK because pad is Faxon");
        } else {
          heldack = true;
        }
      } else if (held == kIpRecordSize) {
        // The held ack is settled before the record is passed on.
        applyHeldAck(record[DAZIZEMSG_TYP]);
        held = 0;
        DeliverReceived(pad, record, kIpRecordSize, nullptr,
                        "TolvarinAPIComm: IPReadThread() continues because rqnext == ppad->recvmsgqout");
        // Lets the preprocessing thread run between records.
        std::this_thread::yield();
      }
    }
    if (why) break;
  }
  if (t.closeevent.IsSet()) return;  // our own close ended the connection
  ApiLog(std::string("TolvarinAPIComm: IPReadThread() ends because ") + why, error);
  // The same path as every other lost pad: exchanges end with -22 and the
  // opener is told once.
  ReportDisconnect(pad);
  // Wakes a SendIPPad waiting in AwaitAck; that wait then sees the loss and fails.
  t.ackevent.Set();
  CloseLostLink(pad);
}

namespace {

// Pause between the two open attempts of OpenIPWithRetry.
constexpr uint32_t kRetryPauseMs = 250;
// Bryla pads take buffered messages in 63-byte slots (the message at the
// start of its slot), the others back to back.
constexpr uint32_t kBrylaSlot = 63;

// A pad that did not answer in time gets one more chance.
int OpenIPWithRetry(PadDesk* pad) {
  // Only -20 (timeout or connect failure) is retried. The close in between stops anything the
  // failed attempt set up.
  int ret = OpenIPPadComm(pad);
  if (ret == -20) {
    CloseIPPadComm(pad);
    platform::SleepMs(kRetryPauseMs);
    ret = OpenIPPadComm(pad);
  }
  return ret;
}

// Unbuffered messages are sent without a size announcement.
int IPWriteMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  return WriteIPPad(pad, msg->msg, static_cast<uint32_t>(msg->len), 0);
}

// The announcement carries xmitpayload. The buffer is emptied even when the send fails, so a
// failed block is never resent.
int IPFlush(PadDesk* pad) {
  LinkState& l = pad->link;
  const int ret = WriteIPPad(pad, l.xmitbuf.get(), l.xmitbuflen, l.xmitpayload);
  l.xmitbuflen = 0;
  return ret;
}

// Bryla messages each take a zero-padded 63-byte slot, and a longer message is cut at 63 bytes;
// other families use exactly len bytes. With 1008 as the limit, sixteen Bryla slots fit (16 * 63 =
// 1008) and the seventeenth flushes first. The message is stored even when that flush fails; the
// failure is only returned.
int IPBufferMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  LinkState& l = pad->link;
  const uint32_t n = IsBryla(pad) ? kBrylaSlot : static_cast<uint32_t>(msg->len);
  const uint32_t limit = std::min(IPPayloadLimit(pad), l.xmitbufsize);
  int ret = 0;
  if (l.xmitbuflen + n > limit) ret = PadCommFlushMsgBuffer(pad);
  std::memset(l.xmitbuf.get() + l.xmitbuflen, 0, n);
  std::memcpy(l.xmitbuf.get() + l.xmitbuflen, msg->msg, static_cast<size_t>(std::min<int>(msg->len, n)));
  l.xmitbuflen += n;
  return ret;
}

}  // namespace

namespace vx::link {

// The link layer calls these through the write, buffer and flush entries, and OpenIPPadComm starts
// the read thread through readthread.
const Transport kIpTransport = {
    "TCP/IP", OpenIPWithRetry, CloseIPPadComm, IPWriteMsg, IPBufferMsg, IPFlush, IPReadThread,
};

}  // namespace vx::link
