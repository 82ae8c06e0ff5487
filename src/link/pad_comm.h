#pragma once
#include <cstdint>

#include "link/dazize_msg.h"
#include "link/pad_desk.h"

// Opening and closing one pad's link, and the message exchange with it.
// All functions return 0 for success or a negative status.

// Internal status codes of the link layer.
inline constexpr int kLinkNotPresent = -1024;  // no pad there / transport not available
inline constexpr int kLinkBusy = -1025;        // device used by someone else
// The pad is gone: its link was lost or closed meanwhile (a public code).
inline constexpr int kLinkLost = -22;

// Opens the transport selected by contype, the rings and the preprocessing
// thread. `share` 1 also publishes the pad to other processes.
int OpenPadComm(PadDesk* pad, int share);
// Stops the threads, closes the transport and frees the link's memory.
// Safe from any thread and in any order with other closes and exchanges: an
// exchange waiting in another thread ends with -22 first, and only the first
// close of an open link does anything.
void ClosePadComm(PadDesk* pad);

// The exchanges below hold the pad's link lock while they run. On a pad
// whose link is lost or was closed meanwhile they return -22 at once (a
// waiting one as soon as the loss is known); -1 on a link never opened.

// Sends one message without waiting (2000 ms write timeout).
int PadCommPutMsg(PadDesk* pad, const DAZIZEMSG* msg);
// The oldest queued result or null; valid until the next call for this pad.
const DAZIZEMSG* PadCommGetResultMsg(PadDesk* pad);
// Sends `msg` (if given, after dropping older results) and waits up to
// `timeout_ms` for a result of class 0x9X, which is copied to *result.
// -1 on timeout.
int PadCommPutBefehl(PadDesk* pad, const DAZIZEMSG* msg, DAZIZEMSG* result, uint32_t timeout_ms);
// The same for pass-through commands: only a reply of type 0xF8 counts.
int PadCommPutF8Befehl(PadDesk* pad, const DAZIZEMSG* msg, DAZIZEMSG* result, uint32_t timeout_ms);

// Reads parameter `id`: out[0] = value length, out[1..] = value, at most
// min(out_size, 59) bytes.
int PadCommReadParameter(PadDesk* pad, uint8_t id, uint8_t* out, int out_size);
// Writes n (<= 60) value bytes to parameter `id`; the reply as above.
int PadCommWriteParameter(PadDesk* pad, uint8_t id, const uint8_t* value, int n, uint8_t* out, int out_size);
// A numeric parameter of 1 to 4 little-endian bytes.
int PadCommReadLong(PadDesk* pad, uint8_t id, uint32_t* value);
int PadCommWriteLong(PadDesk* pad, uint8_t id, uint32_t value, uint32_t* reply_value);

// Buffered sending for image transfers: collects messages in the pad's
// transmit buffer and writes them in blocks.
int PadCommPutBufferedMsg(PadDesk* pad, const DAZIZEMSG* msg);
int PadCommFlushMsgBuffer(PadDesk* pad);
// Drops what is buffered and not yet sent (a transfer that failed midway).
void PadCommDiscardMsgBuffer(PadDesk* pad);

namespace vx::link {

// Result timeout of parameter reads and pad commands: 10000 ms on Bryla
// pads, 2000 ms otherwise, plus the configured extra wait on IP pads.
uint32_t CommandTimeout(const PadDesk* pad);

// Builds a message from bytes (len = bytes given, rest zero).
DAZIZEMSG MakeMsg(std::initializer_list<uint8_t> bytes);

}  // namespace vx::link
