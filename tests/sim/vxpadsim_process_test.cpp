// The vxpadsim executable: start-up line, serving, signals.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "ip_host.h"
#include "sim_fixture.h"

using namespace simtest;

namespace {

struct SimProcess {
  explicit SimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    // In the child, the pipe's write end replaces stdout so the parent can read the simulator's
    // status lines.
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv;
      std::string exe = std::string(VX_BUILD_DIR) + "/vxpadsim";
      argv.push_back(exe.data());
      // execv wants non-const char pointers, so the arguments are copied into strings this process
      // owns.
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      // Reached only when execv fails. _exit leaves the test's atexit handlers and stdio buffers
      // untouched in the child.
      _exit(127);
    }
    // The parent drops its copy of the write end, so fgets sees end of file once the child exits.
    close(out[1]);
    stdoutFile = fdopen(out[0], "r");
  }
  // A child not yet reaped is killed and waited for, so a failing test leaves no simulator
  // running.
  ~SimProcess() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (stdoutFile) fclose(stdoutFile);
  }
  std::string Line() {
    char buf[512];
    // Reads one line of up to 511 characters, keeping its newline. End of file or a failed start
    // gives "".
    if (!stdoutFile || !fgets(buf, sizeof buf, stdoutFile)) return "";
    return buf;
  }
  int Terminate() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    reaped = true;
    // The exit code for a normal exit, otherwise -1, for example when the child died from a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid = -1;
  bool reaped = false;
  FILE* stdoutFile = nullptr;
};

bool Exists(const std::string& p) {
  struct stat st{};
  return lstat(p.c_str(), &st) == 0;
}

TEST(SimProcess, ServesUntilSigtermAndCleansUp) {
  TempDir dir;
  std::string link = dir.File("pad0"), shot = dir.File("screen.png");
  SimProcess sim({"--model", "12", "--firmware", "2.20", "--serial", link, "--baud", "2000000", "--screenshot", shot});
  // "ready <link>" on stdout means the pty link is in place and served.
  ASSERT_EQ(sim.Line(), "ready " + link + "\n");
  {
    PtyHost h(link, 2000000);
    ASSERT_TRUE(h.ok());
    auto r = h.ReadParam(31);
    ASSERT_TRUE(r);
    EXPECT_EQ(U32(*r, 3), 12u);
    // "--firmware 2.20" shows up as major byte 2 and minor byte 20.
    EXPECT_EQ((*r)[2 + 10], 2);
    EXPECT_EQ((*r)[2 + 9], 20);
  }
  // SIGUSR1 pulls the cable and plugs it back in.
  kill(sim.pid, SIGUSR1);
  EXPECT_EQ(sim.Line(), "unplugged " + link + "\n");
  EXPECT_FALSE(Exists(link));
  kill(sim.pid, SIGUSR1);
  EXPECT_EQ(sim.Line(), "ready " + link + "\n");
  {
    PtyHost h(link, 2000000);
    EXPECT_TRUE(h.ReadParam(31));
  }
  // SIGUSR2 writes the screenshot while running.
  kill(sim.pid, SIGUSR2);
  // Polls for up to 200 × 10 ms = 2 s for the screenshot the signal asks for.
  for (int i = 0; i < 200 && !Exists(shot); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Exists(shot));
  // The file is removed so that finding it again after SIGTERM proves it was written at exit.
  std::remove(shot.c_str());
  EXPECT_EQ(sim.Terminate(), 0);
  EXPECT_FALSE(Exists(link));
  std::ifstream png(shot, std::ios::binary);
  char sig[8] = {};
  png.read(sig, 8);
  // Bytes 1 to 3 of a PNG signature spell "PNG".
  EXPECT_EQ(std::string(sig + 1, 3), "PNG") << "screenshot written at exit";
}

TEST(SimProcess, ServesANetworkPad) {
  SimProcess sim({"--model", "23", "--firmware", "1.40", "--ip", "0", "--dirty", "--stored", "2", "--protect", "2"});
  std::string line = sim.Line();
  const std::string prefix = "ready 127.0.0.1:";
  ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
  uint16_t port = static_cast<uint16_t>(std::stoi(line.substr(prefix.size())));
  IpHost h(port);
  ASSERT_TRUE(h.ok());
  auto r = h.Exchange({0x00, 31});
  ASSERT_TRUE(r);
  EXPECT_EQ(U32(*r, 3), 23u);
  // Store 2 holds an earlier session's picture and is protected.
  auto empty = h.Exchange({0xA3, 3, 1});
  auto stored = h.Exchange({0xA3, 2, 1});
  // Bytes 2 to 17 of the two answers are compared, and store 2 must differ from store 3.
  ASSERT_TRUE(empty && stored && empty->size() >= 18 && stored->size() >= 18);
  EXPECT_NE(Bytes(stored->begin() + 2, stored->begin() + 18), Bytes(empty->begin() + 2, empty->begin() + 18));
  auto prot = h.Exchange({0xA5, 0, 0, 0, 0, 2, 0, 0, 0});
  ASSERT_TRUE(prot && prot->size() >= 9);
  EXPECT_EQ(U32(*prot, 5), 1u);
  EXPECT_EQ(sim.Terminate(), 0);
}

TEST(SimProcess, RejectsBadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"--model", "7", "--serial", "/tmp/x"},
      {"--model", "12", "--firmware", "two", "--serial", "/tmp/x"},
      {"--model", "12", "--serial", "/tmp/x", "--baud", "12345"},
      {"--model", "12"},
      {"--model", "23", "--ip", "0", "--serial", "/tmp/x"},
      {"--model", "23", "--ip", "70000"},
      {"--model", "12", "--serial", "/tmp/x", "--stored", "first"},
      {"--model", "12", "--serial", "/tmp/x", "--protect"},
      {"--model", "12", "--serial", "/tmp/x", "--web", "70000"},
      {"--model", "12", "--serial", "/tmp/x", "--web", "port"},
  };
  for (const auto& args : cases) {
    SimProcess sim(args);
    int status = 0;
    // The child is reaped here and marked so, which stops the destructor from killing it.
    waitpid(sim.pid, &status, 0);
    sim.reaped = true;
    // Every bad argument list must end with exit status 2. args[1] names the case in the failure
    // message.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args[1];
  }
}

// A free TCP port on 127.0.0.1 (free when asked; the test uses it at once).
uint16_t FreePort() {
  // Binding to port 0 lets the kernel pick a port, which getsockname then reports. After close
  // another process could take it, so the caller uses it at once.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The answer to GET `path` on 127.0.0.1:port, empty when nobody answers.
std::string HttpGet(uint16_t port, const std::string& path) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // With HTTP/1.0 the server closes the connection after answering, and that ends the read loop
    // below.
    const std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size())) {
      char buf[4096];
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  return answer;
}

// --web serves the page beside the pty; the cable still follows SIGUSR1.
TEST(SimProcess, ServesTheWebViewBesideThePty) {
  TempDir dir;
  const std::string link = dir.File("pad0");
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  SimProcess sim({"--model", "16", "--firmware", "1.40", "--serial", link, "--web", std::to_string(port)});
  ASSERT_EQ(sim.Line(), "ready " + link + "\n") << "the web view's address goes to stderr, not stdout";
  const std::string page = HttpGet(port, "/");
  // The version digits are skipped, so "HTTP/1.1 200 OK" gives "HTTP/" plus " 200 ".
  EXPECT_EQ(page.substr(0, 5) + page.substr(8, 5), "HTTP/ 200 ") << page.substr(0, 80);
  EXPECT_NE(page.find("<canvas id=\"screen\""), std::string::npos);
  EXPECT_NE(HttpGet(port, "/vxpad.js").find("getCoalescedEvents"), std::string::npos);
  // Characters 8 to 12 hold the status, with a space on each side.
  EXPECT_EQ(HttpGet(port, "/missing").substr(8, 5), " 404 ");
  kill(sim.pid, SIGUSR1);
  EXPECT_EQ(sim.Line(), "unplugged " + link + "\n");
  kill(sim.pid, SIGUSR1);
  EXPECT_EQ(sim.Line(), "ready " + link + "\n");
  EXPECT_EQ(sim.Terminate(), 0);
}

TEST(SimProcess, RefusesAWebBindAddressItCannotUse) {
  TempDir dir;
  for (const char* addr : {"localhost", "300.1.2.3", "::1"}) {
    SimProcess sim({"--model", "16", "--serial", dir.File("pad0"), "--web", "0", "--web-bind", addr});
    int status = 0;
    waitpid(sim.pid, &status, 0);
    sim.reaped = true;
    // Each address the web view cannot bind gives exit status 1, not the status 2 used for bad
    // arguments.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << addr;
  }
}

}  // namespace
