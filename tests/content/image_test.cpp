// Images from handles, files and URLs; saving, erasing and stores.
#include <dirent.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_fixture.h"
#include "sigdata/image_encoder.h"
#include "tiny_http_server.h"

namespace contenttest {
namespace {

using vx::sigdata::VXBitmap;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

class ImageTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    tmp_ = dir_ + "/tmp";
    std::filesystem::create_directory(tmp_);
    const char* old = ::getenv("TMPDIR");
    if (old) oldTmp_ = old;
    ::setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (oldTmp_.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    ContentTest::TearDown();
  }
  std::string tmp_;
  std::string oldTmp_;
};

TEST_F(ImageTest, FileImageOnTheScreenEqualsTheSavedImage) {
  OpenPad(kFaxon);
  const std::string path = dir_ + "/picture.png";
  vx::sigdata::EncodeImageToFile(Picture(90, 60), path.c_str(), vx::sigdata::kImagePng, 24);
  ASSERT_EQ(VXDisplaySetImageFromFile(200, 100, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
  // Not there: -26; not an image: -3.
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, Wide(dir_ + "/missing.png").c_str()), -26);
  const std::string junk = dir_ + "/junk.png";
  FILE* f = std::fopen(junk.c_str(), "w");
  std::fputs("no picture", f);
  std::fclose(f);
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, Wide(junk).c_str()), -3);
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, nullptr), -1);
}

TEST_F(ImageTest, MonochromePadShowsFileImageAsSaved) {
  OpenPad(kQuil);
  const std::string path = dir_ + "/picture.bmp";
  vx::sigdata::EncodeImageToFile(Picture(60, 40), path.c_str(), vx::sigdata::kImageBmp, 24);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
}

TEST_F(ImageTest, BitmapHandleIsDrawnTheRightWayUp) {
  OpenPad(kFaxon);
  // Top half black, bottom half white.
  std::vector<uint8_t> rows(static_cast<size_t>(16) * 3 * 20, 0xFF);
  for (size_t i = 0; i < rows.size() / 2; ++i) rows[i] = 0;
  HBITMAP bm = VXCreateBitmap(16, 20, 24, 16 * 3, rows.data());
  ASSERT_NE(bm, nullptr);
  ASSERT_EQ(VXDisplaySetImage(30, 40, bm), 0);
  VXDeleteBitmap(bm);
  const vx::commands::BITMAP* whole = Controller()->Display()->Buffer(Controller()->Display()->ShownBuffer())->GetImage(-1);
  ASSERT_NE(whole, nullptr);
  auto pixel = [&](int x, int y) {
    return static_cast<const uint8_t*>(whole->bmBits)[static_cast<size_t>(y) * whole->bmWidthBytes + 3 * x];
  };
  EXPECT_EQ(pixel(31, 41), 0);
  EXPECT_EQ(pixel(31, 58), 0xFF);
  ExpectSavedImageIsScreen();
  EXPECT_EQ(VXDisplaySetImage(0, 0, nullptr), -1);
}

TEST_F(ImageTest, ImageFromUrlIsDownloadedDrawnAndRemoved) {
  OpenPad(kFaxon);
  TinyHttpServer server;
  server.Serve("/sign/logo.png", PngBytes(Picture(40, 30)), "Content-Disposition: attachment; filename=\"logo.png\"\r\n");
  const std::string base = "127.0.0.1:" + std::to_string(server.port());

  ASSERT_EQ(VXDisplaySetImageFromFile(20, 20, Wide("http://" + base + "/sign/logo.png").c_str()), 0);
  EXPECT_TRUE(FilesIn(tmp_).empty());
  // The scheme compares without case.
  ASSERT_EQ(VXDisplaySetImageFromFile(100, 20, Wide("HTTP://" + base + "/sign/logo.png").c_str()), 0);
  EXPECT_TRUE(FilesIn(tmp_).empty());
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_NE(server.Requests()[0].find("User-Agent: WinHTTP Tolvarin/1.0"), std::string::npos);
  EXPECT_EQ(server.Requests()[0].rfind("GET /sign/logo.png ", 0), 0u);
  ExpectSavedImageIsScreen();
}

TEST_F(ImageTest, FailedDownloadsLeaveNoTemporaryFile) {
  OpenPad(kFaxon);
  TinyHttpServer server;
  const std::string missing = "http://127.0.0.1:" + std::to_string(server.port()) + "/missing.png";
  EXPECT_LT(VXDisplaySetImageFromFile(0, 0, Wide(missing).c_str()), 0);
  EXPECT_TRUE(FilesIn(tmp_).empty());

  // A port nobody listens on: the connection is refused.
  int port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::close(fd);
  }
  const std::string refused = "Http://127.0.0.1:" + std::to_string(port) + "/x.png";
  EXPECT_LT(VXDisplaySetImageFromFile(0, 0, Wide(refused).c_str()), 0);
  EXPECT_TRUE(FilesIn(tmp_).empty());
  // Other schemes are paths.
  EXPECT_EQ(VXDisplaySetImageFromFile(0, 0, u"ftp://127.0.0.1/x.png"), -26);
}

TEST_F(ImageTest, SavedStreamFollowsTheTwoCallContract) {
  OpenPad(kFaxon);
  ASSERT_EQ(VXDisplaySetImageFromFile(0, 0, Wide([&] {
                                        const std::string p = dir_ + "/p.png";
                                        vx::sigdata::EncodeImageToFile(Picture(30, 30), p.c_str(),
                                                                       vx::sigdata::kImagePng, 24);
                                        return p;
                                      }()).c_str()),
            0);
  int size = 0;
  ASSERT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 2, 0), 0);
  ASSERT_GT(size, 54);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  ASSERT_EQ(VXDisplaySaveImageAsStream(bytes.data(), &size, 2, 0), 0);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 5, 0), -3);
  EXPECT_EQ(VXDisplaySaveImageAsStream(nullptr, &size, 1, 8), -3);
  EXPECT_EQ(VXDisplaySaveImageAsFile(nullptr, 1, 0), -1);
}

TEST_F(ImageTest, EraseAndEraseRectClearScreenAndMirrorAlike) {
  OpenPad(kFaxon);
  const std::string path = dir_ + "/picture.png";
  vx::sigdata::EncodeImageToFile(Picture(200, 100), path.c_str(), vx::sigdata::kImagePng, 24);
  ASSERT_EQ(VXDisplaySetImageFromFile(50, 50, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDisplayEraseRect(100, 70, 50, 40), 0);
  ExpectSavedImageIsScreen();
  // Nothing of the display is inside this rectangle.
  EXPECT_EQ(VXDisplayEraseRect(5000, 5000, 10, 10), 0);

  const int shownBefore = Controller()->Display()->ShownBuffer();
  ASSERT_EQ(VXDisplayErase(), 0);
  EXPECT_NE(Controller()->Display()->ShownBuffer(), shownBefore);
  std::string error;
  const std::string shot = dir_ + "/blank.png";
  ASSERT_TRUE(sim_->SaveScreenshot(shot, &error)) << error;
  const VXBitmap screen = ReadPng(shot);
  for (int y = 0; y < screen.Height(); ++y) {
    for (int x = 0; x < screen.Width(); ++x) {
      const uint8_t* p = screen.Row(y) + 3 * x;
      ASSERT_TRUE(p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) << x << "," << y;
    }
  }
  // Drawing again after the swap shows only the new picture.
  ASSERT_EQ(VXDisplaySetImageFromFile(300, 300, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
}

TEST_F(ImageTest, StoredImageIsDrawnIntoTheForeground) {
  OpenPad(kFaxon);
  const std::string path = WritePicture(120, 80);
  const int firstStore = Controller()->Display()->Table().firstStoreTarget;
  // One session puts the picture into store 0; closing writes it to the pad.
  ASSERT_EQ(VXDisplaySetTarget(firstStore), firstStore);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDeviceClose(0), 0);
  const auto written = sim_->StoreHash(0);
  ASSERT_EQ(sim_->Store(0).Md5(), written);

  // The next session knows what the store holds (it draws the same picture
  // into its mirror) and shows it after an erase made memory 1 the shown one.
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  ASSERT_EQ(VXDisplaySetTarget(firstStore), firstStore);
  ASSERT_EQ(VXDisplaySetImageFromFile(10, 10, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDisplaySetTarget(0), 0);
  ASSERT_EQ(VXDisplaySetImageFromFile(300, 200, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDisplayErase(), 0);
  uint32_t shown = 0;
  sim_->WithState([&](vxsim::PadState& st) { shown = st.showDisplay; });
  ASSERT_EQ(shown, 1u) << "the erase swaps the memories";
  EXPECT_EQ(VXDisplaySetImageFromStore(99), -3);
  ASSERT_EQ(VXDisplaySetImageFromStore(0), 0);
  ExpectSavedImageIsScreen();
  ExpectScreenShowsStore(0);
  EXPECT_EQ(sim_->StoreHash(0), written) << "showing a store does not write it";
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

TEST_F(ImageTest, PasswordsInUrlsAreNotLogged) {
  OpenPad(kFaxon);
  const std::string logDir = dir_ + "/logs";
  std::filesystem::create_directory(logDir);
  ASSERT_EQ(VXControlSetLogDirectory(Wide(logDir).c_str(), 1), 0);
  TinyHttpServer server;
  server.Serve("/p.png", PngBytes(Picture(8, 8)));
  const std::string url = "http://signer:s3cr3t@127.0.0.1:" + std::to_string(server.port()) + "/p.png";
  ASSERT_EQ(VXDisplaySetImageFromFile(0, 0, Wide(url).c_str()), 0);
  EXPECT_NE(server.Requests().at(0).find("Authorization: Basic"), std::string::npos) << "the password is used";
  VXControlSetLogDirectory(Wide(logDir).c_str(), 0);
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(logDir)) {
    std::ifstream in(e.path());
    log += std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(log.find("CVXPad::CreateTempFileFromUrl()"), std::string::npos);
  EXPECT_NE(log.find("http://***@127.0.0.1:"), std::string::npos);
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

TEST_F(ImageTest, MonochromeEraseAndSwap) {
  OpenPad(kQuil);
  const std::string path = dir_ + "/picture.png";
  vx::sigdata::EncodeImageToFile(Picture(64, 40), path.c_str(), vx::sigdata::kImagePng, 24);
  ASSERT_EQ(VXDisplaySetImageFromFile(4, 4, Wide(path).c_str()), 0);
  ASSERT_EQ(VXDisplayEraseRect(10, 10, 20, 10), 0);
  ExpectSavedImageIsScreen();
  ASSERT_EQ(VXDisplayErase(), 0);
  ASSERT_EQ(VXDisplaySetImageFromFile(30, 20, Wide(path).c_str()), 0);
  ExpectSavedImageIsScreen();
}

TEST_F(ImageTest, StripsBeyondTheChangedAreaAreErasedOnce) {
  OpenPad(kFaxon);
  vx::controller::DisplayMirror& m = *Controller()->Display();
  vx::controller::CBufferBitmap& draw = *m.Buffer(m.DrawBuffer());
  draw.SetChangedArea(vx::platform::Rect{0, 0, 100, 50});
  ASSERT_EQ(Controller()->CheckAndEraseArea(300, 200), 0);
  EXPECT_EQ(draw.ChangedArea(), (vx::platform::Rect{0, 0, 300, 200}));
  // Already covered: nothing to do.
  ASSERT_EQ(Controller()->CheckAndEraseArea(250, 150), 0);
  EXPECT_EQ(draw.ChangedArea(), (vx::platform::Rect{0, 0, 300, 200}));
}

}  // namespace
}  // namespace contenttest
