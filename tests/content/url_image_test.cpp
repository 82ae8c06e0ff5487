// Images from URLs and files past the limits: a download larger than 64 MiB
// and an image whose dimensions pass the decoder's limit give -19 and a log
// line and leave no file behind; the download runs without the library
// lock, and the pad is checked again once it is done.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "content_fixture.h"
#include "sigdata/image_encoder.h"
#include "tiny_http_server.h"

namespace contenttest {
namespace {

using namespace std::chrono_literals;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A BMP header for a 24-bpp image of w x h pixels, without the pixels.
std::vector<uint8_t> BmpHeader(int32_t w, int32_t h) {
  std::vector<uint8_t> b(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  return b;
}

class UrlImageTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    // Temporary files go to a folder of the test's own, to be seen empty.
    tmp_ = dir_ + "/tmp";
    std::filesystem::create_directory(tmp_);
    if (const char* old = ::getenv("TMPDIR")) oldTmp_ = old;
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    logDir_ = dir_ + "/logs";
    std::filesystem::create_directory(logDir_);
  }
  void TearDown() override {
    if (oldTmp_.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    ContentTest::TearDown();
  }
  void StartLog() { ASSERT_EQ(VXControlSetLogDirectory(Wide(logDir_).c_str(), 1), 0); }
  std::string Log() {
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(logDir_)) {
      std::ifstream in(e.path());
      log += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return log;
  }
  bool TmpEmpty() const { return std::filesystem::is_empty(tmp_); }

  std::string tmp_, oldTmp_, logDir_;
};

TEST_F(UrlImageTest, DownloadPastTheSizeLimitGivesMinus19AndLeavesNothing) {
  OpenPad(kFaxon);
  StartLog();
  TinyHttpServer server;
  const uint64_t limit = 64ull << 20;
  server.ServeGenerated("/announced.png", limit + 1, true);
  server.ServeGenerated("/streamed.png", limit + 1, false);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  for (const char* path : {"/announced.png", "/streamed.png"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, Wide(base + path).c_str()), -19);
    EXPECT_TRUE(TmpEmpty());
  }
  const std::string log = Log();
  size_t lines = 0;
  for (size_t at = 0; (at = log.find("download larger than the limit of bytes: 67108864", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 2u) << log;
}

TEST_F(UrlImageTest, ImagePastTheDecodersDimensionLimitGivesMinus19) {
  OpenPad(kFaxon);
  StartLog();
  // 10000 x 10000 pixels: past the decoder's limit of 2^26, whatever the
  // memory would allow.
  const std::string file = dir_ + "/huge.bmp";
  const std::vector<uint8_t> header = BmpHeader(10000, 10000);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, Wide(file).c_str()), -19);

  TinyHttpServer server;
  server.Serve("/huge.bmp", header);
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, Wide("http://127.0.0.1:" + std::to_string(server.port()) + "/huge.bmp").c_str()),
            -19);
  EXPECT_TRUE(TmpEmpty());
  EXPECT_NE(Log().find("image larger than the decoder's limit of pixels: 67108864"), std::string::npos) << Log();

}

// While the server holds its answer, other calls get the library lock; the
// pad closed meanwhile is noticed when the download is done.
TEST_F(UrlImageTest, DownloadRunsWithoutTheLibraryLock) {
  OpenPad(kFaxon);
  TinyHttpServer server;
  std::vector<uint8_t> png;
  vx::sigdata::EncodeImageToMemory(vx::sigdata::VXBitmap::Create(16, 16, 24, 0x0000FF), png, vx::sigdata::kImagePng, 24);
  server.Serve("/logo.png", png);
  const std::u16string url = Wide("http://127.0.0.1:" + std::to_string(server.port()) + "/logo.png");

  // An ordinary download first.
  server.Hold();
  auto drawn = std::async(std::launch::async, [&] { return VXDisplaySetImageFromFile(10, 10, url.c_str()); });
  ASSERT_TRUE(server.WaitForRequests(1));
  auto width = std::async(std::launch::async, [] { return VXDisplayGetWidth(); });
  const bool answered = width.wait_for(20s) == std::future_status::ready;
  server.Release();
  EXPECT_TRUE(answered) << "another call waited for the download";
  EXPECT_EQ(width.get(), 1280);
  EXPECT_EQ(drawn.get(), 0);

  // The pad closed during the download: the picture is not drawn.
  server.Hold();
  auto late = std::async(std::launch::async, [&] { return VXDisplaySetImageFromFile(10, 10, url.c_str()); });
  ASSERT_TRUE(server.WaitForRequests(2));
  auto closed = std::async(std::launch::async, [] { return VXDeviceClose(0); });
  const bool closedInTime = closed.wait_for(20s) == std::future_status::ready;
  server.Release();
  EXPECT_TRUE(closedInTime);
  EXPECT_EQ(closed.get(), 0);
  EXPECT_EQ(late.get(), -5);
  EXPECT_TRUE(TmpEmpty());
}

}  // namespace
}  // namespace contenttest
