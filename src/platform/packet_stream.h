#pragma once
// Whole packets over a stream socket, as a message-oriented channel carries
// them: each packet travels as a 32-bit little-endian length and its bytes.
#include <cstdint>

namespace vx::platform {

// Sends one packet; false with errno set.
bool SendPacket(int fd, const void* data, uint32_t n);

enum class PacketRead {
  kOk,
  kTimeout,   // nothing arrived in time
  kStopped,   // `stopfd` became readable
  kClosed,    // the other end closed the connection
  kTooLarge,  // a packet larger than the buffer arrived (and was dropped)
  kFailed,    // errno tells
};

// Waits for the next packet up to `timeout_ms` (-1: no limit) or until
// `stopfd` (-1: none) becomes readable, and reads it whole into `buffer`.
PacketRead ReadPacket(int fd, int timeout_ms, int stopfd, void* buffer, uint32_t size, uint32_t* n);

}  // namespace vx::platform
