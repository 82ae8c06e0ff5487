// Serves one virtual pad over TCP, as a network pad (Faxon IP, Bryla IP).
//
//   vxsim::Pad pad(cfg);              // model 23 or 33
//   vxsim::IpServer server(pad);
//   server.Start(0);                  // any free port on 127.0.0.1
//   ... the host connects to 127.0.0.1:server.port() ...
//
// Host frames: 00 FF FF FF, FF FF (data) or FF FE (size announcement), a
// 16-bit payload length (big-endian for Bryla firmware below 1.6), the
// payload. Every frame is acknowledged with 06 00 01 00 (byte 2 chosen by
// SetAckByte2); every pad message goes out as a 61-byte record. One
// connection is served at a time.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "pad.h"

namespace vxsim {

class IpServer {
 public:
  explicit IpServer(Pad& pad);  // `pad` must outlive the server
  ~IpServer();
  IpServer(const IpServer&) = delete;
  IpServer& operator=(const IpServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port).
  bool Start(uint16_t port, std::string* error = nullptr);
  void Stop();
  // Resets the connection (the host sees ECONNRESET) and stops listening,
  // like a pad switched off mid-session.
  void Unplug();
  bool Replug(std::string* error = nullptr) { return Start(port_, error); }

  uint16_t port() const { return port_; }
  bool listening() const { return running_; }
  uint64_t framesHandled() const { return handled_; }

  // Byte 2 of the acknowledgement: nonzero (the default) tells the host to
  // count it at once, 0 lets it be held back until the next record.
  void SetAckByte2(uint8_t value) { ackByte2_ = value; }
  // Sends a 61-byte record right after the next acknowledgement, before the
  // frame's own answer (pen data overtaking a reply).
  void SendAfterNextAck(const Bytes& record);
  // Sends the error packet 15 <code> 00 00 now.
  void ReportError(uint8_t code);
  // Reads the host's bytes no faster than `bytesPerSecond` (0: as fast as
  // they come), like a pad on a slow network.
  void SetThrottle(uint64_t bytesPerSecond) { throttle_ = bytesPerSecond; }
  // Bytes received from hosts since the start.
  uint64_t bytesReceived() const { return received_; }
  // The next frame is answered by resetting the connection instead.
  void ResetOnNextFrame() { resetOnFrame_ = true; }

 private:
  void Loop();
  void Serve(int conn);
  void HandlePayload(const Bytes& payload);
  void Write(const Bytes& msg);
  void SendRaw(const uint8_t* data, size_t len);

  Pad& pad_;
  uint16_t port_ = 0;
  int listen_ = -1;
  int conn_ = -1;
  int wake_ = -1;
  std::mutex writeMu_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> handled_{0};
  size_t slot_ = 0;
  std::atomic<uint8_t> ackByte2_{1};
  std::atomic<bool> resetOnFrame_{false};
  std::atomic<uint64_t> throttle_{0};
  std::atomic<uint64_t> received_{0};
  Bytes afterAck_;  // guarded by writeMu_  // per-message size of buffered blocks, 0 = one message per frame
};

}  // namespace vxsim
