#pragma once
// Simulated pads on pseudo-terminals, the command layer started in this
// process, and vxshmholder as a second process that holds pads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "commands/core_hooks.h"
#include "commands/device/device_commands.h"
#include "common/simulated_ports.h"
#include "core/api_init.h"
#include "core/enumerate.h"
#include "core/open_pad.h"
#include "core/open_params.h"
#include "core/pad_list.h"
#include "core/shared_memory.h"
#include "platform/shared_block.h"

namespace vx::shm::test {

// vxshmholder with a pipe to its stdin and one from its stdout.
class Holder {
 public:
  explicit Holder(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    // Built before the fork: the child only calls what is safe there.
    std::vector<char*> argv{const_cast<char*>(HOLDER_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execv(HOLDER_PATH, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Holder() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0 && !reaped_) {
      // EOF on stdin lets it close its pads; a stuck one is killed.
      for (int i = 0; i < 100 && !Reaped(); ++i) ::usleep(50000);
      if (!reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  int pid() const { return pid_; }
  void Send(const std::string& line) {
    const std::string l = line + "\n";
    ASSERT_EQ(::write(to_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }
  // The next line of output; empty after `seconds` or at its end.
  std::string Line(int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{from_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[256];
      const ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // Reads lines until `text` comes; false when it does not.
  bool WaitFor(const std::string& text) {
    for (std::string l = Line(); !l.empty(); l = Line()) {
      if (l == text) return true;
      lines_.push_back(l);
    }
    return false;
  }
  const std::vector<std::string>& Seen() const { return lines_; }
  // SIGKILL, as the out-of-memory killer or a crash would end it.
  void Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
  }
  // Waits for the end; the exit status, or -1.
  int Finish() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  bool Reaped() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  int pid_ = -1, to_ = -1, from_ = -1;
  bool reaped_ = false;
  std::string buffer_;
  std::vector<std::string> lines_;
};

class ShmTest : public testcommon::SimulatedPortsTest {
 protected:
  void SetUp() override {
    SetUpPorts("vxshm");
    commands::InstallCoreCommandHooks();
    const void* info = nullptr;
    ASSERT_EQ(core::APIInit(&info, 2), 0);
  }
  void TearDown() override {
    core::APIExit();
    TearDownPorts();
  }

  static platform::Uuid HeadUuid() { return *platform::UuidFromString(core::kHeadBlockUuid); }

  static vxsim::PadConfig Pad(uint32_t padid) {
    vxsim::PadConfig cfg = Config(16, 1, 40);
    cfg.padId = padid;
    return cfg;
  }

  static int EnumerateCom(std::vector<std::u16string> names) {
    std::vector<const char16_t*> list;
    for (const auto& n : names) list.push_back(n.c_str());
    list.push_back(nullptr);
    return core::APIEnumerateEx(0, list.data(), nullptr, 0);
  }
  static int Open(int index) {
    core::OpenPadParamsV4 p{};
    p.version = 4;
    p.aesmode = 1;
    return core::APIOpenPad(index, &p);
  }
  // The listed descriptor of pad `padid`, or null.
  static PadDesk* Listed(uint32_t padid) {
    for (PadDesk* p = core::PadListHead(); p; p = p->next) {
      if (p->info.padid == padid) return p;
    }
    return nullptr;
  }

  // The pad ids of the chain as the blocks themselves tell it, read with
  // handles of their own (as another process would).
  static std::vector<uint32_t> ChainPadIds(std::vector<platform::Uuid>* uuids = nullptr) {
    std::vector<uint32_t> ids;
    platform::SharedBlock::OpenStatus status;
    int error = 0;
    auto head = platform::SharedBlock::Open(HeadUuid(), core::kHeadBlockSize, &status, &error);
    if (!head) return ids;
    platform::Uuid next;
    std::memcpy(next.bytes.data(), head->data(), 16);
    while (!platform::IsNil(next) && ids.size() < 16) {
      if (uuids) uuids->push_back(next);
      auto b = platform::SharedBlock::Open(next, core::kPadBlockSize, &status, &error);
      if (!b) break;
      uint32_t padid = 0;
      std::memcpy(&padid, b->data() + core::kPadBlockRecord + offsetof(PadInfo, padid), 4);
      ids.push_back(padid);
      std::memcpy(next.bytes.data(), b->data() + core::kPadBlockNext, 16);
    }
    return ids;
  }

  static bool BlockExists(const platform::Uuid& id) {
    const int fd = ::shm_open(platform::SharedBlock::Name('F', id).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
};

}  // namespace vx::shm::test
