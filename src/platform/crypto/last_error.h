#pragma once

namespace vx::platform::crypto {

// The most recent error code of the cryptography library on this thread
// (0 when none), for log lines; the thread's error queue is emptied.
unsigned long TakeLastError();

}  // namespace vx::platform::crypto
