// The virtual pad: its state, one handler per pad command and the pen.
//
// Messages from the host go in through Receive(); everything the pad sends
// (command results, parameter answers, pen data) leaves through the output
// function given to SetOutput(). Pad is thread-safe: the transport thread,
// the pen playback thread and a test may all call into it.
//
// Typical in-process use (see also SerialServer):
//   vxsim::PadConfig cfg; cfg.model = 32;
//   vxsim::Pad pad(cfg);
//   pad.SetOutput([&](const vxsim::Bytes& msg) { ... });
//   pad.Receive({0x00, 31});   // read parameter 31: the answer goes to the output
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "bytes.h"
#include "pad_config.h"
#include "pad_state.h"
#include "pen_encoder.h"
#include "pen_script.h"

namespace vxsim {

class Pad;

// Where a pen source (script playback, the live pen) stands between two
// ticks of the sensor clock: points waiting to fill a message and whether
// the pen is down.
struct PenCursor {
  std::vector<WirePoint> pending;
  uint8_t cls = 0, slot = 0, lastCls = 0x50;
  bool down = false;
};

using Handler = void (*)(Pad& pad, PadState& st, const Bytes& msg);
using HandlerTable = std::array<Handler, 256>;

// Result types the pad sends.
namespace result {
constexpr uint8_t kAck = 0x90;
constexpr uint8_t kError = 0x91;  // our answer to unknown or malformed commands
constexpr uint8_t kCaptureStarted = 0x92;
constexpr uint8_t kCaptureStopped = 0x93;
constexpr uint8_t kImageDrawn = 0x94;
constexpr uint8_t kImageStored = 0x95;
constexpr uint8_t kHash = 0x96;
constexpr uint8_t kProtect = 0x97;
constexpr uint8_t kRefused = 0x98;
constexpr uint8_t kSlotReset = 0x99;
constexpr uint8_t kScrollPos = 0x9A;
constexpr uint8_t kLogText = 0x9B;
}  // namespace result

class Pad {
 public:
  // Throws std::invalid_argument for a model number outside the model table.
  explicit Pad(const PadConfig& config);
  ~Pad();
  Pad(const Pad&) = delete;
  Pad& operator=(const Pad&) = delete;

  using Output = std::function<void(const Bytes& msg)>;
  void SetOutput(Output out);

  // Handles one message from the host; replies go to the output.
  void Receive(const Bytes& msg);

  const PadConfig& config() const { return config_; }
  const ModelInfo& info() const { return info_; }

  // --- Pen -----------------------------------------------------------------
  // Plays pen input on the playback thread at the pad's sample rate (scaled
  // by PadConfig::penTimeScale). Returns at once; WaitPenIdle() waits.
  void PlayPen(const PenScript& script);
  void PlayBuiltinSignature() { PlayPen(BuiltinSignature()); }
  bool WaitPenIdle(int timeoutMs);
  void StopPen();
  // One tick of the sensor clock: the sample is encoded, inked, checked
  // against pad-side hotspots and sent (pen-up samples only advance the
  // clock and end a stroke). Every pen source goes through here.
  void ReportPenSample(PenCursor& cursor, const PenSample& sample, bool relative);
  // Sends what is pending and, with the pen still down, the pen-up message.
  void EndPenStroke(PenCursor& cursor);
  // Advances the sample counter by the ticks of the pad's clock that passed
  // since the last sample (or the capture start): the counter runs on while
  // the pen is lifted, as a real pad's does. For pen input in real time.
  void CatchUpSensorClock();

  // Called, with no lock held, whenever what the screen shows or the LED
  // may have changed (a host message, a pen sample, the pad falling idle).
  void SetScreenListener(std::function<void()> listener);
  // Milliseconds until the screen changes by itself (the pad falling idle,
  // the next slide), -1 when it does not.
  int64_t MsUntilScreenChange();
  uint32_t Led();

  // --- State for tests -------------------------------------------------------
  // Runs `fn` with the state locked.
  void WithState(const std::function<void(PadState&)>& fn);
  bool ReadParam(uint8_t id, Bytes& value);   // as the host would see it
  uint32_t ReadParamU32(uint8_t id);           // 0 when absent
  bool Capturing();
  // Chunk layout of the image transfer in progress (1 or 2), 0 when none.
  int TransferLayout();
  uint32_t SampleRate();
  Surface DisplayMemory(uint32_t n);
  Surface Store(uint32_t n);
  std::array<uint8_t, 16> StoreHash(uint32_t n);
  // The visible screen: shown memory at the scroll offset, with the overlay.
  Surface Screen();
  // Idle: no application drives the pad (after PadConfig::idleAfterMs
  // without a host message, or at once with EnterIdle); the screen shows
  // the slideshow or the standby store until the host sends again.
  // AdvanceIdle moves the slideshow's clock on without waiting.
  void EnterIdle();
  void AdvanceIdle(uint32_t ms);
  bool Idle();
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
  void SetContentSigning(bool on);
  void AddLogText(const std::string& text);
  void PressKey(uint8_t key);  // adds a keypad entry and reports it (0x31)
  void ResetCaptureSlot(uint8_t slot);  // sends 0x99 for the slot
  // Sends `msg` as if the pad had produced it (pen data of a test's making:
  // pen-up records, coordinates off the sensor, clock jumps).
  void Send(const Bytes& msg);

  // --- For handlers (state already locked) ------------------------------------
  void Reply(Bytes msg) { outbox_.push_back(std::move(msg)); }
  void Ack(uint8_t type = result::kAck) { outbox_.push_back(Bytes{type}); }
  // Starts the configured pen input (script or built-in) after a capture start.
  void ScheduleCapturePen() { captureStartPending_ = true; }
  Surface ScreenLocked(const PadState& st) const;
  // The milliseconds the pad has been idle, or -1 while the host drives it.
  int64_t IdleMsLocked() const;
  Surface IdleScreenLocked(const PadState& st, int64_t idleMs) const;

 private:
  void Flush(std::deque<Bytes>& out);
  void NotifyScreen();
  // The slide the idle pad shows after idleMs, and how long it stays (-1: for good).
  uint32_t IdleStoreLocked(const PadState& st, int64_t idleMs, int64_t* msLeft) const;
  void PenThread();
  void PlaySamples(const std::vector<PenSample>& samples, bool relative);

  PadConfig config_;
  ModelInfo info_;
  HandlerTable handlers_{};

  std::mutex mu_;
  PadState st_;
  std::chrono::steady_clock::time_point lastHostMessage_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point idleSince_{};
  bool forcedIdle_ = false;
  int64_t idleAdvanceMs_ = 0;
  std::deque<Bytes> outbox_;  // filled by handlers under mu_
  bool captureStartPending_ = false;

  std::mutex outMu_;  // serialises the output function
  Output output_;

  std::mutex listenerMu_;
  std::function<void()> screenListener_;

  // Pen playback.
  std::mutex penMu_;
  std::condition_variable penCv_;
  std::deque<PenScript> penQueue_;
  bool penBusy_ = false;
  bool penQuit_ = false;
  std::atomic<bool> penAbort_{false};
  PenScript captureScript_;
  bool haveCaptureScript_ = false;
  size_t capturesStarted_ = 0;  // counts the taps of PadConfig::capturetaps used
  std::thread penThread_;
};

// Handler registration, one function per command area.
void RegisterParameterHandlers(HandlerTable& t);
void RegisterDisplayHandlers(HandlerTable& t);
void RegisterSensorHandlers(HandlerTable& t);
void RegisterButtonHandlers(HandlerTable& t);
void RegisterFactoryHandlers(HandlerTable& t);
void RegisterCryptoHandlers(HandlerTable& t);

// Captures (0x82 / 0x83, or the content-signing forms of 0xA8).
void StartCapture(Pad& pad, PadState& st, bool contentSigning);
void StopCapture(Pad& pad, PadState& st);

// Pad cryptography: keys at power-on (PadConfig::rsa), the capture start,
// each pen message before it leaves (recorded, encrypted where the pad
// encrypts pen data) and the passwords of 0xA7 10 / 11.
void InitCrypto(PadState& st, const PadConfig& config);
void CryptoCaptureStarted(PadState& st);
// A plain capture start (0x82) with its hash algorithm and encrypted-data
// flag: the pad records the hash of what it sends (object 48); the stop
// completes it.
void CryptoRecordCapture(PadState& st, uint8_t algorithm, bool encryptedData);
void CryptoCaptureStopped(PadState& st);
// The rate code of pad parameter 41 for a sample rate.
uint32_t RateCode(uint32_t sampleRate);
void CryptoPenMessage(PadState& st, Bytes& msg);
void HandleDevicePassword(Pad& pad, PadState& st, const Bytes& msg, bool secureMode);

// Builds the identity blocks and default parameters into a fresh state.
void InitIdentity(PadState& st, const PadConfig& config);
// Answer value of a parameter read: false when the pad has no such parameter.
bool ParameterValue(PadState& st, uint8_t id, Bytes& value);

}  // namespace vxsim
