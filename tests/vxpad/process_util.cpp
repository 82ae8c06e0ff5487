/*
 * Starts child processes for the tests with fork and execv and collects what they print. Run and
 * Process send the child's stdout and stderr to files in a fresh directory under /tmp, which
 * ReadFile reads back during or after the run. Run waits for the child before returning, while
 * Process leaves it running until Finish or the destructor. Simulator reads the child's stdout
 * through a pipe until its "ready" line and keeps the address that line names. WaitFor is the
 * shared wait that polls waitpid and kills a child once it passes its deadline, so no wait is
 * unbounded.
 */
#include "process_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace vxpadtest {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers refer into `program` and `args`, so those must stay alive until execv runs; the
// final nullptr is the terminator execv requires.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Waits for `pid` up to the deadline; kills it when it overstays.
int WaitFor(int pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop sleeps 20 ms and
    // checks the deadline again. A child ended by a signal reports -1, the same as one killed
    // here.
    const int r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
  char dir[] = "/tmp/vxpad-proc-XXXXXX";
  // On failure no child is started: pid_ stays -1 and dir_ stays empty, so the destructor has
  // nothing to kill or remove.
  if (!::mkdtemp(dir)) return;
  dir_ = dir;
  const std::string outPath = dir_ + "/out", errPath = dir_ + "/err";
  auto argv = Argv(program, args);
  pid_ = ::fork();
  // Only the child takes this branch; it sets the extra variables and redirects descriptors 0 to 2
  // before execv, and exit status 127 reports an exec that failed.
  if (pid_ == 0) {
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
}

bool Process::WaitForError(const std::string& text, int limitSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
  while (Clock::now() < deadline) {
    if (ReadFile(dir_ + "/err").find(text) != std::string::npos) return true;
    int status = 0;
    // A nonzero result means the child has ended or cannot be waited for, so no more text can
    // appear in stderr.
    if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

Result Process::Finish(int limitSeconds) {
  Result result;
  if (pid_ > 0) result.exitCode = WaitFor(pid_, Clock::now() + std::chrono::seconds(limitSeconds));
  // Clearing pid_ keeps the destructor from signalling or waiting on a child that has already been
  // waited for.
  pid_ = -1;
  result.out = ReadFile(dir_ + "/out");
  result.err = ReadFile(dir_ + "/err");
  return result;
}

// Kills a child still running and removes the two output files and then the directory; rmdir
// succeeds because only those two files are made in it.
Process::~Process() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (!dir_.empty()) {
    ::unlink((dir_ + "/out").c_str());
    ::unlink((dir_ + "/err").c_str());
    ::rmdir(dir_.c_str());
  }
}

Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env, int limitSeconds, const std::string* input) {
  char dir[] = "/tmp/vxpad-run-XXXXXX";
  Result result;
  if (!::mkdtemp(dir)) return result;
  const std::string outPath = std::string(dir) + "/out", errPath = std::string(dir) + "/err";
  int inPipe[2] = {-1, -1};
  // The pipe is created before fork so both processes hold it; without `input`, stdin comes from
  // /dev/null instead.
  if (input && ::pipe(inPipe) != 0) return result;
  auto argv = Argv(program, args);
  const int pid = ::fork();
  if (pid == 0) {
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    const int in = input ? inPipe[0] : ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The child closes its copy of the write end so that the parent's close is the last one and
    // the program sees end of input.
    if (input) ::close(inPipe[1]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (input) {
    ::close(inPipe[0]);
    if (pid > 0) {
      // The whole input is written before waiting; input larger than the pipe's buffer blocks here
      // until the child reads it.
      [[maybe_unused]] ssize_t n = ::write(inPipe[1], input->data(), input->size());
    }
    ::close(inPipe[1]);
  }
  // If fork failed, exitCode keeps its -1.
  if (pid > 0) result.exitCode = WaitFor(pid, Clock::now() + std::chrono::seconds(limitSeconds));
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  ::rmdir(dir);
  return result;
}

Simulator::Simulator(const std::string& path, const std::vector<std::string>& options) {
  const std::string program = std::string(VX_BUILD_DIR) + "/vxpadsim";
  std::vector<std::string> args = options;
  // A network pad listens where "--ip" says; the others get a pseudo-terminal.
  if (std::find(args.begin(), args.end(), "--ip") == args.end()) args.insert(args.end(), {"--serial", path});
  int out[2];
  if (::pipe(out) != 0) {
    error_ = "pipe failed";
    return;
  }
  auto argv = Argv(program, args);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The simulator prints exactly one line once the port exists: "ready PATH".
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // Reads until a newline arrives or 60 s pass. The 200 ms poll timeout lets the deadline be
  // checked, and a read of 0 means the child closed its stdout.
  while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd pfd{out[0], POLLIN, 0};
    if (::poll(&pfd, 1, 200) <= 0) continue;
    char buffer[128];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "ready ";
  // "ready /tmp/d/pad0\n" yields the address "/tmp/d/pad0". Any other output, including none,
  // leaves address_ empty, so ready() is false and error_ quotes what arrived.
  if (line.compare(0, prefix.size(), prefix) == 0 && line.find('\n') != std::string::npos)
    address_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
  else
    error_ = "vxpadsim did not get ready: \"" + line + "\"";
}

void Simulator::Stop() {
  // pid_ is -1 after the first call, so the destructor does nothing after an explicit Stop.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // The simulator gets 30 s to end after SIGTERM before WaitFor kills it.
  WaitFor(pid_, Clock::now() + std::chrono::seconds(30));
  pid_ = -1;
}

Simulator::~Simulator() { Stop(); }

}  // namespace vxpadtest
