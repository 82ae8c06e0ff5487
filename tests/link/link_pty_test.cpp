#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "link/api_log.h"

#include "link/link_hooks.h"
#include "link/link_settings.h"
#include "link/pad_comm.h"
#include "platform/utf16.h"
#include "pty_pad.h"

namespace vx::link {
namespace {

using test::PtyPad;
using Msg = PtyPad::Msg;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

// A listed pad on a pseudo-terminal, with a scripted peer.
class PtyLinkTest : public ::testing::Test {
 protected:
  platform::HeapPtr<PadDesk> MakePad(const std::string& path, int contype) {
    auto pad = platform::HeapNew<PadDesk>();
    pad->info.contype = contype;
    pad->info.modelnumber = 12;
    pad->info.fwmajor = 2;
    pad->transport.baudrate = 115200;
    const std::u16string p = platform::ToUtf16(path);
    pad->transport.devicepath.assign(p.begin(), p.end());
    std::u16string port = u"COM" + platform::ToUtf16(std::to_string(contype));
    std::copy(port.begin(), port.end(), pad->transport.portname);
    return pad;
  }
  void Open(PtyPad& peer) {
    pad_ = MakePad(peer.path(), 7);
    ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
    ASSERT_TRUE(IsOpen(pad_.get()));
  }
  void TearDown() override {
    if (pad_) ClosePadComm(pad_.get());
    pad_.reset();
  }

  platform::ScopedPrivateHeap heap_;
  platform::HeapPtr<PadDesk> pad_;
};

TEST_F(PtyLinkTest, CommandExchangeSkipsOtherClassesAndSyncBytesComeFirst) {
  PtyPad peer([](const Msg& m) -> std::vector<Msg> {
    if (m == Msg{0x83}) return {{0x21, 9, 1, 0}, {0x93}};
    if (m == Msg{0xF8, 1}) return {{0x90}, {0xF8, 2}};
    return {};
  });
  Open(peer);
  DAZIZEMSG result{};
  const DAZIZEMSG cmd = MakeMsg({0x83});
  ASSERT_EQ(PadCommPutBefehl(pad_.get(), &cmd, &result, 2000), 0);
  EXPECT_EQ(result.len, 1);
  EXPECT_EQ(result.msg[0], 0x93);
  const DAZIZEMSG f8 = MakeMsg({0xF8, 1});
  ASSERT_EQ(PadCommPutF8Befehl(pad_.get(), &f8, &result, 2000), 0);
  EXPECT_EQ(result.msg[1], 2);

  const auto raw = peer.RawBytes();
  ASSERT_GE(raw.size(), 7u);
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 7),
            (std::vector<uint8_t>{0x7D, 0x7E, 0x7E, 0x83, 0xA1, 0xEB, 0x7E}));

  // Nothing answers: -1 after the timeout.
  const DAZIZEMSG silent = MakeMsg({0x84});
  const auto t0 = Clock::now();
  EXPECT_EQ(PadCommPutBefehl(pad_.get(), &silent, &result, 150), -1);
  EXPECT_GE(MsSince(t0), 150);
  EXPECT_LT(MsSince(t0), 1500);
}

TEST_F(PtyLinkTest, ParameterReadsAndWrites) {
  PtyPad peer([](const Msg& m) -> std::vector<Msg> {
    if (m.size() == 2 && m[0] == 0x00) {
      switch (m[1]) {
        case 31: return {{0x20, 31, 4, 0x0C, 0, 0, 0}};
        case 5: return {{0x20, 5, 1, 0x1A, 0xFF, 0xFF, 0xFF}};  // one byte, junk after it
        case 6: return {{0x20, 6, 0}};                         // refused
        case 7: return {{0x20, 8, 1, 1}};                      // answer for another id
        case 9: return {{0x90}};                               // not a parameter answer
      }
    }
    if (m.size() >= 3 && m[0] == 0x10) {  // echo a short value written, else acknowledge
      if (m[2] > 4) return {{0x20, m[1], 1, 0}};
      Msg r = {0x20, m[1], m[2]};
      r.insert(r.end(), m.begin() + 3, m.end());
      return {r};
    }
    return {};
  });
  Open(peer);
  uint8_t out[64] = {};
  ASSERT_EQ(PadCommReadParameter(pad_.get(), 31, out, 59), 0);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 0x0C);
  uint32_t v = 0;
  ASSERT_EQ(PadCommReadLong(pad_.get(), 5, &v), 0);
  EXPECT_EQ(v, 26u);
  for (uint8_t id : {6, 7, 9}) EXPECT_EQ(PadCommReadParameter(pad_.get(), id, out, 59), -1) << int(id);

  ASSERT_EQ(PadCommWriteLong(pad_.get(), 40, 0x01020304, &v), 0);
  EXPECT_EQ(v, 0x01020304u);
  EXPECT_EQ(peer.Received().back(), (Msg{0x10, 40, 4, 4, 3, 2, 1}));
  uint8_t big[61] = {};
  const auto sent = peer.Received().size();
  EXPECT_EQ(PadCommWriteParameter(pad_.get(), 41, big, 61, out, 59), -1);
  EXPECT_EQ(PadCommWriteParameter(pad_.get(), 41, big, 60, out, 59), 0);
  EXPECT_EQ(peer.Received().size(), sent + 1);
  EXPECT_EQ(peer.Received().back().size(), 63u);
}

TEST_F(PtyLinkTest, OldVirtualChannelPeersMaySendStrayParameterAnswers) {
  PtyPad peer([](const Msg& m) -> std::vector<Msg> {
    if (m.size() == 2 && m[0] == 0x00) return {{0x20, 99, 1, 1}, {0x20, m[1], 1, 42}};
    return {};
  });
  Open(peer);
  uint8_t out[8] = {};
  EXPECT_EQ(PadCommReadParameter(pad_.get(), 3, out, 8), -1);
  int token = 0;
  pad_->transport.vchannel = &token;  // reached through an old channel peer
  pad_->transport.vcpeerversion = 0x08000200;
  EXPECT_EQ(PadCommReadParameter(pad_.get(), 3, out, 8), 0);
  EXPECT_EQ(out[1], 42);
  pad_->transport.vcpeerversion = 0x08000300;
  EXPECT_EQ(PadCommReadParameter(pad_.get(), 3, out, 8), -1);
  pad_->transport.vchannel = nullptr;
}

TEST_F(PtyLinkTest, BufferedMessagesArriveInOrderInBlocks) {
  PtyPad peer([](const Msg&) { return std::vector<Msg>{}; });
  Settings().comimagexmitbufsize = 300;
  Open(peer);
  ASSERT_NE(pad_->link.xmitbuf, nullptr);
  for (int i = 0; i < 40; ++i) {
    DAZIZEMSG m{};
    m.len = 60;
    m.msg[0] = 0xA0;
    m.msg[1] = static_cast<uint8_t>(i);
    m.msg[2] = 0x7E;  // stuffed inside the buffer too
    ASSERT_EQ(PadCommPutBufferedMsg(pad_.get(), &m), 0);
    EXPECT_LE(pad_->link.xmitbuflen, 300u);
  }
  ASSERT_EQ(PadCommFlushMsgBuffer(pad_.get()), 0);
  Settings().comimagexmitbufsize = 2048;
  EXPECT_EQ(pad_->link.xmitbuflen, 0u);
  EXPECT_EQ(PadCommFlushMsgBuffer(pad_.get()), 0);  // empty: nothing to do
  for (int i = 0; i < 100 && peer.Received().size() < 40; ++i) platform::SleepMs(10);
  const auto got = peer.Received();
  ASSERT_EQ(got.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(got[i][1], i);
    EXPECT_EQ(got[i][2], 0x7E);
  }
}

TEST_F(PtyLinkTest, SecondOpenerIsRefusedAsBusy) {
  PtyPad peer([](const Msg&) { return std::vector<Msg>{}; });
  Open(peer);
  // Another descriptor on the same device path: the port is locked.
  auto other = MakePad(peer.path(), 8);
  auto t0 = Clock::now();
  EXPECT_EQ(OpenPadComm(other.get(), 0), kLinkBusy);
  EXPECT_GE(MsSince(t0), 950);  // 20 retries 50 ms apart
  EXPECT_FALSE(IsOpen(other.get()));

  // Another listed descriptor with the same COM number: refused at once.
  static PadDesk* listed[2];
  listed[0] = pad_.get();
  listed[1] = nullptr;
  Hooks().getpaddesk = [](int i) -> PadDesk* { return i < 1 ? listed[i] : nullptr; };
  auto same = MakePad(peer.path(), 7);
  t0 = Clock::now();
  EXPECT_EQ(OpenPadComm(same.get(), 0), kLinkBusy);
  EXPECT_LT(MsSince(t0), 200);
  Hooks().getpaddesk = nullptr;

  // The same device path as a HID pad (the node is held: busy at once, as a
  // HID interface held by another program), as a WinUSB pad (no USB library
  // in this test: no pad there), and an IP pad without an address: clean
  // errors, nothing left allocated.
  for (auto [contype, expected] : {std::pair{-1, kLinkBusy}, std::pair{-2, -19}, std::pair{-3, kLinkNotPresent}}) {
    auto other = MakePad(peer.path(), contype);
    EXPECT_EQ(OpenPadComm(other.get(), 0), expected) << contype;
    EXPECT_EQ(other->link.recvmsgq, nullptr);
    EXPECT_EQ(other->link.xmitbuf, nullptr);
  }
}

// A user outside the device's group is not "busy": the open fails at once
// (no second of retries) and the log says which group the user needs.
TEST_F(PtyLinkTest, DeniedAccessIsNotBusyAndNamesTheGroup) {
  char dirTemplate[] = "/tmp/vxdenied.XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  const std::string device = dir + "/ttyPAD0";
  std::ofstream(device).put('\0');
  const group* dialout = ::getgrnam("dialout");
  const gid_t gid = dialout ? dialout->gr_gid : 0;
  const std::string groupName = dialout ? "dialout" : ::getgrgid(0)->gr_name;
  ASSERT_EQ(::chown(device.c_str(), 0, gid), 0);
  ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
  auto pad = MakePad(device, 9);

  // The test runs as root, who may open anything: the open is tried by a
  // child that gave up root for the unprivileged "nobody".
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    long result[2] = {1, -1};
    if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0 && OpenApiLog(platform::ToUtf16(dir))) {
      const auto t0 = Clock::now();
      result[0] = OpenPadComm(pad.get(), 0);
      result[1] = MsSince(t0);
      CloseApiLog();
    }
    (void)!::write(pipeFds[1], result, sizeof result);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  long result[2] = {0, 0};
  EXPECT_EQ(::read(pipeFds[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(result[0], -19);
  EXPECT_LT(result[1], 500) << "no retries as for a busy port";
  EXPECT_FALSE(IsOpen(pad.get()));

  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".log") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    log += text.str();
  }
  const std::string line = "OpenSerialPadComm() returns -19 because access is denied (add the user to group " +
                           groupName + " of the device): " + device;
  EXPECT_NE(log.find(line), std::string::npos) << log;
  std::filesystem::remove_all(dir);
}

TEST_F(PtyLinkTest, HangUpMarksThePadDetachedAndSignalsDisconnect) {
  auto peer = std::make_unique<PtyPad>([](const Msg&) { return std::vector<Msg>{}; });
  platform::Event disconnect;
  pad_ = MakePad(peer->path(), 7);
  pad_->open.disconnectevent = &disconnect;
  ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
  peer.reset();  // the cable is pulled
  EXPECT_TRUE(disconnect.Wait(3000));
  EXPECT_TRUE(IsDetached(pad_.get()));
  // Writing and exchanging now fail at once as a lost pad, and closing still works.
  const DAZIZEMSG m = MakeMsg({0x83});
  EXPECT_EQ(PadCommPutMsg(pad_.get(), &m), -22);
  DAZIZEMSG reply{};
  EXPECT_EQ(PadCommPutBefehl(pad_.get(), &m, &reply, 10000), -22);
  ClosePadComm(pad_.get());
  EXPECT_FALSE(IsOpen(pad_.get()));
}

// A parameter read that waits for an answer when the cable is pulled ends
// with -22 as soon as the read thread sees the hang-up, not after its timeout.
TEST_F(PtyLinkTest, HangUpEndsAWaitingExchangeAtOnce) {
  auto peer = std::make_unique<PtyPad>([](const Msg&) { return std::vector<Msg>{}; });  // never answers
  pad_ = MakePad(peer->path(), 7);
  pad_->info.modelnumber = 32;  // a Bryla: 10 s for an answer
  ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
  int status = 0;
  Clock::duration took{};
  std::thread reader([&] {
    uint8_t out[8] = {};
    const auto start = Clock::now();
    status = PadCommReadParameter(pad_.get(), 31, out, sizeof out);
    took = Clock::now() - start;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  peer.reset();
  reader.join();
  EXPECT_EQ(status, -22);
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

TEST_F(PtyLinkTest, CloseRestoresThePortSettings) {
  PtyPad peer([](const Msg&) { return std::vector<Msg>{}; });
  const int fd = ::open(peer.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios before{};
  ::tcgetattr(fd, &before);
  before.c_lflag |= ECHO | ICANON;  // something the link changes
  ::tcsetattr(fd, TCSANOW, &before);
  Open(peer);
  termios during{};
  ::tcgetattr(fd, &during);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B115200));
  const auto t0 = Clock::now();
  ClosePadComm(pad_.get());
  EXPECT_LT(MsSince(t0), 1000);
  EXPECT_FALSE(IsOpen(pad_.get()));
  termios after{};
  ::tcgetattr(fd, &after);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  ::close(fd);
  // Reopening works after a close.
  ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
}

TEST_F(PtyLinkTest, PenDataFromThePadReachesTheCaptureSlot) {
  PtyPad peer([](const Msg& m) -> std::vector<Msg> {
    if (m == Msg{0x81}) return {{0x92}};
    return {};
  });
  platform::Event newpoints;
  pad_ = MakePad(peer.path(), 7);
  pad_->info.sensorresx = pad_->info.mappedwidth = 100;
  pad_->info.sensorresy = pad_->info.mappedheight = 100;
  pad_->info.displaywidth2 = pad_->info.displayheight2 = 100;
  pad_->link.samplerate = 1000;
  pad_->link.slots[0].active = 1;
  pad_->link.slots[0].window[2] = pad_->link.slots[0].window[3] = 100;
  pad_->open.newpointsevent = &newpoints;
  ASSERT_EQ(OpenPadComm(pad_.get(), 0), 0);
  DAZIZEMSG r{};
  const DAZIZEMSG start = MakeMsg({0x81});
  ASSERT_EQ(PadCommPutBefehl(pad_.get(), &start, &r, 2000), 0);
  EXPECT_EQ(r.msg[0], 0x92);
  peer.Send({0x41, 0, 0, 0, 5, 0, 0, 0, 10, 0, 20, 0, 1, 0, 2, 0});
  ASSERT_TRUE(newpoints.Wait(2000));
  std::lock_guard g(pad_->link.capturelock);
  ASSERT_EQ(pad_->link.slots[0].pointcount, 1u);
  EXPECT_EQ(pad_->link.slots[0].PointAt(0).x, 10);
  EXPECT_EQ(pad_->link.slots[0].PointAt(0).time, 5u);
}

}  // namespace
}  // namespace vx::link
