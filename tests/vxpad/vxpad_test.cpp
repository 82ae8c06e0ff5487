// vxpad as a user runs it: a separate process talking to vxpadsim through a
// real pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <png.h>
#include <signal.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "pdf/test_pdf_file.h"
#include "process_util.h"

#include <sys/mman.h>

#include "platform/shared_block.h"

namespace vxpadtest {
namespace {

const std::string kVxpad = std::string(VX_BUILD_DIR) + "/vxpad";

class VxpadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vxpad-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    sim_.reset();
    // The sharing head block of the namespace the registry directory gave
    // the vxpad runs (it outlives processes by design).
    ::setenv("VXPAD_REGISTRY_DIR", dir_.c_str(), 1);
    const auto head = vx::platform::UuidFromString("3f9a62d4-1b7c-4e85-a0d3-6c2e91b47f08");
    for (char kind : {'M', 'F'}) ::shm_unlink(vx::platform::SharedBlock::Name(kind, *head).c_str());
    ::unsetenv("VXPAD_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void StartPad(const std::vector<std::string>& options) {
    sim_ = std::make_unique<Simulator>(dir_ + "/pad0", options);
    ASSERT_TRUE(sim_->ready()) << sim_->error();
  }

  // The pad is COM7 and the only port searched; the registry is empty; no
  // SignData key file is configured (the library's own key).
  std::map<std::string, std::string> Env() const {
    return {{"VXPAD_SERIALCOMM", "COM7=" + dir_ + "/pad0"},
            {"VXPAD_PORTS", "7"},
            {"VXPAD_REGISTRY_DIR", dir_},
            {"VXPAD_SIGDATA_KEY_FILE", ""}};
  }
  Result Vxpad(const std::vector<std::string>& args) const { return vxpadtest::Run(kVxpad, args, Env()); }

  std::string dir_;
  std::unique_ptr<Simulator> sim_;
};

struct Png {
  bool ok = false;
  unsigned width = 0, height = 0;
  size_t darkPixels = 0;
  std::vector<png_byte> grey;  // one byte per pixel, row by row

  // Dark pixels in the rectangle [x0, x1) x [y0, y1).
  size_t DarkIn(unsigned x0, unsigned y0, unsigned x1, unsigned y1) const {
    size_t n = 0;
    for (unsigned y = y0; y < y1 && y < height; ++y)
      for (unsigned x = x0; x < x1 && x < width; ++x)
        if (grey[static_cast<size_t>(y) * width + x] < 128) ++n;
    return n;
  }
};

Png DecodePng(const std::string& path) {
  Png result;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  // A white background behind transparent pixels.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr)) return result;
  result.ok = true;
  result.width = image.width;
  result.height = image.height;
  for (png_byte p : pixels)
    if (p < 128) ++result.darkPixels;
  result.grey = std::move(pixels);
  return result;
}

// A black square, as a picture to show on the pad.
bool WriteBlackSquare(const std::string& path, unsigned side) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = side;
  image.height = side;
  image.format = PNG_FORMAT_GRAY;
  const std::vector<png_byte> black(static_cast<size_t>(side) * side, 0);
  return png_image_write_to_file(&image, path.c_str(), 0, black.data(), 0, nullptr) != 0;
}

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
  return v;
}

TEST_F(VxpadTest, ListShowsTheSimulatedPad) {
  StartPad({"--model", "32"});
  const Result r = Vxpad({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("32 Bryla"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SIM32-03200001"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("serial"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("COM7"), std::string::npos) << r.out;
}

// While one vxpad has the pad open, another lists it as held by that process
// and cannot open it; once the first has ended the pad is free again.
TEST_F(VxpadTest, ListShowsWhichProcessHoldsThePad) {
  StartPad({"--model", "32"});
  Result r = Vxpad({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("process"), std::string::npos) << r.out;

  Process signer(kVxpad, {"sign", "--out", dir_ + "/never.png", "--timeout", "60", "--idle", "0"}, Env());
  const std::string heldBy = "process " + std::to_string(signer.pid());
  for (int i = 0; i < 100 && r.out.find(heldBy) == std::string::npos; ++i) {
    ::usleep(100 * 1000);
    r = Vxpad({"list"});
  }
  EXPECT_NE(r.out.find(heldBy), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SIM32-03200001"), std::string::npos) << r.out;
  r = Vxpad({"text", "Hello"});
  EXPECT_NE(r.exitCode, 0) << r.out;

  ::kill(signer.pid(), SIGKILL);
  signer.Finish();
  r = Vxpad({"list"});
  EXPECT_EQ(r.out.find("process"), std::string::npos) << r.out;
  r = Vxpad({"text", "Hello"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A network pad is listed and opened from an IP entry; unplugged it is
// gone, plugged in again (the simulator listens anew) it is back.
TEST_F(VxpadTest, ListsAndOpensANetworkPad) {
  sim_ = std::make_unique<Simulator>("", std::vector<std::string>{"--model", "33", "--firmware", "1.16", "--ip", "0"});
  ASSERT_TRUE(sim_->ready()) << sim_->error();
  const std::string ports = "IP=" + sim_->address();
  Result r = Vxpad({"list", "--ports", ports});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("33 Bryla"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TCP/IP"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(sim_->address()), std::string::npos) << r.out;
  r = Vxpad({"text", "--ports", ports, "Hello"});
  EXPECT_EQ(r.exitCode, 0) << r.err;

  ::kill(sim_->pid(), SIGUSR1);
  r = Vxpad({"list", "--ports", ports});
  EXPECT_NE(r.out.find("no pads found"), std::string::npos) << r.out;
  ::kill(sim_->pid(), SIGUSR1);
  for (int i = 0; i < 20; ++i) {
    r = Vxpad({"list", "--ports", ports});
    if (r.out.find("33 Bryla") != std::string::npos) break;
    ::usleep(100 * 1000);
  }
  EXPECT_NE(r.out.find("33 Bryla"), std::string::npos) << r.out;
}

TEST_F(VxpadTest, InfoShowsTheRecordAndTheDisplay) {
  StartPad({"--model", "16", "--firmware", "1.40"});
  const Result r = Vxpad({"info", "--pad", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* expected : {"model          16 (Trell)", "serial         SIM16-01600001", "firmware       1.40",
                               "connection     serial, COM7", "colour display", "display        800 x 480 pixels"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST_F(VxpadTest, ListWithoutPadsSaysSo) {
  const Result r = Vxpad({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("no pads found"), std::string::npos) << r.out;
}

TEST_F(VxpadTest, SignWritesImagesSignDataAndIsoRecord) {
  StartPad({"--model", "32", "--autosign", "--pen-speed", "0.2"});
  const std::string png = dir_ + "/sig.png", tif = dir_ + "/sig.tif";
  const Result r = Vxpad({"sign", "--out", png, "--out", tif, "--prompt", "Please sign", "--idle", "1",
                          "--timeout", "120"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("points: ([0-9]+)"))) << r.out;
  const int points = std::stoi(m[1]);
  EXPECT_GT(points, 10);
  EXPECT_NE(r.err.find("capturing:"), std::string::npos) << r.err;

  const Png image = DecodePng(png);
  ASSERT_TRUE(image.ok);
  EXPECT_GT(image.width, 10u);
  EXPECT_GT(image.height, 10u);
  EXPECT_GT(image.darkPixels, 50u) << "the strokes should show";

  const std::string tiff = ReadFile(tif);
  ASSERT_GE(tiff.size(), 8u);
  EXPECT_TRUE(tiff.compare(0, 4, std::string("II*\0", 4)) == 0 || tiff.compare(0, 4, std::string("MM\0*", 4)) == 0);

  const std::string sigdata = ReadFile(dir_ + "/sig.sigdata");
  ASSERT_GT(sigdata.size(), 28u);
  EXPECT_EQ(Le32(sigdata, 0), 10u);
  EXPECT_EQ(Le32(sigdata, 4), 1u);

  const std::string iso = ReadFile(dir_ + "/sig.iso");
  ASSERT_GT(iso.size(), 16u);
  EXPECT_EQ(iso.compare(0, 8, std::string("SDI\0 10\0", 8)), 0);
  for (const std::string& file : {png, tif, dir_ + "/sig.sigdata", dir_ + "/sig.iso"})
    EXPECT_NE(r.out.find("wrote " + file), std::string::npos) << r.out;

  // The ISO record has one sample per captured point; SignData drops repeated ones.
  const Result record = Vxpad({"inspect", dir_ + "/sig.iso"});
  ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
  ASSERT_TRUE(std::regex_search(record.out, m, std::regex("samples: +([0-9]+)"))) << record.out;
  EXPECT_EQ(std::stoi(m[1]), points);
  const Result container = Vxpad({"inspect", dir_ + "/sig.sigdata"});
  ASSERT_EQ(container.exitCode, 0) << container.out << container.err;
  ASSERT_TRUE(std::regex_search(container.out, m, std::regex("points: +([0-9]+)"))) << container.out;
  EXPECT_GT(std::stoi(m[1]), 0);
  EXPECT_LE(std::stoi(m[1]), points);
}

TEST_F(VxpadTest, InspectRefusesOtherFiles) {
  const std::string text = dir_ + "/notes.txt";
  {
    std::ofstream(text) << "not a signature\n";
  }
  const Result r = Vxpad({"inspect", text});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("One of the parameters that were passed contains an invalid value. (-3)"), std::string::npos)
      << r.out << r.err;
  const Result missing = Vxpad({"inspect", dir_ + "/none.iso"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Error while reading or writing a file. (-26)"), std::string::npos) << missing.err;
}

// Text and image reach the pad's screen (the simulator's screenshot at exit).
// Every command starts from an erased display, so the text of the first run
// is gone after the second; a caption given with --text is drawn beside the
// image in the same run.
TEST_F(VxpadTest, TextAndImageReachTheScreen) {
  const std::string square = dir_ + "/square.png";
  ASSERT_TRUE(WriteBlackSquare(square, 60));
  struct Case {
    bool caption;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    const std::string shot = dir_ + "/screen.png";
    StartPad({"--model", "16", "--screenshot", shot});  // 800 x 480
    Result r = Vxpad({"text", "--x", "10", "--y", "300", "--size", "60", "MMMM"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> image = {"image", "--x", "500", "--y", "300", square};
    if (c.caption) image.insert(image.begin() + 1, {"--text", "WWWW", "--text-x", "10", "--text-y", "10", "--size", "60"});
    r = Vxpad(image);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    sim_->Stop();
    const Png screen = DecodePng(shot);
    ASSERT_TRUE(screen.ok);
    EXPECT_EQ(screen.width, 800u);
    EXPECT_EQ(screen.DarkIn(500, 300, 560, 360), 3600u) << "caption " << c.caption;
    EXPECT_EQ(screen.DarkIn(0, 0, 400, 200) > 500, c.caption) << "caption " << c.caption;
    EXPECT_EQ(screen.DarkIn(0, 280, 400, 480), 0u) << "the first run's text is erased";
    sim_.reset();
  }
}

// The standby image and a slideshow set with vxpad are what the pad shows
// once vxpad has let it go and the pad is idle (the simulator's screenshot
// at exit); vxpad stores lists the stores they went into.
TEST_F(VxpadTest, StandbyImageAndSlideshowShowWhenThePadIsIdle) {
  const std::string big = dir_ + "/big.png", small = dir_ + "/small.png";
  ASSERT_TRUE(WriteBlackSquare(big, 60));
  ASSERT_TRUE(WriteBlackSquare(small, 30));
  struct Case {
    std::vector<std::string> args;
    size_t dark;  // in the top-left 100 x 100 of the idle screen
    std::vector<const char*> listed;
  } cases[] = {
      {{"standby", big}, 3600, {"    2       5  display       yes        yes    -  (standby)"}},
      {{"standby", "--interval", "20000", small, big, big},
       900,
       {"    2       5  display       yes        yes    -  (standby)", "    3       6  display       yes        yes",
        "    4       7  display       yes        yes", "    5       8  display       no         no"}},
  };
  for (const Case& c : cases) {
    const std::string shot = dir_ + "/idle.png";
    StartPad({"--model", "16", "--screenshot", shot, "--idle-after", "300"});  // Trell: stores 0, 1 full-size
    Result r = Vxpad(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Vxpad({"stores"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : c.listed) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("    0       3  full          no         no"), std::string::npos) << r.out;
    // Left alone long enough to fall idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    sim_->Stop();
    const Png screen = DecodePng(shot);
    ASSERT_TRUE(screen.ok);
    EXPECT_EQ(screen.DarkIn(0, 0, 100, 100), c.dark);
    EXPECT_EQ(screen.darkPixels, c.dark);
    sim_.reset();
  }
}

TEST_F(VxpadTest, SignGivesUpWhenNobodySigns) {
  StartPad({"--model", "32"});
  const Result r = Vxpad({"sign", "--out", dir_ + "/sig.png", "--timeout", "1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no signature within 1 s"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/sig.png"));
}

// With a configured SignData key file that cannot be read nobody is asked
// to sign.
TEST_F(VxpadTest, SignChecksTheSignDataKeyFirst) {
  StartPad({"--model", "16", "--autosign"});
  auto env = Env();
  env["VXPAD_SIGDATA_KEY_FILE"] = dir_ + "/no-such.key";
  const Result r = vxpadtest::Run(kVxpad, {"sign", "--out", dir_ + "/sig.png", "--idle", "1"}, env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("SignData key file " + dir_ + "/no-such.key cannot be read"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("capturing"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/sig.png"));
}

// Ctrl-C while waiting for the signer cancels the capture: exit 130, and the
// pad starts the next capture as usual.
TEST_F(VxpadTest, InterruptCancelsTheCapture) {
  StartPad({"--model", "16"});
  Process sign(kVxpad, {"sign", "--out", dir_ + "/sig.png", "--timeout", "120"}, Env());
  ASSERT_TRUE(sign.WaitForError("press Enter to confirm")) << sign.Finish(1).err;
  ::kill(sign.pid(), SIGINT);
  const Result r = sign.Finish();
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/sig.png"));

  const Result again = Vxpad({"sign", "--out", dir_ + "/sig.png", "--timeout", "1"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("no signature within 1 s"), std::string::npos) << again.err;
}

// Wrong command lines: a message naming the mistake and exit status 2;
// mistakes only the library can see: its message and status 1.
TEST_F(VxpadTest, BadArgumentsAreExplained) {
  StartPad({"--model", "32"});
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  } cases[] = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"list", "--bogus"}, 2, "unknown option --bogus"},
      {{"text", "--size"}, 2, "--size needs a value"},
      {{"text", "--size", "big", "hello"}, 2, "--size must be a whole number"},
      {{"text"}, 2, "text needs the TEXT"},
      {{"sign"}, 2, "sign needs --out FILE"},
      {{"sign", "--out", "x.webp"}, 2, "cannot tell the image format"},
      {{"sign", "--out", "x.png", "--format", "svg"}, 2, "unknown image format \"svg\""},
      {{"inspect"}, 2, "inspect needs exactly one FILE"},
      {{"info", "--pad", "3"}, 1, "No device with this ID is connected. (-8)"},
      {{"list", "--ports", "IP=nocolon"}, 1, "One of the parameters that were passed contains an invalid value. (-3)"},
  };
  for (const auto& c : cases) {
    const Result r = Vxpad(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << "\n" << r.err;
    if (c.exitCode == 2) {
      EXPECT_NE(r.err.find("--help"), std::string::npos) << what;
    }
  }
}

TEST_F(VxpadTest, HelpDescribesEveryCommand) {
  const Result all = Vxpad({"--help"});
  ASSERT_EQ(all.exitCode, 0);
  for (const char* command : {"list", "info", "text", "image", "pdf", "sign", "inspect"}) {
    EXPECT_NE(all.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    const Result one = Vxpad({command, "--help"});
    EXPECT_EQ(one.exitCode, 0) << command;
    EXPECT_EQ(one.out.rfind(std::string("usage: vxpad ") + command, 0), 0u) << one.out;
  }
  EXPECT_NE(Vxpad({"sign", "--help"}).out.find("--timeout"), std::string::npos);
}

}  // namespace
}  // namespace vxpadtest
