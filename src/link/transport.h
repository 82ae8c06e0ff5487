#pragma once
#include <cstdint>

#include "link/dazize_msg.h"

struct PadDesk;

namespace vx::link {

// One way of carrying messages to a pad and back (serial frames, TCP
// frames, ...). The link picks the pad's transport once, when it opens, and
// does everything through it until it closes; each transport is one file
// pair behind this table and no other file asks which one a pad uses.
struct Transport {
  const char* name;
  // Connects, allocates the transmit buffer and starts the read thread:
  // 0, or -1024 (nothing there), -1025 (busy), -20, -19, -18.
  int (*open)(PadDesk* pad);
  // Stops the read thread, frees the buffers and disconnects; idempotent.
  void (*close)(PadDesk* pad);
  // Sends one message: 0 or a negative status.
  int (*write)(PadDesk* pad, const DAZIZEMSG* msg);
  // Adds one message to the transmit buffer, sending the buffer first when
  // the message does not fit: 0 or the send's status.
  int (*buffer)(PadDesk* pad, const DAZIZEMSG* msg);
  // Sends what is buffered and empties the buffer: 0 or a negative status.
  int (*flush)(PadDesk* pad);
  // The body of the read thread `open` starts: received bytes become
  // messages in the pad's receive ring until the link closes.
  void (*readthread)(PadDesk* pad);
};

// The transport for the pad's connection type and port, or null when this
// build has none for it (the open then fails with -1024).
const Transport* SelectTransport(const PadDesk* pad);

// The transports.
extern const Transport kSerialTransport;
extern const Transport kIpTransport;
extern const Transport kVcTransport;
extern const Transport kHidTransport;     // contype -1
extern const Transport kWinUsbTransport;  // contype -3

}  // namespace vx::link
