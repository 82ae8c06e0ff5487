#pragma once
// Starting vxpad and vxpadsim as real processes for the tests.
#include <map>
#include <string>
#include <vector>

namespace vxpadtest {

struct Result {
  int exitCode = -1;  // -1: killed or did not end in time
  std::string out, err;
};

// Runs `program` with `args` and the extra environment entries `env`,
// stdin from /dev/null (or `input` through a pipe), and waits up to `limitSeconds`.
Result Run(const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env, int limitSeconds = 180, const std::string* input = nullptr);

// A program left running while the test goes on; its output goes to files.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int pid() const { return pid_; }
  // Waits until stderr holds `text`; false after `limitSeconds` or when the program ended.
  bool WaitForError(const std::string& text, int limitSeconds = 120);
  // Waits for the end (killing the program after `limitSeconds`).
  Result Finish(int limitSeconds = 180);

 private:
  int pid_ = -1;
  std::string dir_;
};

// vxpadsim on a pseudo-terminal linked at `path`; stopped with SIGTERM when
// the object goes.
class Simulator {
 public:
  Simulator(const std::string& path, const std::vector<std::string>& options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  bool ready() const { return !address_.empty(); }
  const std::string& address() const { return address_; }  // the pty link, or 127.0.0.1:port
  const std::string& error() const { return error_; }
  int pid() const { return pid_; }
  // Sends SIGTERM and waits; after that the screenshot file is complete.
  void Stop();

 private:
  int pid_ = -1;
  std::string address_, error_;
};

std::string ReadFile(const std::string& path);

}  // namespace vxpadtest
