/*
 * Copies one received message into a ring entry and pushes it onto the pad's receive ring, then
 * sets recvmsgevent, stored or dropped, to wake the preprocessing thread.
 */
#include "link/recv_queue.h"

#include <cstring>

#include "link/api_log.h"
#include "platform/thread.h"

namespace vx::link {

namespace {
constexpr int kRingRetries = 100;
constexpr uint32_t kRingRetryMs = 10;
}  // namespace

bool DeliverReceived(PadDesk* pad, const uint8_t* bytes, int len, const char* waiting_log, const char* dropped_log) {
  DAZIZEMSG m{};
  m.len = len;
  std::memcpy(m.msg, bytes, static_cast<size_t>(len));
  LinkState& link = pad->link;
  if (!link.recvmsgq) return false;
  bool stored = true;
  for (int attempt = 0; !link.recvmsgq->Push(m); ++attempt) {
    if (attempt == 0 && waiting_log) ApiLogText(waiting_log);
    // Gives up after 101 failed pushes (100 sleeps, about a second) or as soon as closeevent is
    // set.
    if (attempt >= kRingRetries || pad->transport.closeevent.IsSet()) {
      ApiLogText(dropped_log);
      stored = false;
      break;
    }
    platform::SleepMs(kRingRetryMs);
  }
  link.recvmsgevent.Set();
  return stored;
}

}  // namespace vx::link
