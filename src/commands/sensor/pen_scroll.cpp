/*
 * Switches pen scrolling on the pad. Enabling sends every fixed or scrolling hotspot as 10-byte
 * records in 0xAD messages of at most six records, each acknowledged with 0x90. Disabling sends
 * sub-function 7 and stores the scroll position the pad answers with. The hotspot list is copied
 * under the hotspot lock and sent after the lock is released.
 */
#include <algorithm>
#include <mutex>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/msg_bytes.h"
#include "commands/sensor/hotspot_record.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {

constexpr int kRecordsPerMessage = 6;
constexpr int kRecordBytes = kHotspotRecordBytes;

int ExpectAck(PadDesk* pad, const DAZIZEMSG& m) {
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    SetPenScrollEnable() returns -20 because msg is not 0x90 but", MsgType(reply));
    return kStatusProtocol;
  }
  return kStatusOk;
}

int SwitchOff(PadDesk* pad) {
  DAZIZEMSG m = NewMsg(0xAD, 2);
  m.msg[1] = 7;
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x9A) {
    CommandLogHex("TolvarinAPIPad:    SetPenScrollEnable() returns -20 because msg is not 0x9A but", MsgType(reply));
    return kStatusProtocol;
  }
  // The answer must hold two 32-bit values after the type byte: x at offset 1 and y at offset 5.
  if (reply.len < 9) {
    CommandLog("TolvarinAPIPad:    SetPenScrollEnable() returns -20 because len =", reply.len);
    return kStatusProtocol;
  }
  link::SetScrollPosition(pad, static_cast<int32_t>(GetU32(reply, 1)), static_cast<int32_t>(GetU32(reply, 5)));
  return kStatusOk;
}

}  // namespace

int SetPenScrollEnable(PadDesk* pad, bool enable) {
  if (!enable) return SwitchOff(pad);
  // Only enabling is refused during a recording; switching off always goes to the pad.
  if (Recording(pad)) return kStatusCaptureRunning;

  std::vector<HotspotRecord> records;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    for (int i = 0; i < vx::link::kHotspots; ++i) {
      const vx::link::Hotspot& h = pad->link.hotspots[i];
      if ((h.flags & kHotspotKindMask) == 1 || (h.flags & kHotspotKindMask) == 2) {
        records.push_back(MakeHotspotRecord(pad, i, h));
      }
    }
  }
  // One message with sub-function 3 when everything fits, else 2 (first),
  // 4 (following) and 5 (last).
  const size_t total = records.size();
  size_t sent = 0;
  // A do-while, so that zero hotspots still send one message with sub-function 3 and a count of 0.
  // Fourteen records go as 6, 6 and 2 with sub-functions 2, 4 and 5.
  do {
    const size_t n = std::min<size_t>(kRecordsPerMessage, total - sent);
    const bool first = sent == 0, last = sent + n == total;
    DAZIZEMSG m = NewMsg(0xAD, static_cast<int>(3 + kRecordBytes * n));
    m.msg[1] = first && last ? 3 : first ? 2 : last ? 5 : 4;
    m.msg[2] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) {
      std::copy_n(records[sent + i].bytes, kRecordBytes, m.msg + 3 + kRecordBytes * i);
    }
    if (const int status = ExpectAck(pad, m); status != kStatusOk) return status;
    sent += n;
  } while (sent < total);
  return kStatusOk;
}

}  // namespace vx::commands
