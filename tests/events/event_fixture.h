#pragma once
// A controller with callbacks recorded and its pad event machinery prepared
// for a few listed pads (records made up for the purpose; no pad is opened).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "VXPadLib.h"
#include "api/frame.h"
#include "controller/device/pad_registry.h"

namespace eventtest {

using vx::controller::CVXPadLib;
using vx::controller::PadRegistry;
using vx::controller::PadSignal;

struct Received {
  int id;
  std::vector<int> data;
  int size;
  void* context;
};

class Recorder {
 public:
  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Recorder*>(context);
    Received r{id, {}, size, context};
    const int* ints = static_cast<const int*>(data);
    for (int i = 0; i < size / 4; ++i) r.data.push_back(ints[i]);
    if (self->inside) self->inside(r);
    std::lock_guard lock(self->mutex_);
    self->events_.push_back(r);
    self->cv_.notify_all();
  }
  // Waits until `n` events arrived (at most 2 s); returns what arrived.
  std::vector<Received> WaitFor(size_t n) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(2), [&] { return events_.size() >= n; });
    return events_;
  }
  std::vector<Received> Snapshot() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Runs inside the callback, before the event is recorded.
  std::function<void(const Received&)> inside;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Received> events_;
};

class EventTest : public ::testing::Test {
 protected:
  static constexpr int kPads = 4;

  void SetUp() override {
    VXControlExit();
    std::vector<PadInfo*> listed;
    for (int i = 0; i < kPads; ++i) {
      records_[i].index = static_cast<uint32_t>(i);
      listed.push_back(&records_[i]);
    }
    PadRegistry::Instance().SetPads(listed);
    VXControlSetCallback(&Recorder::Callback, &recorder_);
    pad_ = vx::api::CurrentController();
    ASSERT_NE(pad_, nullptr);
    logDir_ = std::filesystem::temp_directory_path() /
              ("vx_events_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(logDir_);
    {
      std::lock_guard lock(pad_->LibraryLock());
      ASSERT_TRUE(pad_->Log().Open(logDir_.string(), "events"));
      ASSERT_EQ(pad_->PreparePadEvents(), 0);
    }
  }
  void TearDown() override {
    VXControlExit();
    PadRegistry::Instance().SetPads({});
    std::error_code ec;
    std::filesystem::remove_all(logDir_, ec);
  }


  void Signal(int padIndex, PadSignal kind) { pad_->PadEvent(padIndex, kind)->Set(); }

  // Lets the pad event thread take `first` and then holds it at the event
  // lock while `more` runs, so that what `more` signals is waiting together
  // when the thread goes on.
  template <typename More>
  void WhileThreadHeld(int padIndex, PadSignal first, More more) {
    std::unique_lock events(pad_->EventLock());
    Signal(padIndex, first);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (pad_->PadEvent(padIndex, first)->IsSet() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(pad_->PadEvent(padIndex, first)->IsSet()) << "the pad event thread did not take the signal";
    more();
  }

  // The controller log so far.
  std::string LogText() {
    std::lock_guard lock(pad_->LibraryLock());
    std::ifstream in(pad_->Log().Path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Positions of the "begins" lines of the operations named, in log order.
  std::vector<std::string> Handlers() {
    static const char* names[] = {"CVXPad::OnHotSpot()",        "CVXPad::OnKeypadHotSpot()",
                                  "CVXPad::OnPenScroll()",      "CVXPad::OnSign()",
                                  "CVXPad::OnDisconnect()",     "CVXPad::SensorHotSpotPressed()",
                                  "CVXPad::DeviceDisconnected()", "CVXPad::OnSensorTimer()",
                                  "CVXPad::OnScroll()"};
    std::vector<std::string> order;
    std::istringstream lines(LogText());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" begins") == std::string::npos) continue;
      for (const char* n : names)
        if (line.find(n) != std::string::npos) order.push_back(n);
    }
    return order;
  }
  // Waits until the log holds `n` handler lines (at most 2 s).
  std::vector<std::string> WaitForHandlers(size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::vector<std::string> h = Handlers();
    while (h.size() < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      h = Handlers();
    }
    return h;
  }

  PadInfo records_[kPads]{};
  Recorder recorder_;
  CVXPadLib* pad_ = nullptr;
  std::filesystem::path logDir_;
};

}  // namespace eventtest
