// Serves one virtual pad over a pseudo-terminal, as a pad on a serial port.
//
//   vxsim::Pad pad(cfg);
//   vxsim::SerialServer server(pad);
//   server.Start("/tmp/pad0");   // /tmp/pad0 -> /dev/pts/N
//   ... the host opens /tmp/pad0 like a COM port ...
//   server.Unplug();             // like a pulled cable
//   server.Stop();
//
// The server keeps a slave descriptor of its own open so that the host can
// close and reopen the port without the master seeing a hang-up. Linux
// keeps one termios for both ends of a pty: the line speed the host set on
// the slave is read on the master, and frames that arrive while it differs
// from PadConfig::baud are ignored (a pad at another speed would only see
// noise). Pad output is dropped likewise.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "frame_codec.h"
#include "line_faults.h"
#include "pad.h"

namespace vxsim {

class SerialServer {
 public:
  explicit SerialServer(Pad& pad);  // `pad` must outlive the server
  ~SerialServer();
  SerialServer(const SerialServer&) = delete;
  SerialServer& operator=(const SerialServer&) = delete;

  // Creates the pty, points `linkPath` at its slave and starts serving.
  bool Start(const std::string& linkPath, std::string* error = nullptr);
  // Stops serving, closes the pty and removes the link. Idempotent.
  void Stop();
  // Closes every descriptor of the pty at once and removes the link.
  void Unplug() { Stop(); }
  // A new pty behind the same link path after Unplug().
  bool Replug(std::string* error = nullptr);
  // Serves on an existing serial device instead of a pty (the gadget side
  // of a USB ACM port, /dev/ttyGS0): no link, no line speed to match (the
  // host's speed never reaches the gadget). Replug() opens it again.
  bool StartOnDevice(const std::string& device, std::string* error = nullptr);

  // Faults of the line from now on (fault-injection tests); a default
  // LineFaults is a good line again.
  void SetFaults(const LineFaults& faults);
  std::shared_ptr<const FaultPlan> faults() const;

  bool plugged() const { return running_; }
  const std::string& path() const { return linkPath_; }
  const std::string& slaveName() const { return slaveName_; }

  uint64_t framesIgnoredForBaud() const { return ignoredBaud_; }
  uint64_t framesDropped() const { return decoder_.dropped(); }
  uint64_t framesHandled() const { return handled_; }

 private:
  void Loop();
  void Write(const Bytes& msg);
  bool SpeedMatches();
  void CloseAll();

  Pad& pad_;
  std::string linkPath_;
  std::string device_;  // StartOnDevice: the device served instead of a pty
  std::string slaveName_;
  int master_ = -1;
  int slave_ = -1;
  int wake_ = -1;  // eventfd that stops the loop
  std::mutex writeMu_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  FrameDecoder decoder_;
  std::atomic<uint64_t> ignoredBaud_{0};
  std::atomic<uint64_t> handled_{0};
  std::shared_ptr<FaultPlan> Faults() const;
  mutable std::mutex faultMu_;
  std::shared_ptr<FaultPlan> faults_ = std::make_shared<FaultPlan>();
  std::atomic<bool> cut_{false};  // the line was cut inside a frame
};

// Maps a line speed in bits per second to the termios constant and back.
bool BaudToSpeed(uint32_t baud, unsigned& speed);
uint32_t SpeedToBaud(unsigned speed);

}  // namespace vxsim
