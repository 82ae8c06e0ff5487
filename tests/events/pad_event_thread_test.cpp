// The pad event thread: which handler runs for which signal, in which
// order, and what reaches the application's callback.
#include <atomic>

#include "event_fixture.h"

namespace eventtest {
namespace {

using H = std::vector<std::string>;

TEST_F(EventTest, DisconnectSignalOfAnyPadRaisesEventZeroWithItsIndex) {
  Signal(2, PadSignal::kDisconnect);
  const auto got = recorder_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 0);
  EXPECT_EQ(got[0].data, std::vector<int>{2});
  EXPECT_EQ(got[0].size, 4);
  EXPECT_EQ(got[0].context, &recorder_);
  // Pad 2 was not the controller's pad: nothing about an open pad changed.
  std::lock_guard lock(pad_->LibraryLock());
  EXPECT_EQ(pad_->CheckOpen(), -105);
  EXPECT_EQ(pad_->OpenIndex(), -1);
}

// What the thread does with signals that are all waiting when it looks.
struct OrderCase {
  const char* name;
  int heldPad;              // taken first, then held at the event lock
  PadSignal held;
  std::vector<std::pair<int, PadSignal>> waiting;  // signalled meanwhile
  H handlers;               // begins lines in log order
  std::vector<std::pair<int, int>> events;         // callback (id, first int)
};

class OrderTest : public EventTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderTest, ServesInOrder) {
  const OrderCase& c = GetParam();
  WhileThreadHeld(c.heldPad, c.held, [&] {
    for (auto [p, kind] : c.waiting) Signal(p, kind);
  });
  const H handlers = WaitForHandlers(c.handlers.size());
  EXPECT_EQ(handlers, c.handlers);
  const auto got = recorder_.WaitFor(c.events.size());
  std::vector<std::pair<int, int>> events;
  for (const auto& r : got) events.emplace_back(r.id, r.data.empty() ? 0 : r.data[0]);
  EXPECT_EQ(events, c.events);
  // Nothing further comes: every handle served was reset.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Handlers().size(), c.handlers.size());
}

const char* const kHot = "CVXPad::OnHotSpot()";
const char* const kKey = "CVXPad::OnKeypadHotSpot()";
const char* const kScroll = "CVXPad::OnPenScroll()";
const char* const kSign = "CVXPad::OnSign()";
const char* const kDis = "CVXPad::OnDisconnect()";
const char* const kPressed = "CVXPad::SensorHotSpotPressed()";
const char* const kLost = "CVXPad::DeviceDisconnected()";

INSTANTIATE_TEST_SUITE_P(
    Signals, OrderTest,
    ::testing::Values(
        // Lower pad index before higher, whatever order they were set in.
        OrderCase{"LowerPadFirst", 3, PadSignal::kDisconnect,
                  {{2, PadSignal::kDisconnect}, {0, PadSignal::kDisconnect}},
                  {kDis, kLost, kDis, kLost, kDis, kLost}, {{0, 3}, {0, 0}, {0, 2}}},
        // Within one pad: hotspot, disconnection, points, scrolling, keypad.
        OrderCase{"KindsInOrder", 1, PadSignal::kKeypad,
                  {{0, PadSignal::kKeypad}, {0, PadSignal::kSignatureData}, {0, PadSignal::kDisconnect}},
                  {kKey, kDis, kLost, kSign, kKey}, {{0, 0}}},
        // A keypad press waiting when a hotspot is served is told first, as
        // event 1 with -1, and is not served again.
        OrderCase{"KeypadBeforeHotspot", 1, PadSignal::kHotspot, {{1, PadSignal::kKeypad}},
                  {kPressed, kHot}, {{1, -1}}},
        // A hotspot change waiting when scrolling is served goes first.
        OrderCase{"HotspotBeforeScroll", 2, PadSignal::kPenScroll, {{2, PadSignal::kHotspot}},
                  {kHot, kScroll}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventTest, WithoutCallbackEventsAreOnlyLogged) {
  VXControlSetCallback(nullptr, nullptr);
  Signal(1, PadSignal::kDisconnect);
  const H handlers = WaitForHandlers(2);
  EXPECT_EQ(handlers, (H{kDis, kLost}));
  EXPECT_TRUE(recorder_.Snapshot().empty());
  EXPECT_EQ(LogText().find("calls callback"), std::string::npos);
}

// The callback runs with the library lock released: it may call exported
// functions itself, and other threads' calls get through meanwhile.
TEST_F(EventTest, CallbackMayCallExportedFunctions) {
  std::atomic<int> inner{-100};
  std::atomic<int> other{-100};
  recorder_.inside = [&](const Received&) {
    VXWCHAR version[16];
    inner = VXControlGetVersion(version);
    std::thread t([&] {
      int size = 0;
      other = VXControlGetErrorString(nullptr, &size, -5);
    });
    t.join();
  };
  Signal(0, PadSignal::kDisconnect);
  ASSERT_EQ(recorder_.WaitFor(1).size(), 1u);
  EXPECT_EQ(inner.load(), 0);
  EXPECT_EQ(other.load(), 0);
}

// An event raised inside an exported call (the application's own thread,
// holding the library lock more than once) releases it for the callback
// just the same and takes it back to the same depth.
TEST_F(EventTest, EventRaisedInsideACallReleasesTheLockForTheCallback) {
  std::atomic<int> other{-100};
  recorder_.inside = [&](const Received&) {
    std::thread t([&] {
      VXWCHAR version[16];
      other = VXControlGetVersion(version);
    });
    t.join();
  };
  {
    std::lock_guard outer(pad_->LibraryLock());
    std::lock_guard nested(pad_->LibraryLock());
    pad_->DisplayScrollPosChanged(3, 4);
    pad_->SignatureDataReceived(10.4, 20.5, 511.49, 1000.6);
    EXPECT_TRUE(pad_->LibraryLock().HeldByCurrentThread());
  }
  EXPECT_FALSE(pad_->LibraryLock().HeldByCurrentThread());
  const auto got = recorder_.Snapshot();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, 3);
  EXPECT_EQ(got[0].data, (std::vector<int>{3, 4}));
  EXPECT_EQ(got[0].size, 8);
  EXPECT_EQ(got[1].id, 4);
  EXPECT_EQ(got[1].data, (std::vector<int>{10, 21, 511, 1001}));
  EXPECT_EQ(got[1].size, 16);
  EXPECT_EQ(other.load(), 0);
}

// Signals pouring in from several threads while application threads make
// calls: every disconnect signal is served and nothing deadlocks.
TEST_F(EventTest, SignalsAndCallsFromManyThreads) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < 3; ++i) {
    callers.emplace_back([&] {
      while (!stop) {
        VXWCHAR version[16];
        VXControlGetVersion(version);
      }
    });
  }
  recorder_.inside = [](const Received&) {
    VXWCHAR version[16];
    VXControlGetVersion(version);
  };
  int served = 0;
  for (int round = 0; round < 50; ++round) {
    const int p = round % kPads;
    Signal(p, PadSignal::kSignatureData);
    Signal(p, PadSignal::kDisconnect);
    // Wait for this round's event before signalling the next, so that no
    // signal merges with a pending one.
    served = static_cast<int>(recorder_.WaitFor(static_cast<size_t>(round + 1)).size());
  }
  stop = true;
  for (auto& t : callers) t.join();
  EXPECT_EQ(served, 50);
}

TEST_F(EventTest, PreparingForAnotherPadCountRebuildsTheHandles) {
  {
    std::lock_guard lock(pad_->LibraryLock());
    EXPECT_NE(pad_->PadEvent(3, PadSignal::kKeypad), nullptr);
    EXPECT_EQ(pad_->PadEvent(4, PadSignal::kHotspot), nullptr);
    PadRegistry::Instance().SetPads({&records_[0]});
    ASSERT_EQ(pad_->PreparePadEvents(), 0);
    EXPECT_EQ(pad_->PadEvent(1, PadSignal::kHotspot), nullptr);
    EXPECT_EQ(pad_->PadEvent(-1, PadSignal::kHotspot), nullptr);
  }
  // The new thread serves the new handles.
  Signal(0, PadSignal::kDisconnect);
  const auto got = recorder_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, std::vector<int>{0});
}

}  // namespace
}  // namespace eventtest
