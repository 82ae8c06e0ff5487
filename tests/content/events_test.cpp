// What display content does to events and to a captured signature.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "commands/sensor/sensor_commands.h"
#include "content_fixture.h"

namespace contenttest {
namespace {

struct Events {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::vector<int>> scroll;  // event 3 payloads
  int points = 0;                         // event 4 count

  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<Events*>(context);
    std::lock_guard lock(self->mu);
    const int* v = static_cast<const int*>(data);
    if (id == 3) self->scroll.emplace_back(v, v + size / static_cast<int>(sizeof(int)));
    if (id == 4) ++self->points;
    self->cv.notify_all();
  }
};

// The events outlive the controller's threads: TearDown ends the library
// before members go.
class EventsTest : public ContentTest {
 protected:
  // Waits until the library has taken every sample the pad sent (the count
  // recorded stays the same and nothing is left unread), so that nothing
  // reaches the point store later.
  void WaitUntilAllSamplesTaken() {
    uint32_t last = UINT32_MAX;
    int stable = 0;
    for (int i = 0; i < 600 && stable < 5; ++i) {
      uint32_t unread = 1, written = 0;
      {
        std::lock_guard lock(Controller()->LibraryLock());
        ASSERT_EQ(vx::commands::APIGetReadPoints(Controller()->OpenIndex(), &unread, &written, 0), 0);
      }
      stable = unread == 0 && written == last ? stable + 1 : 0;
      last = written;
      ::usleep(50 * 1000);
    }
    ASSERT_EQ(stable, 5) << "samples still arriving";
  }

  Events events;
};

TEST_F(EventsTest, ScrollingTheForegroundReportsThePosition) {
  OpenPad(kFaxon);
  VXControlSetCallback(&Events::Callback, &events);
  ASSERT_EQ(VXDisplaySetScrollPos(0, 240), 0);
  ASSERT_EQ(VXDisplaySetScrollPos(0, 240), 0);  // no move, no event
  std::lock_guard lock(events.mu);
  ASSERT_EQ(events.scroll.size(), 1u);
  EXPECT_EQ(events.scroll[0], (std::vector<int>{0, 240}));
}

TEST_F(EventsTest, ErasingTheForegroundAfterAConfirmedSignatureDropsIt) {
  OpenPad(kFaxon, true);
  VXControlSetCallback(&Events::Callback, &events);
  ASSERT_EQ(VXSignatureStart(), 0);
  {
    std::unique_lock lock(events.mu);
    ASSERT_TRUE(events.cv.wait_for(lock, std::chrono::seconds(30), [&] { return events.points > 10; }));
  }
  ASSERT_TRUE(sim_->WaitPenIdle(30000));
  WaitUntilAllSamplesTaken();
  ASSERT_GT(VXSignatureConfirm(), 0);
  int l, t, r, b;
  ASSERT_EQ(VXSignatureGetBounds(&l, &t, &r, &b, 0), 0);

  // Another target keeps the signature.
  ASSERT_EQ(VXDisplaySetTarget(1), 1);
  ASSERT_EQ(VXDisplayEraseRect(0, 0, 10, 10), 0);
  ASSERT_EQ(VXSignatureGetBounds(&l, &t, &r, &b, 0), 0);
  ASSERT_EQ(VXDisplaySetTarget(0), 0);
  ASSERT_EQ(VXDisplayEraseRect(0, 0, 10, 10), 0);
  EXPECT_EQ(VXSignatureGetBounds(&l, &t, &r, &b, 0), -17);
}

// The application closes the pad from inside event 3, raised while a stored
// image drawn in this session is put into the overlay of an early Trell
// (whose firmware is made to redraw by scrolling one pixel and back). The drawing finishes with the
// pad's state before the event reaches the callback; nothing uses the
// display mirror after the close destroyed it.
TEST_F(EventsTest, ClosingThePadFromInsideEvent3) {
  OpenPad(Model{"Trell", 16, 1, 3});
  struct Closer {
    std::vector<std::vector<int>> scroll;
    std::vector<int> closed;
    static void Callback(int id, void* data, int size, void* context) {
      auto* self = static_cast<Closer*>(context);
      if (id != 3) return;
      const int* v = static_cast<const int*>(data);
      self->scroll.emplace_back(v, v + size / static_cast<int>(sizeof(int)));
      self->closed.push_back(VXDeviceClose(0));
    }
  } closer;
  // Only a store the library drew into reaches the overlay memory.
  const int storeTarget = Controller()->Display()->Table().firstStoreTarget;
  ASSERT_EQ(VXDisplaySetTarget(storeTarget), storeTarget);
  ASSERT_GT(VXDisplaySetText(10, 10, 0, u"Stored"), 0);
  ASSERT_EQ(VXDisplaySetOverlayRect(0, 0, 150, 60), 0);
  ASSERT_EQ(VXDisplaySetTarget(2), 2);
  VXControlSetCallback(&Closer::Callback, &closer);
  EXPECT_EQ(VXDisplaySetImageFromStore(0), 0);
  // Down one pixel and back; the first event closed the pad.
  EXPECT_EQ(closer.scroll, (std::vector<std::vector<int>>{{0, 1}, {0, 0}}));
  EXPECT_EQ(closer.closed, (std::vector<int>{0, -8}));
  VXControlSetCallback(nullptr, nullptr);
  EXPECT_EQ(VXDisplayErase(), -5);
  EXPECT_EQ(VXDeviceOpen(0, 1), 0) << "the pad opens again";
  EXPECT_EQ(VXDisplayErase(), 0);
}

}  // namespace
}  // namespace contenttest
