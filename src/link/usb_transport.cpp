/*
 * Moves bytes read from a USB pad into the link's receive ring as DAZIZEMSG messages. USBProcRead
 * cuts one transfer into report-sized pieces and pushes each piece. UsbReadRoom lets a read thread
 * check for room beyond kUsbRingReserve before it fetches more, and recvmsgevent wakes the ring's
 * consumer.
 */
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

// Negative once fewer than kUsbRingReserve entries are free; WinUSBReadThread pauses reading then.
int UsbReadRoom(PadDesk* pad) {
  // An empty ring counts all its entries as free.
  const int free = static_cast<int>(MsgRing::kEntries - pad->link.recvmsgq->Count());
  return free - kUsbRingReserve;
}

void USBProcRead(PadDesk* pad, const uint8_t* buffer, uint32_t count) {
  TransportState& t = pad->transport;
  LinkState& l = pad->link;
  const bool hid = pad->info.contype == -1;
  // Example: a non-HID pad with inputreportlength 64 and a 150-byte read gives pieces of 64, 64
  // and 22 bytes. A HID pad always steps by the full report length and drops each report's first
  // byte.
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
      // Up to 100 retries 10 ms apart, about a second, before the rest of the transfer is dropped.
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
