/*
 * Implements the simulated pad: host commands dispatched through a 256-entry handler table, pen
 * playback on its own thread, idle and slideshow timing, and state accessors for tests. Receive
 * and pen reporting work under mu_ and collect outgoing messages in a local deque. They call Flush
 * (under outMu_) and the screen listener (under listenerMu_) only after mu_ is released. Scripts
 * queued by PlayPen are taken by PenThread, resampled at the current rate and fed one tick at a
 * time to ReportPenSample, which every pen source shares. Idle time comes from the quiet since the
 * last host message or from EnterIdle, and it decides whether ScreenLocked shows display memory or
 * a store.
 */
#include "pad.h"

#include <algorithm>
#include <chrono>
#include <vector>
#include <stdexcept>

#include "pen_encoder.h"
#include "png_writer.h"

namespace vxsim {

// Accepts only digits around exactly one dot, with one to three digits on each side, so "2.10"
// gives 2 and 10 while "1.2.3", ".5" and "5." fail. The three-digit limit keeps std::stoi far from
// overflow. major and minor are written before the 255 check, so "256.0" changes them and still
// returns false.
bool ParseFirmware(const std::string& text, int& major, int& minor) {
  auto dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  if (dot > 3 || text.size() - dot - 1 > 3) return false;
  major = std::stoi(text.substr(0, dot));
  minor = std::stoi(text.substr(dot + 1));
  return major <= 255 && minor <= 255;
}

namespace {
// The default for every command byte that no Register function claims: it is counted and answered
// with kError.
void UnknownCommand(Pad& pad, PadState& st, const Bytes&) {
  ++st.unknownCommands;
  pad.Ack(result::kError);
}
}  // namespace

// The table is filled with UnknownCommand first, so each Register call overwrites only its own
// bytes. A pen script path takes precedence over autosign, and a script that fails to load throws
// before the pen thread exists.
Pad::Pad(const PadConfig& config) : config_(config) {
  if (FamilyOf(config.model) == Family::kUnknown)
    throw std::invalid_argument("unknown model number " + std::to_string(config.model));
  info_ = MakeModelInfo(config.model, config.fwMajor, config.fwMinor);
  handlers_.fill(&UnknownCommand);
  RegisterParameterHandlers(handlers_);
  RegisterDisplayHandlers(handlers_);
  RegisterSensorHandlers(handlers_);
  RegisterButtonHandlers(handlers_);
  RegisterFactoryHandlers(handlers_);
  RegisterCryptoHandlers(handlers_);
  InitIdentity(st_, config_);
  InitCrypto(st_, config_);
  if (!config_.penScriptPath.empty()) {
    std::string err;
    if (!LoadPenScript(config_.penScriptPath, captureScript_, &err))
      throw std::invalid_argument("pen script: " + err);
    haveCaptureScript_ = true;
  } else if (config_.autosign) {
    captureScript_ = BuiltinSignature();
    haveCaptureScript_ = true;
  }
  penThread_ = std::thread([this] { PenThread(); });
}

// Both flags are set so a playing script stops at its next sample and PenThread returns from its
// wait before the join.
Pad::~Pad() {
  {
    std::lock_guard<std::mutex> lk(penMu_);
    penQuit_ = true;
    penAbort_ = true;
  }
  penCv_.notify_all();
  if (penThread_.joinable()) penThread_.join();
}

void Pad::SetOutput(Output out) {
  std::lock_guard<std::mutex> lk(outMu_);
  output_ = std::move(out);
}

// Runs without mu_. outMu_ keeps messages from different threads from interleaving at the output,
// and with no output set they are dropped.
void Pad::Flush(std::deque<Bytes>& out) {
  std::lock_guard<std::mutex> lk(outMu_);
  for (auto& m : out)
    if (output_) output_(m);
  out.clear();
}

// Byte 0 of the message selects the handler, and a refused command gets kRefused without its
// handler running.
void Pad::Receive(const Bytes& msg) {
  if (msg.empty()) return;
  std::deque<Bytes> out;
  bool startPen = false;
  {
    std::lock_guard<std::mutex> lk(mu_);
    ++st_.commandsHandled;
    // The host drives the pad again.
    lastHostMessage_ = std::chrono::steady_clock::now();
    forcedIdle_ = false;
    idleAdvanceMs_ = 0;
    if (st_.refusedCommands.count(msg[0])) {
      Ack(result::kRefused);
    } else {
      handlers_[msg[0]](*this, st_, msg);
    }
    // Swapping under mu_ hands this call's replies to the local deque, so Flush and the screen
    // listener run without mu_ held.
    out.swap(outbox_);
    startPen = captureStartPending_;
    captureStartPending_ = false;
  }
  Flush(out);
  NotifyScreen();
  // Pen input is queued only after the replies are flushed, so the capture-start result leaves
  // before any pen data.
  if (!startPen) return;
  if (haveCaptureScript_) PlayPen(captureScript_);
  // The n-th capture start uses the n-th configured tap. Once the list runs out no tap is played,
  // but the counter still advances.
  if (capturesStarted_ < config_.capturetaps.size()) {
    const PadConfig::Tap& tap = config_.capturetaps[capturesStarted_];
    // A short pause after the writing, then a tap of 60 ms.
    PenScript s;
    s.points = {{0, tap.x, tap.y, 0}, {300, tap.x, tap.y, 0.6}, {360, tap.x, tap.y, 0.6}, {361, tap.x, tap.y, 0}};
    PlayPen(s);
  }
  ++capturesStarted_;
}

// ----------------------------------------------------------------------------
// Pen playback

void Pad::PlayPen(const PenScript& script) {
  {
    // Clearing penAbort_ lets a script queued after StopPen play.
    std::lock_guard<std::mutex> lk(penMu_);
    penQueue_.push_back(script);
    penAbort_ = false;
  }
  penCv_.notify_all();
}

// True once the queue is empty and nothing is playing; penBusy_ covers the script PenThread has
// already popped.
bool Pad::WaitPenIdle(int timeoutMs) {
  std::unique_lock<std::mutex> lk(penMu_);
  return penCv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return penQueue_.empty() && !penBusy_; });
}

// Drops queued scripts and aborts the one playing; penAbort_ stays set until the next PlayPen.
void Pad::StopPen() {
  {
    std::lock_guard<std::mutex> lk(penMu_);
    penQueue_.clear();
    penAbort_ = true;
  }
  penCv_.notify_all();
}

// penMu_ is released while a script plays, so PlayPen, StopPen and WaitPenIdle are not blocked.
// The notify after clearing penBusy_ wakes WaitPenIdle.
void Pad::PenThread() {
  std::unique_lock<std::mutex> lk(penMu_);
  for (;;) {
    penCv_.wait(lk, [&] { return penQuit_ || !penQueue_.empty(); });
    if (penQuit_) return;
    PenScript script = std::move(penQueue_.front());
    penQueue_.pop_front();
    penBusy_ = true;
    lk.unlock();
    uint32_t rate = SampleRate();
    PlaySamples(Resample(script, rate), script.relative);
    lk.lock();
    penBusy_ = false;
    penCv_.notify_all();
  }
}

// Sample k is due k * penTimeScale / rate seconds after start, so at 250 per second and scale 1,
// sample 50 goes out at 0.2 s. A scale of 0 or less sends all samples without waiting.
// EndPenStroke runs even after an abort, so a cut-short stroke still ends with its pen-up message.
void Pad::PlaySamples(const std::vector<PenSample>& samples, bool relative) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  uint32_t rate = SampleRate();
  PenCursor cursor;
  for (size_t k = 0; k < samples.size(); ++k) {
    if (penAbort_) break;
    if (config_.penTimeScale > 0) {
      auto due = start + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(k * config_.penTimeScale / rate));
      std::this_thread::sleep_until(due);
    }
    ReportPenSample(cursor, samples[k], relative);
  }
  EndPenStroke(cursor);
}

void Pad::ReportPenSample(PenCursor& c, const PenSample& smp, bool relative) {
  const bool bryla = info_.family == Family::kBryla;
  std::deque<Bytes> out;
  auto flushPending = [&] {
    if (c.pending.empty()) return;
    out.push_back(PenMessage(c.cls, c.slot, c.pending.data(), c.pending.size(), bryla));
    CryptoPenMessage(st_, out.back());  // a pad with an AES key sends them enciphered
    c.pending.clear();
  };
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Every call takes one counter value, pen up or down, and sets counterDue one tick ahead,
    // which is where CatchUpSensorClock measures from.
    uint32_t counter = st_.sampleCounter++;
    st_.counterDue = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(1000000 / std::max<uint32_t>(1, st_.sampleRate));
    if (smp.down) {
      double x = smp.x, y = smp.y;
      // Relative samples are fractions of the pen target rectangle: 0.5 in a rectangle at left 100
      // and width 200 lands at x 200.
      if (relative) {
        Rect r = PenTargetRect(st_);
        x = r.left + smp.x * r.width();
        y = r.top + smp.y * r.height();
      }
      WirePoint p = EncodePenPoint(st_, x, y, smp.force, counter);
      // The points of one message share class and slot, so a change sends what is pending first.
      if (!c.pending.empty() && (p.cls != c.cls || p.slot != c.slot)) flushPending();
      c.cls = p.cls;
      c.slot = p.slot;
      c.lastCls = p.cls;
      // Ink is drawn only during a capture and inside the window; !c.down marks the first point of
      // a stroke.
      if (st_.capturing && p.inWindow) DrawInk(st_, p, !c.down);
      std::vector<Bytes> reports;
      PadSideTouch(st_, p, !c.down, reports);
      // Pad-side touch reports go out after the points already pending, keeping the order in which
      // they arose.
      if (!reports.empty()) {
        flushPending();
        for (auto& r : reports) out.push_back(std::move(r));
      }
      c.pending.push_back(p);
      // A message carries at most four points; the fourth sends it.
      if (c.pending.size() == 4) flushPending();
      c.down = true;
    } else if (c.down) {
      // Pen lifted: send what is pending and an empty message of the same class.
      flushPending();
      out.push_back(PenMessage(c.lastCls, c.slot, nullptr, 0, bryla));
      c.down = false;
      st_.havePenPos = false;
    }
  }
  // Sent after mu_ is released, as in Receive.
  Flush(out);
  if (smp.down) NotifyScreen();
}

// Unlike a pen-up sample, this takes no counter value.
void Pad::EndPenStroke(PenCursor& c) {
  const bool bryla = info_.family == Family::kBryla;
  std::deque<Bytes> out;
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (!c.pending.empty()) {
      out.push_back(PenMessage(c.cls, c.slot, c.pending.data(), c.pending.size(), bryla));
      CryptoPenMessage(st_, out.back());
    }
    c.pending.clear();
    if (c.down) out.push_back(PenMessage(c.lastCls, c.slot, nullptr, 0, bryla));
    c.down = false;
    st_.havePenPos = false;
  }
  Flush(out);
}

// A zero counterDue means no sample has set it yet. Otherwise the ticks since it are added: 0.1 s
// late at 250 per second adds 25. The cap at 4e9 keeps the cast in range, and the unsigned counter
// wraps on overflow.
void Pad::CatchUpSensorClock() {
  std::lock_guard<std::mutex> lk(mu_);
  const auto now = std::chrono::steady_clock::now();
  if (st_.counterDue.time_since_epoch().count() == 0 || now <= st_.counterDue) return;
  const double ticks = std::chrono::duration<double>(now - st_.counterDue).count() * st_.sampleRate;
  st_.sampleCounter += static_cast<uint32_t>(std::min(ticks, 4.0e9));
}

void Pad::SetScreenListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lk(listenerMu_);
  screenListener_ = std::move(listener);
}

// The listener runs with listenerMu_ held, so it must not call SetScreenListener.
void Pad::NotifyScreen() {
  std::lock_guard<std::mutex> lk(listenerMu_);
  if (screenListener_) screenListener_();
}

// ----------------------------------------------------------------------------
// State access

void Pad::WithState(const std::function<void(PadState&)>& fn) {
  std::lock_guard<std::mutex> lk(mu_);
  fn(st_);
}

bool Pad::ReadParam(uint8_t id, Bytes& value) {
  std::lock_guard<std::mutex> lk(mu_);
  return ParameterValue(st_, id, value);
}

// Reads up to the first four bytes as little-endian, so bytes 34 12 give 0x1234; missing high
// bytes are 0 and extra bytes are ignored.
uint32_t Pad::ReadParamU32(uint8_t id) {
  Bytes v;
  if (!ReadParam(id, v)) return 0;
  uint32_t r = 0;
  for (size_t i = 0; i < v.size() && i < 4; ++i) r |= static_cast<uint32_t>(v[i]) << (8 * i);
  return r;
}

bool Pad::Capturing() {
  std::lock_guard<std::mutex> lk(mu_);
  return st_.capturing;
}

int Pad::TransferLayout() {
  std::lock_guard<std::mutex> lk(mu_);
  return st_.transfer ? st_.transfer->decoder->chunkLayout() : 0;
}

uint32_t Pad::SampleRate() {
  std::lock_guard<std::mutex> lk(mu_);
  return st_.sampleRate;
}

Surface Pad::DisplayMemory(uint32_t n) {
  std::lock_guard<std::mutex> lk(mu_);
  // An index past the end gives an empty Surface instead of throwing.
  return n < st_.displays.size() ? st_.displays[n] : Surface{};
}

Surface Pad::Store(uint32_t n) {
  std::lock_guard<std::mutex> lk(mu_);
  return n < st_.stores.size() ? st_.stores[n].image : Surface{};
}

std::array<uint8_t, 16> Pad::StoreHash(uint32_t n) {
  std::lock_guard<std::mutex> lk(mu_);
  return n < st_.stores.size() ? st_.stores[n].hash : std::array<uint8_t, 16>{};
}

// Forced idle counts from EnterIdle. Otherwise idle starts idleAfterMs after the last host
// message, and 0 disables it. Advanced time adds on top: idleAfterMs 5000, 7000 ms of quiet and
// 1000 advanced give 3000.
int64_t Pad::IdleMsLocked() const {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  if (forcedIdle_) return duration_cast<milliseconds>(now - idleSince_).count() + idleAdvanceMs_;
  if (config_.idleAfterMs == 0) return -1;
  const int64_t quiet = duration_cast<milliseconds>(now - lastHostMessage_).count();
  if (quiet < config_.idleAfterMs) return -1;
  return quiet - config_.idleAfterMs + idleAdvanceMs_;
}

uint32_t Pad::IdleStoreLocked(const PadState& st, int64_t idleMs, int64_t* msLeft) const {
  const ModelInfo& m = st.info;
  // The standby store: the first display-size store, else store 0.
  uint32_t store = m.displayStores > 0 ? m.fullStores : 0;
  *msLeft = -1;
  struct Slide {
    uint32_t store;
    int64_t ms;
  };
  std::vector<Slide> slides;
  if (st.slideshowRunning) {
    // In pair form each slide takes two bytes. The low six bits of the first byte name the store,
    // bit 6 picks seconds over tenths, and the second byte is the duration. So 0x45 then 3 shows
    // store 5 for 3000 ms, and an odd trailing byte is skipped.
    if (st.slidePairs) {
      for (size_t i = 0; i + 1 < st.slideList.size(); i += 2) {
        const uint8_t b = st.slideList[i];
        slides.push_back({static_cast<uint32_t>(b & 0x3F), int64_t{st.slideList[i + 1]} * ((b & 0x40) ? 1000 : 100)});
      }
    } else {
      // Otherwise each byte is a store, and all slides share slideTime.
      for (uint8_t b : st.slideList) slides.push_back({b, int64_t{st.slideTime}});
    }
  }
  int64_t cycle = 0;
  // Durations below 1 ms count as 1, so the cycle is never zero while slides exist and every slide
  // gets a turn.
  for (const Slide& s : slides) cycle += std::max<int64_t>(s.ms, 1);
  if (cycle > 0) {
    // Finds the position within the repeating cycle. Slides of 3000 and 2000 ms at idleMs 7000
    // give t 2000: the first slide, with 1000 ms left.
    int64_t t = idleMs % cycle;
    for (const Slide& s : slides) {
      const int64_t ms = std::max<int64_t>(s.ms, 1);
      if (t < ms) {
        store = s.store;
        // A show of one slide never changes the screen.
        if (slides.size() > 1) *msLeft = ms - t;
        break;
      }
      t -= ms;
    }
  }
  return store;
}

Surface Pad::IdleScreenLocked(const PadState& st, int64_t idleMs) const {
  const ModelInfo& m = st.info;
  int64_t msLeft = 0;
  const uint32_t store = IdleStoreLocked(st, idleMs, &msLeft);
  Surface screen(m.visWidth, m.visHeight, !m.colour());
  // A store index past the stores leaves the screen blank; only the visible size is copied.
  if (store < st.stores.size()) {
    screen.Blit(st.stores[store].image,
                Rect{0, 0, static_cast<int32_t>(m.visWidth), static_cast<int32_t>(m.visHeight)}, 0, 0);
  }
  return screen;
}

// While idle, this is the time left on the current slide. While driven, it is the time until
// idleAfterMs is reached, or 0 if that is already due.
int64_t Pad::MsUntilScreenChange() {
  std::lock_guard<std::mutex> lk(mu_);
  // A capture ends with a host message, which is reported anyway.
  if (st_.capturing) return -1;
  const int64_t idleMs = IdleMsLocked();
  if (idleMs >= 0) {
    int64_t msLeft = -1;
    IdleStoreLocked(st_, idleMs, &msLeft);
    return msLeft;
  }
  if (forcedIdle_ || config_.idleAfterMs == 0) return -1;
  const int64_t quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - lastHostMessage_).count();
  return std::max<int64_t>(0, config_.idleAfterMs - quiet);
}

uint32_t Pad::Led() {
  std::lock_guard<std::mutex> lk(mu_);
  return st_.led;
}

// Resetting the advance restarts the slideshow at its first slide; the next host message clears
// forced idle in Receive.
void Pad::EnterIdle() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    forcedIdle_ = true;
    idleSince_ = std::chrono::steady_clock::now();
    idleAdvanceMs_ = 0;
  }
  NotifyScreen();
}

// Has no effect until the pad is idle, because IdleMsLocked returns -1 and ignores the advance
// before then.
void Pad::AdvanceIdle(uint32_t ms) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    idleAdvanceMs_ += ms;
  }
  NotifyScreen();
}

bool Pad::Idle() {
  std::lock_guard<std::mutex> lk(mu_);
  return IdleMsLocked() >= 0;
}

Surface Pad::ScreenLocked(const PadState& st) const {
  const ModelInfo& m = st.info;
  // A pad taking a signature is driven, however long the signer takes.
  if (const int64_t idleMs = IdleMsLocked(); idleMs >= 0 && !st.capturing) return IdleScreenLocked(st, idleMs);
  Surface screen(m.visWidth, m.visHeight, !m.colour());
  if (st.displays.empty()) return screen;
  // A showDisplay past the end is clamped to the last display memory.
  const Surface& shown = st.displays[std::min<size_t>(st.showDisplay, st.displays.size() - 1)];
  // The visible window starts at the scroll offset, so with 480 visible rows out of 960, scrollY
  // 480 shows the lower half.
  screen.Blit(shown, Rect{static_cast<int32_t>(st.scrollX), static_cast<int32_t>(st.scrollY),
                          static_cast<int32_t>(st.scrollX + m.visWidth), static_cast<int32_t>(st.scrollY + m.visHeight)},
              0, 0);
  // The overlay rectangle shows display memory 2 unscrolled.
  if (st.overlay && st.displays.size() > 2) screen.Blit(st.displays[2], st.overlayRect, st.overlayRect.left, st.overlayRect.top);
  return screen;
}

Surface Pad::Screen() {
  std::lock_guard<std::mutex> lk(mu_);
  return ScreenLocked(st_);
}

// The screen is taken under mu_ through Screen, and the PNG is written without the lock.
bool Pad::SaveScreenshot(const std::string& path, std::string* error) {
  Surface s = Screen();
  std::vector<uint8_t> rgb;
  s.ToRgb(rgb);
  return WritePngRgb(path, s.width(), s.height(), rgb, error);
}

void Pad::SetContentSigning(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  st_.contentSigning = on;
}

void Pad::AddLogText(const std::string& text) {
  std::lock_guard<std::mutex> lk(mu_);
  st_.logTexts.push_back(text);
}

void Pad::PressKey(uint8_t key) {
  std::deque<Bytes> out;
  {
    std::lock_guard<std::mutex> lk(mu_);
    // Entries stop at 32, but every press is still reported: the count at byte 1 and, at byte 5, 1
    // once the list is full. A 33rd press reports 32 and 1.
    if (st_.keypadEntries.size() < 32) st_.keypadEntries.push_back(key);
    Bytes msg(9, 0);
    msg[0] = 0x31;
    PutU32(msg, 1, static_cast<uint32_t>(st_.keypadEntries.size()));
    PutU32(msg, 5, st_.keypadEntries.size() >= 32 ? 1 : 0);
    out.push_back(msg);
  }
  Flush(out);
}

}  // namespace vxsim

namespace vxsim {

// Goes straight to the output, bypassing mu_ and the handler outbox.
void Pad::ResetCaptureSlot(uint8_t slot) {
  std::deque<Bytes> out{Bytes{result::kSlotReset, slot}};
  Flush(out);
}

}  // namespace vxsim

namespace vxsim {

// Only outMu_ orders this against other output; no handler or pad state is involved.
void Pad::Send(const Bytes& msg) {
  std::deque<Bytes> out{msg};
  Flush(out);
}

}  // namespace vxsim
