#pragma once
#include <cstdint>

#include "link/pad_desk.h"

namespace vx::link {

// Hands one received message to the preprocessing thread (the read
// threads' only way into recvmsgq). A full ring is retried 100 times 10 ms
// apart (less when the link is closing), then the message is dropped and
// `dropped_log` written. False when the message was dropped.
bool DeliverReceived(PadDesk* pad, const uint8_t* bytes, int len, const char* waiting_log, const char* dropped_log);

}  // namespace vx::link
