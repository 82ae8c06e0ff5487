// vxpad sign: prompt, capture, confirm, then write the image files, the
// SignData container and the ISO record.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "VXPadLib.h"
#include "capture_monitor.h"
#include "commands.h"
#include "image_format.h"
#include "library.h"
#include "pad_display.h"
#include "pad_names.h"
#include "sign_buttons.h"
#include "sigdata/container/sign_data_key.h"
#include "sign_policy.h"
#include "wide_text.h"

namespace vxtool {

namespace {

using Clock = std::chrono::steady_clock;

// ISO record option: add the extended data with the device description.
constexpr int kIsoWithDeviceData = 1;

volatile sig_atomic_t gInterrupted = 0;

// Ctrl-C and SIGTERM while capturing cancel the capture instead of leaving
// the pad in signing mode.
class InterruptGuard {
 public:
  InterruptGuard() {
    gInterrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = [](int) { gInterrupted = 1; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Waits up to `ms` for a line on stdin. Stops looking once stdin is closed
// or at its end (a pipe or /dev/null), and then only sleeps.
class EnterKey {
 public:
  bool Wait(int ms) {
    if (!open_) {
      ::usleep(static_cast<useconds_t>(ms) * 1000);
      return false;
    }
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, ms);
    if (ready <= 0) return false;
    if (pfd.revents & POLLNVAL) {
      open_ = false;
      return false;
    }
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 || errno != EINTR) open_ = false;
      return false;
    }
    return std::memchr(buffer, '\n', static_cast<size_t>(n)) != nullptr;
  }

 private:
  bool open_ = true;
};

// The live "points, seconds" line on stderr: rewritten in place on a
// terminal, otherwise a line whenever the count has changed, at most once a second.
class StatusLine {
 public:
  StatusLine() : tty_(::isatty(STDERR_FILENO) == 1) {}
  void Show(int points, double seconds) {
    if (tty_) {
      std::fprintf(stderr, "\r\033[Kcapturing: %d points, %.1f s", points, seconds);
      shown_ = true;
    } else if (points != lastPoints_ && seconds - lastLine_ >= 1.0) {
      std::fprintf(stderr, "capturing: %d points, %.0f s\n", points, seconds);
      lastPoints_ = points;
      lastLine_ = seconds;
    }
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\n");
    shown_ = false;
  }

 private:
  bool tty_;
  bool shown_ = false;
  int lastPoints_ = 0;
  double lastLine_ = -1.0;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs the capture until the policy confirms; the number of points. With
// `buttons`, OK on the pad counts as Enter, Retry starts again and Cancel
// gives up.
int CaptureSignature(const SignPolicy& policy, CaptureMonitor& monitor, const SignButtons* buttons,
                     std::string* confirmedBy) {
  Check(VXSignatureStart(), "starting the capture");
  Clock::time_point start = Clock::now();
  monitor.Restart();
  StatusLine status;
  EnterKey enter;
  bool hinted = false;
  for (;;) {
    if (gInterrupted) {
      status.Finish();
      VXSignatureCancel(0);
      throw Interrupted();
    }
    if (monitor.Disconnected()) {
      status.Finish();
      throw ToolError("the pad was disconnected during the capture");
    }
    SignProgress progress;
    progress.enterPressed = enter.Wait(100);
    bool okTapped = false;
    if (const int pressed = monitor.TakeHotspot(); buttons && pressed >= 0) {
      if (pressed == buttons->cancel) {
        status.Finish();
        VXSignatureCancel(0);
        throw ToolError("the signer cancelled on the pad");
      }
      if (pressed == buttons->retry) {
        Check(VXSignatureRetry(), "starting the signature again");
        monitor.Restart();
        start = Clock::now();
        continue;
      }
      if (pressed == buttons->ok) okTapped = progress.enterPressed = true;
    }
    const Clock::time_point now = Clock::now();
    progress.points = monitor.Points();
    progress.elapsedSeconds = Seconds(now - start);
    progress.secondsSinceLastPoint = Seconds(now - monitor.LastPoint());
    status.Show(progress.points, progress.elapsedSeconds);
    if (progress.enterPressed && progress.points == 0 && !hinted) {
      status.Finish();
      std::fprintf(stderr, "nothing signed yet; Ctrl-C cancels\n");
      hinted = true;
    }
    switch (NextSignStep(policy, progress)) {
      case SignStep::kWait:
        continue;
      case SignStep::kGiveUp:
        status.Finish();
        VXSignatureCancel(0);
        throw ToolError("no signature within " + std::to_string(static_cast<int>(policy.timeoutSeconds)) + " s");
      case SignStep::kConfirm:
        if (okTapped) {
          *confirmedBy = "OK on the pad";
        } else if (progress.enterPressed) {
          *confirmedBy = "Enter";
        } else if (policy.timeoutSeconds > 0 && progress.elapsedSeconds >= policy.timeoutSeconds) {
          *confirmedBy = "timeout";
        } else {
          *confirmedBy = "pen lifted";
        }
        break;
    }
    break;
  }
  const int points = Check(VXSignatureConfirm(), "confirming the signature");
  status.Finish();
  if (points == 0) throw ToolError("the signature has no points");
  return points;
}

// A two-call getter's bytes: size first, then the data.
template <typename Getter>
std::vector<BYTE> FetchBytes(Getter getter, const std::string& what) {
  int size = 0;
  Check(getter(nullptr, &size), what);
  if (size <= 0) throw ToolError(what + ": the library returned no data");
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  Check(getter(bytes.data(), &size), what);
  bytes.resize(static_cast<size_t>(size));
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) throw ToolError("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

int RunSign(const Arguments& args) {
  if (!args.Positional().empty()) throw UsageError("sign takes no arguments besides its options");
  const std::vector<std::string> outs = args.All("out");
  if (outs.empty()) throw UsageError("sign needs --out FILE");
  std::vector<int> types;
  for (const auto& out : outs) types.push_back(ImageFileType(out, args.Text("format")));
  SignPolicy policy;
  policy.timeoutSeconds = args.Seconds("timeout", 60, 0, 86400);
  policy.idleSeconds = args.Seconds("idle", 2, 0, 3600);
  const int penWidth = args.Int("pen-width", 0, 0, 100);
  const std::string prompt = args.Text("prompt");
  const int index = PadIndex(args);


  // The library enciphers the SignData container with the configured key; a
  // configured key file that cannot be used would otherwise only show after
  // signing.
  if (std::string why; vx::sigdata::WithSignDataKey([](std::span<const uint8_t>) {}, &why) != 0)
    throw ToolError(why + " (see docs/sigdata.md)");

  Library library(PortList(args));
  library.PadCount();
  const PadInfo pad = ReadPadInfo(index);
  OpenPad open(index, true);
  const int width = Check(VXDisplayGetWidth(), "display width");
  const int height = Check(VXDisplayGetHeight(), "display height");
  // The prompt takes the top fifth, the buttons a band along the bottom; the
  // signer writes in between.
  const int top = prompt.empty() ? 0 : height / 5;
  if (!prompt.empty()) {
    ApplyFont(args, pad.model);
    ShowCentredText(0, 0, width, top, prompt);
  }
  const bool withButtons = !args.Has("no-buttons");
  const int bottom = withButtons ? height - SignButtonBand(height) : height;
  // The window first: it keeps clear of the buttons, which the pad checks.
  if (top > 0 || bottom < height) {
    Check(VXSensorSetSignRect(0, top, width, bottom - top), "setting the signature window");
  }
  std::optional<SignButtons> buttons;
  if (withButtons) buttons = AddSignButtons(width, height);

  CaptureMonitor monitor;
  InterruptGuard interrupts;
  std::fprintf(stderr, "sign on pad %d (%s %d, %s); ", index, ModelFamily(pad.model).c_str(), pad.model,
               pad.serial.c_str());
  if (policy.idleSeconds > 0) std::fprintf(stderr, "lift the pen for %g s or ", policy.idleSeconds);
  std::fprintf(stderr, buttons ? "press Enter to confirm (or OK on the pad)\n" : "press Enter to confirm\n");
  std::string confirmedBy;
  const int points = CaptureSignature(policy, monitor, buttons ? &*buttons : nullptr, &confirmedBy);

  std::printf("pad %d: %s %d, serial %s\n", index, ModelFamily(pad.model).c_str(), pad.model, pad.serial.c_str());
  std::printf("points: %d\n", points);
  std::printf("confirmed by: %s\n", confirmedBy.c_str());
  for (size_t i = 0; i < outs.size(); ++i) {
    Check(VXSignatureSaveAsFileEx(ToWide(outs[i]).c_str(), 0, 0, 0, types[i], penWidth, 0, 0),
          "writing " + outs[i]);
    std::printf("wrote %s\n", outs[i].c_str());
  }
  const std::string stem = PathStem(outs.front());
  WriteFile(stem + ".sigdata", FetchBytes([](BYTE* b, int* s) { return VXSignatureGetSignData(b, s); },
                                          "getting the SignData container"));
  std::printf("wrote %s.sigdata\n", stem.c_str());
  WriteFile(stem + ".iso", FetchBytes([](BYTE* b, int* s) {
                             return VXSignatureGetIsoData(b, s, kIsoWithDeviceData, nullptr, 0, 0);
                           },
                                      "getting the ISO record"));
  std::printf("wrote %s.iso\n", stem.c_str());
  return 0;
}

}  // namespace vxtool
