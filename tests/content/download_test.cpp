// The URL downloader against a local HTTP server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/http/win_http.h"
#include "platform/temp_file.h"
#include "tiny_http_server.h"

namespace contenttest {
namespace {

using namespace std::chrono_literals;

using vx::platform::CWinHTTP;

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vxdownload-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    target_ = dir_ + "/target";
  }
  void TearDown() override {
    ::unlink(target_.c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Contents() {
    std::ifstream in(target_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, target_;
};

TEST_F(DownloadTest, BodyIsWrittenAndTheSuggestedNameKept) {
  TinyHttpServer server;
  const std::string body = "picture bytes";
  server.Serve("/a.png", std::vector<uint8_t>(body.begin(), body.end()),
               "Content-Disposition: attachment; filename=\"shown.png\"; size=13\r\n");
  server.Serve("/b.png", std::vector<uint8_t>(body.begin(), body.end()));
  CWinHTTP http;
  EXPECT_EQ(http.FileName(), "Tolvarin.bmp");
  ASSERT_EQ(http.WinHttpGetFile("http://127.0.0.1:" + std::to_string(server.port()) + "/a.png", target_), 0);
  EXPECT_EQ(Contents(), body);
  EXPECT_EQ(http.FileName(), "shown.png");

  CWinHTTP plain;
  ASSERT_EQ(plain.WinHttpGetFile("http://127.0.0.1:" + std::to_string(server.port()) + "/b.png", target_), 0);
  EXPECT_EQ(plain.FileName(), "Tolvarin.bmp");
}

TEST_F(DownloadTest, FailuresNameTheirStep) {
  TinyHttpServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  CWinHTTP http;
  EXPECT_EQ(http.WinHttpGetFile(base + "/none", target_), CWinHTTP::kHttpError + 404);
  // Only web addresses are fetched.
  EXPECT_GE(http.WinHttpGetFile("file:///etc/hostname", target_), CWinHTTP::kTransferError);
  EXPECT_NE(http.WinHttpGetFile(base + "/none", dir_ + "/no/such/dir/file"), 0);
}

// Bodies past the size limit stop the download whether or not the server
// announced their length; a body of exactly the limit is fine.
TEST_F(DownloadTest, BodiesPastTheSizeLimitAreRefused) {
  EXPECT_EQ(CWinHTTP().limits().maxBytes, 64ull << 20);
  TinyHttpServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* what;
    uint64_t size;
    bool announce;
    int expected;
  };
  const Case cases[] = {
      {"announced, one byte over", 4097, true, CWinHTTP::kTooLarge},
      {"unannounced, one byte over", 4097, false, CWinHTTP::kTooLarge},
      {"unannounced, far over", 1 << 20, false, CWinHTTP::kTooLarge},
      {"announced, at the limit", 4096, true, 0},
      {"unannounced, at the limit", 4096, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/" + std::to_string(&c - cases);
    server.ServeGenerated(path, c.size, c.announce, 1000);
    CWinHTTP http(CWinHTTP::Limits{4096, 60});
    EXPECT_EQ(http.WinHttpGetFile(base + path, target_), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(Contents().size(), c.size);
    }
  }
}

// A server that sends just fast enough not to count as stalled is stopped
// by the total time limit (here 1 s, against a body that would take 30 s).
TEST_F(DownloadTest, TotalTimeLimitStopsATricklingServer) {
  EXPECT_EQ(CWinHTTP().limits().totalSeconds, 300);
  TinyHttpServer server;
  server.ServeGenerated("/slow", 100, true, 1, std::chrono::milliseconds(300));
  CWinHTTP http(CWinHTTP::Limits{64ull << 20, 1});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http.WinHttpGetFile("http://127.0.0.1:" + std::to_string(server.port()) + "/slow", target_),
            CWinHTTP::kTransferError + 28);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Servers that stall, reset or would send 10 GB: every download ends within
// its limit with the error of what went wrong.
TEST_F(DownloadTest, BrokenServersEndInTime) {
  TinyHttpServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  constexpr uint64_t k10GB = 10ull << 30;
  server.ServeBroken("/stall-at-once", 1 << 20, 0, false);
  server.ServeBroken("/stall-midway", 1 << 20, 300000, false);
  server.ServeBroken("/reset-midway", 1 << 20, 300000, true);
  server.ServeGenerated("/10gb-announced", k10GB, true);
  server.ServeGenerated("/10gb-unannounced", k10GB, false);
  struct Case {
    const char* path;
    int expected;  // 0: any transfer error
    std::chrono::seconds limit;
  };
  const Case cases[] = {
      {"/stall-at-once", CWinHTTP::kTransferError + 28, 10s},
      {"/stall-midway", CWinHTTP::kTransferError + 28, 10s},
      {"/reset-midway", 0, 5s},
      {"/10gb-announced", CWinHTTP::kTooLarge, 5s},
      {"/10gb-unannounced", CWinHTTP::kTooLarge, 30s},  // stops after the 64 MB limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CWinHTTP::Limits limits;
    limits.stallSeconds = 1;
    CWinHTTP http(limits);
    const auto start = std::chrono::steady_clock::now();
    const int r = http.WinHttpGetFile(base + c.path, target_);
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.limit);
    if (c.expected != 0) {
      EXPECT_EQ(r, c.expected);
    } else {
      EXPECT_GT(r, CWinHTTP::kTransferError);
      EXPECT_LT(r, CWinHTTP::kHttpError);
    }
  }
}

TEST_F(DownloadTest, TemporaryFilesAreUniqueAndGuarded) {
  std::string a, b;
  int error = 0;
  ASSERT_TRUE(vx::platform::CreateTempFile(dir_, "~TMP", &a, &error));
  {
    vx::platform::TempFileGuard guard(a);
    ASSERT_TRUE(vx::platform::CreateTempFile(dir_, "~TMP", &b, &error));
    vx::platform::TempFileGuard second(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(dir_ + "/~TMP", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_NE(::access(a.c_str(), F_OK), 0);
  EXPECT_NE(::access(b.c_str(), F_OK), 0);
  EXPECT_FALSE(vx::platform::CreateTempFile(dir_ + "/missing", "~TMP", &a, &error));
  EXPECT_NE(error, 0);
}

}  // namespace
}  // namespace contenttest
