#pragma once
// The page driver (page_driver.py: headless Chromium over the DevTools
// protocol) as a child process: one JSON command a line in, one JSON answer
// a line out.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace browsertest {

class PageDriver {
 public:
  PageDriver() {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execlp("python3", "python3", VX_PAGE_DRIVER, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~PageDriver() {
    if (to_) {
      Call({{"cmd", "quit"}});
      std::fclose(to_);
    }
    if (from_) std::fclose(from_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  PageDriver(const PageDriver&) = delete;
  PageDriver& operator=(const PageDriver&) = delete;

  // The answer; {"error": ...} when the driver failed or is gone.
  nlohmann::json Call(const nlohmann::json& cmd) {
    if (!to_ || !from_) return {{"error", "the page driver did not start"}};
    const std::string line = cmd.dump() + "\n";
    std::fputs(line.c_str(), to_);
    std::fflush(to_);
    std::string answer;
    char buf[1 << 16];
    while (std::fgets(buf, sizeof buf, from_)) {
      answer += buf;
      if (!answer.empty() && answer.back() == '\n') break;
    }
    if (answer.empty()) return {{"error", "the page driver (python3 " VX_PAGE_DRIVER ") ended"}};
    nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    if (j.is_discarded()) return {{"error", "unreadable answer: " + answer}};
    return j;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

}  // namespace browsertest
