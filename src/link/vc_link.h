#pragma once
#include <cstdint>

#include "link/pad_desk.h"

// The remote-session virtual channel transport: ports "VXCPAD1" and
// "VXCPAD2" reach a pad on the user's own machine through the virtual-channel
// plugin; the serial frames travel in channel packets (link/vc_packet.h).

// Takes the port's lock, queries the channel's packet limit, opens the
// channel, runs the handshake (version query, client logging, open request)
// and starts CVCReadThread. 0, -1024 (no plugin), -1025 (another process has
// the port), -19, -18, or the error code the client reported.
int OpenVcPadComm(PadDesk* pad);
// Ends the read thread, tells the client, fetches its log when configured,
// closes the channel and lets go of the port's lock.
void CloseVcPadComm(PadDesk* pad);

// Sends bytes as one data packet: 0, or -1 (too many bytes, write failed).
int WriteVcPad(PadDesk* pad, const uint8_t* bytes, uint32_t count);

// The read thread's body.
void CVCReadThread(PadDesk* pad);
