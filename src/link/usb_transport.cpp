#include <algorithm>
#include <cstring>

#include "link/api_log.h"
#include "link/usb_link.h"
#include "platform/thread.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

constexpr int kFullRingWaits = 100;
constexpr uint32_t kFullRingWaitMs = 10;

}  // namespace

namespace vx::link {

bool IsPadUsbProductId(uint16_t product) {
  switch (product) {
    case 0x0001: case 0x0005: case 0x000B: case 0x000F: case 0x0015: case 0x001F: return true;
    default: return false;
  }
}

int UsbReadRoom(PadDesk* pad) {
  // An empty ring counts all its entries as free.
  const int free = static_cast<int>(MsgRing::kEntries - pad->link.recvmsgq->Count());
  return free - kUsbRingReserve;
}

void USBProcRead(PadDesk* pad, const uint8_t* buffer, uint32_t count) {
  TransportState& t = pad->transport;
  LinkState& l = pad->link;
  const bool hid = pad->info.contype == -1;
  const uint32_t report = hid ? t.inputreportlength : std::min<uint32_t>(count, t.inputreportlength);
  if (report == 0) return;
  for (uint32_t at = 0; at < count; at += report) {
    DAZIZEMSG m{};
    const uint32_t skip = hid ? 1 : 0;  // the report id byte
    const uint32_t n = std::min<uint32_t>(std::min(report, count - at) - std::min(skip, report), sizeof m.msg);
    std::memcpy(m.msg, buffer + at + skip, n);
    m.len = static_cast<int32_t>(n);
    bool stored = l.recvmsgq->Push(m);
    if (!stored) {
      // Let the preprocessing thread at what is queued, then wait for room.
      l.recvmsgevent.Set();
      for (int i = 0; i < kFullRingWaits && !stored; ++i) {
        platform::SleepMs(kFullRingWaitMs);
        stored = l.recvmsgq->Push(m);
      }
      if (!stored) {
        ApiLogText("TolvarinAPIComm: USBProcRead() returns because rqnext == ppad->recvmsgqout");
        return;
      }
    }
  }
  l.recvmsgevent.Set();
}

}  // namespace vx::link

int OpenUSBPadComm(PadDesk* pad) {
  return pad->info.contype == -1 ? OpenHIDPadComm(pad) : OpenWinUSBPadComm(pad);
}

void CloseUSBPadComm(PadDesk* pad) {
  if (pad->info.contype == -1) CloseHIDPadComm(pad);
  else CloseWinUSBPadComm(pad);
}

int WriteUSBPad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t timeout_ms) {
  return pad->info.contype == -1 ? WriteHIDPad(pad, bytes, count) : WriteWinUSBPad(pad, bytes, count, timeout_ms);
}

int PutUSBMsg(PadDesk* pad, const uint8_t* msg, uint32_t len, uint32_t timeout_ms) {
  TransportState& t = pad->transport;
  if (pad->info.contype == -1) return WriteHIDPad(pad, msg, len);
  if (!t.writebuf || t.outputreportlength > t.writebufsize) return -1;
  uint8_t* report = t.writebuf.get();
  std::memset(report, 0, t.outputreportlength);
  std::memcpy(report, msg, std::min(len, t.outputreportlength));
  return WriteWinUSBPad(pad, report, t.outputreportlength, timeout_ms);
}

int FlushUSBBuffer(PadDesk* pad, uint32_t timeout_ms) {
  TransportState& t = pad->transport;
  LinkState& l = pad->link;
  if (!t.writebuf || l.xmitbuflen > t.writebufsize) return -1;
  std::memcpy(t.writebuf.get(), l.xmitbuf.get(), l.xmitbuflen);
  return WriteUSBPad(pad, t.writebuf.get(), l.xmitbuflen, timeout_ms);
}
