/*
 * Serves the pad over a serial line: a pseudo-terminal whose slave path is published through a
 * symbolic link, or an existing device. Replug opens the line, installs Write as the pad's output
 * and starts Loop on its own thread; Loop decodes incoming frames and passes each message to
 * Pad::Receive, while Write, called from any thread under writeMu_, encodes and sends the pad's
 * messages. A fault plan may drop, change or cut frames; a cut or Stop wakes Loop through the
 * eventfd. On a pty, messages pass only while the host's line speed equals the configured baud.
 */
#include "serial_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vxsim {

namespace {
struct SpeedEntry {
  uint32_t baud;
  speed_t speed;
};
constexpr SpeedEntry kSpeeds[] = {
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {921600, B921600},   {1000000, B1000000},
    {1500000, B1500000}, {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
};
}  // namespace

// Only rates listed in the table succeed; otherwise speed is left unchanged.
bool BaudToSpeed(uint32_t baud, unsigned& speed) {
  for (const auto& e : kSpeeds)
    if (e.baud == baud) {
      speed = e.speed;
      return true;
    }
  return false;
}

uint32_t SpeedToBaud(unsigned speed) {
  for (const auto& e : kSpeeds)
    if (e.speed == speed) return e.baud;
  // 0 for a speed not in the table.
  return 0;
}

SerialServer::SerialServer(Pad& pad) : pad_(pad) {}

SerialServer::~SerialServer() {
  Stop();
  // The pad's output callback captures this object, so it is removed before the object goes away.
  pad_.SetOutput(nullptr);
}

bool SerialServer::Start(const std::string& linkPath, std::string* error) {
  if (running_) Stop();
  linkPath_ = linkPath;
  device_.clear();
  return Replug(error);
}

bool SerialServer::StartOnDevice(const std::string& device, std::string* error) {
  if (running_) Stop();
  // Which of linkPath_ and device_ is set selects the mode Replug opens.
  linkPath_.clear();
  device_ = device;
  return Replug(error);
}

bool SerialServer::Replug(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    CloseAll();
    return false;
  };
  // An open line is left as it is.
  if (running_) return true;
  // A loop that ended by itself (the line was cut) is joined first.
  if (thread_.joinable()) thread_.join();
  errno = 0;
  if (!device_.empty()) {
    {
      std::lock_guard<std::mutex> lk(writeMu_);
      // Assigned under writeMu_ because Write reads master_ from other threads.
      master_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (master_ < 0) return fail("open " + device_);
    termios tio{};
    if (tcgetattr(master_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(master_, TCSANOW, &tio);
    }
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return fail("eventfd");
    decoder_.Reset();
    cut_ = false;
    pad_.SetOutput([this](const Bytes& msg) { Write(msg); });
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  {
    // The pen thread may be sending meanwhile (and finds no pty until now).
    std::lock_guard<std::mutex> lk(writeMu_);
    master_ = master;
  }
  if (master_ < 0) return fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname_r");
  slaveName_ = name;
  // Holding the slave open keeps the master from reporting hang-up while no host has the port
  // open.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return fail("open " + slaveName_);
  // Raw line: no echo of the pad's output, no line editing.
  termios tio{};
  if (tcgetattr(slave_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
  }
  int fl = fcntl(master_, F_GETFL);
  // The master becomes non-blocking so Write can wait and drop instead of blocking.
  fcntl(master_, F_SETFL, fl | O_NONBLOCK);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return fail("eventfd");

  struct stat lst{};
  if (lstat(linkPath_.c_str(), &lst) == 0) {
    // A regular file at the link path is never replaced; an old link is.
    if (!S_ISLNK(lst.st_mode)) {
      errno = EEXIST;
      return fail(linkPath_ + " exists and is not a symbolic link");
    }
    ::unlink(linkPath_.c_str());
  }
  if (symlink(slaveName_.c_str(), linkPath_.c_str()) != 0) return fail("symlink " + linkPath_);

  // Bytes of an earlier session must not prefix the first new frame.
  decoder_.Reset();
  cut_ = false;
  pad_.SetOutput([this](const Bytes& msg) { Write(msg); });
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void SerialServer::Stop() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    // Wakes Loop so the join returns even while no data arrives.
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
    thread_.join();
  }
  CloseAll();
}

void SerialServer::CloseAll() {
  std::lock_guard<std::mutex> lk(writeMu_);
  bool hadPty = master_ >= 0;
  for (int* fd : {&master_, &slave_, &wake_})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  // The link is removed only when a pty was open and the path is still a link.
  if (hadPty && !linkPath_.empty()) {
    struct stat lst{};
    if (lstat(linkPath_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) ::unlink(linkPath_.c_str());
  }
  running_ = false;
}

bool SerialServer::SpeedMatches() {
  if (!device_.empty()) return true;
  termios tio{};
  if (tcgetattr(master_, &tio) != 0) return false;
  // The host sets the speed through the slave; any rate missing from the table reads as 0 and so
  // mismatches.
  return SpeedToBaud(cfgetospeed(&tio)) == pad_.config().baud;
}

void SerialServer::SetFaults(const LineFaults& faults) {
  // Built before taking the lock; callers still holding the old plan keep it alive.
  auto plan = std::make_shared<FaultPlan>(faults);
  std::lock_guard<std::mutex> lk(faultMu_);
  faults_ = std::move(plan);
}

std::shared_ptr<FaultPlan> SerialServer::Faults() const {
  std::lock_guard<std::mutex> lk(faultMu_);
  return faults_;
}

std::shared_ptr<const FaultPlan> SerialServer::faults() const { return Faults(); }

void SerialServer::Write(const Bytes& msg) {
  std::lock_guard<std::mutex> lk(writeMu_);
  // The frame is silently lost while the line is closed, cut or at the wrong speed.
  if (master_ < 0 || cut_ || !SpeedMatches()) return;
  Bytes frame = EncodeFrame(msg);
  const FrameFate fate = Faults()->Outgoing(msg, frame);
  if (fate == FrameFate::kDrop) return;
  size_t done = 0;
  int waits = 0;
  while (done < frame.size()) {
    ssize_t n = ::write(master_, frame.data() + done, frame.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The 20 waits of 10 ms are shared by the whole frame, so about 200 ms at most before the rest
    // is dropped.
    if (n < 0 && errno == EAGAIN && waits++ < 20) {
      // Nobody reads the port: wait a little, then drop like a real line would.
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
      continue;
    }
    break;
  }
  if (fate == FrameFate::kCut) {
    // Half a frame is on the line: the loop closes the pty (it may be the
    // thread calling us, so it cannot be joined here).
    cut_ = true;
    uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }
}

void SerialServer::Loop() {
  uint8_t buf[4096];
  for (;;) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {master_, POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Only after a cut does the loop close the descriptors itself; after Stop, Stop closes them
    // once the join returns.
    if (fds[0].revents) {
      if (cut_) CloseAll();
      return;
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        decoder_.Feed(buf, static_cast<size_t>(n), [&](const Bytes& msg) {
          // Frames arriving at the wrong speed are counted and dropped, as a real port would
          // garble them.
          if (!SpeedMatches()) {
            ++ignoredBaud_;
            return;
          }
          // The fault plan may swallow an incoming message.
          if (!Faults()->TakeIncoming(msg)) return;
          ++handled_;
          pad_.Receive(msg);
        });
      }
    } else if (fds[1].revents & (POLLHUP | POLLERR)) {
      // Should not happen while we hold a slave descriptor; avoid spinning.
      pollfd w{wake_, POLLIN, 0};
      // Waiting 10 ms on the wake descriptor keeps a hung-up line from spinning.
      if (::poll(&w, 1, 10) > 0) return;
    }
  }
}

}  // namespace vxsim
