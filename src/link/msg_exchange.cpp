/*
 * Runs request and reply exchanges over an open link. Each public call takes linklock and checks
 * LinkUsable. It then discards stale results, writes through the link's transport and waits in
 * NextResult on resultmsgevent, taking queued results with PadCommGetResultMsg until one fits.
 * Command exchanges differ only in which result they accept. Parameter exchanges also check the
 * parameter id and the pad's accept flag before copying the reply. For IP pads every timeout is
 * extended by additionalipwaittime.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "link/api_log.h"
#include "link/link_settings.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"
#include "link/transport.h"
#include "platform/tick_count.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

// With the default of 50 ms, a 2000 ms wait becomes 2050 ms for an IP pad.
uint32_t ResultWait(const PadDesk* pad, uint32_t timeout_ms) {
  return IsIpPad(pad) ? timeout_ms + Settings().additionalipwaittime.load() : timeout_ms;
}

using LinkGuard = std::lock_guard<platform::CriticalSection>;

// Why a wait for a result ended without one.
constexpr int kWaitTimedOut = -1;
// Kept apart from kLinkLost so that callers log a failed wait differently from a timeout.
constexpr int kWaitBroken = -2;

// 0 when the link can carry an exchange; else what the exchange returns:
// -22 when the pad is gone or the link was closed meanwhile, -1 when it was
// never opened.
int LinkUsable(PadDesk* pad) {
  // Loss is tested first, so a lost link gives -22 even when it is also closed.
  if (IsLinkLost(pad)) return kLinkLost;
  if (!IsOpen(pad)) return IsDetached(pad) ? kLinkLost : -1;
  return 0;
}

// Called before each new request so that a late reply to an earlier request is not taken as the
// answer.
void DrainResults(PadDesk* pad) {
  while (PadCommGetResultMsg(pad)) {
  }
}

// Waits for the next queued result until `timeout_ms` after `start`; null
// with *why = kWaitTimedOut, kWaitBroken (the wait itself failed) or
// kLinkLost (the pad went away; known at once, the loss wakes the wait).
const DAZIZEMSG* NextResult(PadDesk* pad, uint32_t start, uint32_t timeout_ms, int* why) {
  // A wake that finds the ring empty loops and waits out the rest of the time measured from start.
  for (;;) {
    if (IsLinkLost(pad)) {
      *why = kLinkLost;
      return nullptr;
    }
    const uint32_t elapsed = platform::TickCount() - start;
    // Clamped to zero so a late turn polls once instead of underflowing; for example, a timeout of
    // 2050 with 2100 elapsed gives 0.
    const uint32_t remaining = elapsed >= timeout_ms ? 0 : timeout_ms - elapsed;
    const int w = platform::WaitForAny({&pad->link.resultmsgevent}, remaining);
    if (w != 0) {
      *why = IsLinkLost(pad) ? kLinkLost : w == platform::kWaitTimeout ? kWaitTimedOut : kWaitBroken;
      return nullptr;
    }
    if (const DAZIZEMSG* m = PadCommGetResultMsg(pad)) return m;
  }
}

// A link counts as open while its result ring exists.
bool LinkOpen(const PadDesk* pad) { return pad && pad->link.resultmsgq; }

// Shared by the two command exchanges; `accept` decides which reply counts.
template <typename Accept>
int Exchange(PadDesk* pad, const DAZIZEMSG* msg, DAZIZEMSG* result, uint32_t timeout_ms, bool log, Accept accept) {
  // A null msg only waits, without draining or sending. A failed write is only logged, and the
  // wait then runs into its timeout. Results that are not accepted are skipped, but the timer
  // still runs from the first wait, so skipping never lengthens it.
  if (!pad || !result) return -1;
  LinkGuard guard(pad->link.linklock);
  if (const int usable = LinkUsable(pad); usable != 0) {
    if (log && usable == kLinkLost) ApiLogText("TolvarinAPIComm: PadCommPutBefehl() returns -22 because the link is lost");
    return usable;
  }
  if (msg) {
    DrainResults(pad);
    const int w = PadCommPutMsg(pad, msg);
    if (w != 0 && log) ApiLog("TolvarinAPIComm: PadCommPutBefehl() PadCommPutMsg() returned", w);
  }
  const uint32_t timeout = ResultWait(pad, timeout_ms);
  const uint32_t start = platform::TickCount();
  for (;;) {
    int why = 0;
    const DAZIZEMSG* m = NextResult(pad, start, timeout, &why);
    if (!m) {
      if (why == kLinkLost) {
        if (log) ApiLogText("TolvarinAPIComm: PadCommPutBefehl() returns -22 because the link is lost");
        return kLinkLost;
      }
      if (log) {
        if (why == kWaitBroken) ApiLog("TolvarinAPIComm: PadCommPutBefehl() returns -1 because the wait failed, errno", errno);
        else ApiLog("TolvarinAPIComm: PadCommPutBefehl() returns -1 because of a timeout, ms", static_cast<int>(timeout));
      }
      return -1;
    }
    if (accept(*m)) {
      *result = *m;
      return 0;
    }
    if (log) ApiLogHex("TolvarinAPIComm: PadCommPutBefehl() skips msg", m->len >= 1 ? m->msg[DAZIZEMSG_TYP] : 0);
  }
}

// Waits for the answer to a parameter read or write. `skip_other_ids` lets
// an old virtual-channel peer's stray answers pass.
int AwaitParameter(PadDesk* pad, uint8_t id, uint8_t* out, int out_size, bool skip_other_ids, const char* name) {
  // A reply must be at least 3 bytes, of the parameter-answer class, for this id, and have a
  // nonzero third byte. The copy starts at that byte, so out[0] holds the value's byte count and
  // is followed by the value.
  const uint32_t timeout = CommandTimeout(pad);
  const uint32_t start = platform::TickCount();
  for (;;) {
    int why = 0;
    const DAZIZEMSG* m = NextResult(pad, start, timeout, &why);
    if (!m) {
      if (why == kLinkLost) {
        ApiLog(std::string("TolvarinAPIComm: ") + name + "() returns -22 because the link is lost, parameter", id);
        return kLinkLost;
      }
      ApiLog(std::string("TolvarinAPIComm: ") + name + "() returns -1 because no answer came for parameter", id);
      return -1;
    }
    // Any other kind of result ends the wait with -1 instead of being skipped.
    if (m->len < 3 || (m->msg[DAZIZEMSG_TYP] & NT_TYPMASKE) != NT_PARAMANTWORT) {
      ApiLogHex(std::string("TolvarinAPIComm: ") + name + "() returns -1 because msg is", m->msg[DAZIZEMSG_TYP]);
      return -1;
    }
    if (m->msg[1] != id) {
      if (skip_other_ids) continue;
      ApiLog(std::string("TolvarinAPIComm: ") + name + "() returns -1 because the answer is for parameter", m->msg[1]);
      return -1;
    }
    if (m->msg[2] == 0) {
      ApiLog(std::string("TolvarinAPIComm: ") + name + "() returns -1 because the pad refused parameter", id);
      return -1;
    }
    if (out && out_size > 0) std::memcpy(out, m->msg + 2, static_cast<size_t>(std::min(out_size, kParamReplyBytes)));
    return 0;
  }
}

// Little-endian value of the first out[0] (1 to 4) bytes.
int ValueFromReply(const uint8_t* rx, uint32_t* value, const char* name) {
  // A count of zero means the reply carries no value.
  if (rx[0] == 0) {
    ApiLog(std::string("TolvarinAPIComm: ") + name + "() returns -1 because rxchar[0] =", rx[0]);
    return -1;
  }
  // At most four value bytes are used; for example, rx = {2, 0x34, 0x12} gives 0x1234.
  const int n = std::min<int>(rx[0], 4);
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(rx[1 + i]) << (8 * i);
  if (value) *value = v;
  return 0;
}

}  // namespace

namespace vx::link {

// 10000 ms for Bryla and 2000 ms for other families, plus the IP extra for network pads.
uint32_t CommandTimeout(const PadDesk* pad) { return ResultWait(pad, IsBryla(pad) ? 10000 : 2000); }

// Bytes beyond the capacity of msg are dropped.
DAZIZEMSG MakeMsg(std::initializer_list<uint8_t> bytes) {
  DAZIZEMSG m{};
  m.len = static_cast<int32_t>(std::min<size_t>(bytes.size(), sizeof m.msg));
  std::copy_n(bytes.begin(), m.len, m.msg);
  return m;
}

}  // namespace vx::link

int PadCommPutMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  // The length is checked against the array before any transport reads it.
  if (!pad || !msg || msg->len < 0 || msg->len > static_cast<int>(sizeof msg->msg)) return -1;
  LinkGuard guard(pad->link.linklock);
  if (const int usable = LinkUsable(pad); usable != 0) return usable;
  const Transport* t = pad->link.transport;
  return t ? t->write(pad, msg) : -1;
}

const DAZIZEMSG* PadCommGetResultMsg(PadDesk* pad) {
  if (!pad) return nullptr;
  LinkGuard guard(pad->link.linklock);
  if (!LinkOpen(pad)) return nullptr;
  LinkState& l = pad->link;
  MsgRing& ring = *l.resultmsgq;
  const DAZIZEMSG* m = ring.Take();
  if (!m) {
    // Reset, then look again: an entry stored meanwhile is taken now, and
    // one stored later sets the event after this reset.
    l.resultmsgevent.Reset();
    m = ring.Take();
    if (!m) return nullptr;
  }
  // When this take emptied the ring, the event is cleared so the next wait blocks.
  if (ring.Empty()) {
    l.resultmsgevent.Reset();
    if (!ring.Empty()) l.resultmsgevent.Set();  // stored between the check and the reset
  }
  return m;
}

// Accepts any result whose type class is NT_ERGEBNIS; skipped messages are logged.
int PadCommPutBefehl(PadDesk* pad, const DAZIZEMSG* msg, DAZIZEMSG* result, uint32_t timeout_ms) {
  return Exchange(pad, msg, result, timeout_ms, true, [](const DAZIZEMSG& m) {
    return m.len >= 1 && (m.msg[DAZIZEMSG_TYP] & NT_TYPMASKE) == NT_ERGEBNIS;
  });
}

// Accepts only the exact pass-through type and logs nothing.
int PadCommPutF8Befehl(PadDesk* pad, const DAZIZEMSG* msg, DAZIZEMSG* result, uint32_t timeout_ms) {
  return Exchange(pad, msg, result, timeout_ms, false,
                  [](const DAZIZEMSG& m) { return m.len >= 1 && m.msg[DAZIZEMSG_TYP] == NT_DURCHREICHEN; });
}

// The lock is held across the send and the wait, so no other exchange can take this answer.
int PadCommReadParameter(PadDesk* pad, uint8_t id, uint8_t* out, int out_size) {
  if (!pad) return -1;
  LinkGuard guard(pad->link.linklock);
  if (const int usable = LinkUsable(pad); usable != 0) return usable;
  DrainResults(pad);
  const DAZIZEMSG m = MakeMsg({NT_PARAMLESEN, id});
  const int w = PadCommPutMsg(pad, &m);
  if (w != 0) ApiLog("TolvarinAPIComm: PadCommReadParameter() PadCommPutMsg() returned", w);
  const bool old_peer = pad->transport.vchannel && pad->transport.vcpeerversion < 0x08000300;
  return AwaitParameter(pad, id, out, out_size, old_peer, "PadCommReadParameter");
}

int PadCommWriteParameter(PadDesk* pad, uint8_t id, const uint8_t* value, int n, uint8_t* out, int out_size) {
  // Allows 0 to kMaxParamValue bytes; value may be null only when n is 0.
  if (n < 0 || n > kMaxParamValue || (n > 0 && !value)) {
    ApiLog("TolvarinAPIComm: PadCommWriteParameter() returns -1 because n =", n);
    return -1;
  }
  if (!pad) return -1;
  LinkGuard guard(pad->link.linklock);
  if (const int usable = LinkUsable(pad); usable != 0) return usable;
  DrainResults(pad);
  // Layout: type, id, byte count, then the value bytes, so len = n + 3.
  DAZIZEMSG m{};
  m.msg[0] = NT_PARAMSCHREIBEN;
  m.msg[1] = id;
  m.msg[2] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(m.msg + 3, value, static_cast<size_t>(n));
  m.len = n + 3;
  const int w = PadCommPutMsg(pad, &m);
  if (w != 0) ApiLog("TolvarinAPIComm: PadCommWriteParameter() PadCommPutMsg() returned", w);
  return AwaitParameter(pad, id, out, out_size, false, "PadCommWriteParameter");
}

int PadCommReadLong(PadDesk* pad, uint8_t id, uint32_t* value) {
  uint8_t rx[8] = {};
  const int ret = PadCommReadParameter(pad, id, rx, sizeof rx);
  if (ret != 0) return ret;
  return ValueFromReply(rx, value, "PadCommReadLong");
}

// The value goes out little-endian, so 0x01020304 is sent as 04 03 02 01.
int PadCommWriteLong(PadDesk* pad, uint8_t id, uint32_t value, uint32_t* reply_value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  uint8_t rx[8] = {};
  const int ret = PadCommWriteParameter(pad, id, bytes, 4, rx, sizeof rx);
  if (ret != 0) return ret;
  return ValueFromReply(rx, reply_value, "PadCommWriteLong");
}

// Without a transmit buffer, as on Faxon over IP, the message is sent at once. Otherwise the
// transport decides when to flush.
int PadCommPutBufferedMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  if (!pad || !msg) return -1;
  LinkGuard guard(pad->link.linklock);
  if (const int usable = LinkUsable(pad); usable != 0) return usable;
  LinkState& l = pad->link;
  if (!l.xmitbuf) return PadCommPutMsg(pad, msg);
  if (msg->len < 0 || msg->len > static_cast<int>(sizeof msg->msg)) return -1;
  return l.transport ? l.transport->buffer(pad, msg) : -1;
}

// An empty buffer returns 0 without checking the link. On an unusable link or with no transport,
// the buffered bytes are discarded.
int PadCommFlushMsgBuffer(PadDesk* pad) {
  if (!pad) return -1;
  LinkGuard guard(pad->link.linklock);
  LinkState& l = pad->link;
  if (!l.xmitbuf || l.xmitbuflen == 0) return 0;
  if (const int usable = LinkUsable(pad); usable != 0) {
    l.xmitbuflen = 0;
    return usable;
  }
  if (!l.transport) {
    l.xmitbuflen = 0;
    return -1;
  }
  return l.transport->flush(pad);
}

// Drops buffered bytes without sending them.
void PadCommDiscardMsgBuffer(PadDesk* pad) {
  if (!pad) return;
  LinkGuard guard(pad->link.linklock);
  pad->link.xmitbuflen = 0;
}
