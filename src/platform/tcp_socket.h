#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/wake_fd.h"

namespace vx::platform {

// One TCP connection to an IPv4 address (the Winsock calls' role: socket,
// non-blocking connect with select, send, recv, keep-alive, shutdown). The
// socket is non-blocking; waits go through poll() together with an eventfd
// that Interrupt() signals, so that a closing thread wakes the reader at once.
class TcpSocket {
 public:
  // kBadAddress: the text is not an IPv4 address; kSystem: no socket could be
  // made; kTimeout: no answer within the limit; kRefused: any other failure.
  enum class ConnectResult { kOk, kBadAddress, kSystem, kTimeout, kRefused };
  enum class WaitResult { kReadable, kInterrupted, kTimeout, kError };
  // kLost: the peer reset or aborted the connection, or it timed out.
  enum class SendResult { kSent, kWouldBlock, kLost, kError };
  static constexpr long kRecvWouldBlock = -2;

  TcpSocket() = default;
  ~TcpSocket() { Close(); }
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to `address`:`port` within `timeout_ms`; *error receives the
  // errno of a failure (0 on a timeout).
  ConnectResult Connect(const std::string& address, uint16_t port, int timeout_ms, int* error);
  // TCP keep-alive: first probe after `idle_ms` of silence, then every `interval_ms`.
  bool SetKeepAlive(uint32_t idle_ms, uint32_t interval_ms);

  // Sends what the socket takes now; *sent receives the count.
  SendResult Send(const uint8_t* data, size_t size, size_t* sent, int* error);
  // Bytes received, 0 when the peer closed, kRecvWouldBlock when nothing is
  // there, -1 on an error (*error = errno).
  long Recv(uint8_t* buffer, size_t size, int* error);
  // Waits until bytes (or the peer's close) can be read, Interrupt() was
  // called or `timeout_ms` passed.
  WaitResult WaitReadable(int timeout_ms);
  // Wakes current and future waits (until Close).
  void Interrupt();

  // Shuts both directions down, reads what the peer still sends until it
  // closes (at most a short while), closes.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  WakeFd wake_;
};

}  // namespace vx::platform
