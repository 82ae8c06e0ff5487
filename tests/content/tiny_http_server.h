#pragma once
// A one-thread HTTP/1.0 server on 127.0.0.1 for download tests: answers
// GET <path> with 200 and the body registered for that path, anything else
// with 404. Plain sockets, one connection at a time. Bodies can be made
// while sending (large ones), sent slowly, sent without a length, and
// answers held back until the test lets them go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace contenttest {

class TinyHttpServer {
 public:
  TinyHttpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { Run(); });
  }
  ~TinyHttpServer() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
      held_ = false;
    }
    cv_.notify_all();
    thread_.join();
    ::close(fd_);
  }
  TinyHttpServer(const TinyHttpServer&) = delete;
  TinyHttpServer& operator=(const TinyHttpServer&) = delete;

  int port() const { return port_; }
  void Serve(const std::string& path, std::vector<uint8_t> body, std::string extraHeaders = "") {
    std::lock_guard lock(mu_);
    files_[path] = File{std::move(body), std::move(extraHeaders)};
  }
  // Answers `path` with `size` bytes of a pattern made while sending, in
  // pieces of `piece` bytes with `pause` between them; without
  // `announceLength` the body has no Content-Length and ends with the
  // connection.
  void ServeGenerated(const std::string& path, uint64_t size, bool announceLength, size_t piece = 65536,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    std::lock_guard lock(mu_);
    File f;
    f.generated = size;
    f.announce = announceLength;
    f.piece = piece;
    f.pause = pause;
    files_[path] = std::move(f);
  }
  // Answers `path` with an announced body of `size` bytes but sends only
  // `sent` of them, then either falls silent with the connection open until
  // the client goes (`reset` false) or resets the connection.
  void ServeBroken(const std::string& path, uint64_t size, uint64_t sent, bool reset) {
    std::lock_guard lock(mu_);
    File f;
    f.generated = size;
    f.breakAfter = sent;
    f.reset = reset;
    files_[path] = std::move(f);
  }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // While held, requests are read and recorded but not answered.
  void Hold() {
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mu_);
      held_ = false;
    }
    cv_.notify_all();
  }
  bool WaitForRequests(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
  }

 private:
  struct File {
    std::vector<uint8_t> body;
    std::string headers;
    uint64_t generated = 0;
    bool announce = true;
    size_t piece = 65536;
    std::chrono::milliseconds pause{0};
    uint64_t breakAfter = UINT64_MAX;
    bool reset = false;
  };

  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Handle(c);
      ::close(c);
    }
  }

  void Handle(int c) {
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return;
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) return;
      request.append(buf, static_cast<size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    std::string path;
    if (line.rfind("GET ", 0) == 0) path = line.substr(4, line.find(' ', 4) - 4);
    std::string head;
    File file;
    {
      std::unique_lock lock(mu_);
      requests_.push_back(request);
      cv_.notify_all();
      cv_.wait(lock, [&] { return !held_; });
      auto it = files_.find(path);
      if (it != files_.end()) {
        file = it->second;
        head = "HTTP/1.0 200 OK\r\n" + it->second.headers;
      } else {
        const std::string text = "not here";
        file.body.assign(text.begin(), text.end());
        head = "HTTP/1.0 404 Not Found\r\n";
      }
    }
    const uint64_t length = file.generated > 0 ? file.generated : file.body.size();
    if (file.announce) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!WriteAll(c, head.data(), head.size())) return;
    if (file.generated == 0) {
      WriteAll(c, file.body.data(), file.body.size());
      return;
    }
    std::vector<uint8_t> piece(file.piece);
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<uint8_t>(i * 31);
    for (uint64_t sent = 0; sent < file.generated && !stop_;) {
      if (sent >= file.breakAfter) {
        Break(c, file.reset);
        return;
      }
      const size_t n = static_cast<size_t>(
          std::min<uint64_t>({piece.size(), file.generated - sent, file.breakAfter - sent}));
      if (!WriteAll(c, piece.data(), n)) return;  // the client gave up
      sent += n;
      if (file.pause.count() > 0) std::this_thread::sleep_for(file.pause);
    }
  }

  // A reset: RST instead of FIN when the socket closes. Silence: nothing
  // more until the client closes its end (or the server stops).
  void Break(int c, bool reset) {
    if (reset) {
      linger l{1, 0};
      ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      return;
    }
    char buf[256];
    while (!stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && ::read(c, buf, sizeof buf) <= 0) return;
    }
  }

  static bool WriteAll(int c, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::send(c, p, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  bool held_ = false;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, File> files_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace contenttest
