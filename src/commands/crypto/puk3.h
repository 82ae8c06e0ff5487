#pragma once
// The PUK3 key: a host RSA key-exchange key made on a thread of its own
// while the pad is being opened, so that its public part can be handed to
// the pad without waiting.
struct PadDesk;

namespace vx::commands {

// Starts RSAGenPUK3Thread for the pad (the thread named in the pad's
// cryptography state). -1 unknown pad, -19 when the thread cannot start or
// one is already running.
int CreateRSAGenPUK3Thread(PadDesk* pad);

// The thread's body: under the pad's PUK3 lock, unless the status is 2
// (skip): status 3, a key of 1024 bits (2048 with descriptor flag 0x2000),
// then status 4, or -19 when generation fails.
void RSAGenPUK3Thread(PadDesk* pad);

// Waits for the thread to end (up to the threads' stop limit).
void CloseRSAGenPUK3Thread(PadDesk* pad);

// The PUK3 status (0 before any generation).
int PUK3Status(PadDesk* pad);
void SetPUK3Status(PadDesk* pad, int status);

}  // namespace vx::commands
