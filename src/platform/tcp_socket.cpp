/*
 * Wraps one non-blocking IPv4 TCP client. Connect makes the socket and the wake descriptor, then
 * waits for the asynchronous connect with poll. Send and Recv never block and report would-block
 * apart from errors. WaitReadable polls the socket together with the wake descriptor, so Interrupt
 * from another thread ends a wait. Close shuts down, drains briefly and releases both descriptors.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vx::platform {

namespace {
// A closing peer that keeps sending does not hold Close() up for longer.
constexpr int kDrainLimitMs = 500;
}  // namespace

TcpSocket::ConnectResult TcpSocket::Connect(const std::string& address, uint16_t port, int timeout_ms,
                                            int* error) {
  // Releasing first lets a second Connect on the same object start from a fresh socket and wake
  // descriptor.
  Close();
  *error = 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // Only numeric dotted-quad text parses; a host name fails here before any descriptor is made.
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return ConnectResult::kBadAddress;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0 || !wake_.Open()) {
    *error = errno;
    Close();
    return ConnectResult::kSystem;
  }
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return ConnectResult::kOk;
  if (errno != EINPROGRESS) {
    *error = errno;
    Close();
    return ConnectResult::kRefused;
  }
  pollfd p{fd_, POLLOUT, 0};
  int n;
  while ((n = ::poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) {
  }
  if (n == 0) {
    Close();
    return ConnectResult::kTimeout;
  }
  int soerr = 0;
  socklen_t len = sizeof soerr;
  // Writability alone does not mean success: SO_ERROR holds the outcome of the connect, such as
  // ECONNREFUSED, which goes to *error.
  if (n < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0 || soerr != 0) {
    *error = n < 0 ? errno : soerr;
    Close();
    return ConnectResult::kRefused;
  }
  return ConnectResult::kOk;
}

bool TcpSocket::SetKeepAlive(uint32_t idle_ms, uint32_t interval_ms) {
  if (fd_ < 0) return false;
  const int on = 1;
  // Linux counts in whole seconds.
  const int idle = static_cast<int>((idle_ms + 999) / 1000);
  const int interval = static_cast<int>((interval_ms + 999) / 1000);
  return ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0;
}

TcpSocket::SendResult TcpSocket::Send(const uint8_t* data, size_t size, size_t* sent, int* error) {
  *sent = 0;
  *error = 0;
  if (fd_ < 0) return SendResult::kError;
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE; a partial send is
    // still kSent, and the caller sends the rest.
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
      *sent = static_cast<size_t>(n);
      return SendResult::kSent;
    }
    if (errno == EINTR) continue;
    *error = errno;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return SendResult::kWouldBlock;
    // EPIPE is what Linux answers when the peer has reset the connection.
    if (errno == ECONNRESET || errno == ECONNABORTED || errno == ETIMEDOUT || errno == EPIPE)
      return SendResult::kLost;
    return SendResult::kError;
  }
}

long TcpSocket::Recv(uint8_t* buffer, size_t size, int* error) {
  *error = 0;
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    // Zero means the peer closed the connection in order.
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kRecvWouldBlock;
    *error = errno;
    return -1;
  }
}

TcpSocket::WaitResult TcpSocket::WaitReadable(int timeout_ms) {
  if (fd_ < 0) return WaitResult::kError;
  pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {fd_, POLLIN, 0}};
  const int n = ::poll(fds, 2, timeout_ms);
  // A signal is reported as a timeout, so the caller simply waits again.
  if (n < 0) return errno == EINTR ? WaitResult::kTimeout : WaitResult::kError;
  if (n == 0) return WaitResult::kTimeout;
  // The wake descriptor is checked first, so an interrupt wins even when data is also waiting.
  if (fds[0].revents & POLLIN) return WaitResult::kInterrupted;
  // A close or error of the peer shows as readable: recv() tells which.
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) return WaitResult::kReadable;
  if (fds[1].revents & POLLNVAL) return WaitResult::kError;
  // Any other combination of events is treated as a timeout.
  return WaitResult::kTimeout;
}

void TcpSocket::Interrupt() { wake_.Signal(); }

void TcpSocket::Close() {
  if (fd_ >= 0) {
    // When shutdown succeeds, reading continues until the peer closes (recv gives 0), recv fails,
    // or 500 ms pass with nothing arriving.
    if (::shutdown(fd_, SHUT_RDWR) == 0) {
      uint8_t chunk[8];
      pollfd p{fd_, POLLIN, 0};
      while (::poll(&p, 1, kDrainLimitMs) > 0) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) break;
      }
    }
    ::close(fd_);
    fd_ = -1;
  }
  // Closing the wake descriptor too ends the effect of any earlier Interrupt.
  wake_.Close();
}

}  // namespace vx::platform
