// When "vxpad sign" confirms, gives up or waits.
#include <gtest/gtest.h>

#include "sign_policy.h"

namespace vxtool {
namespace {

// One row of the table: the policy's timeout and idle seconds, the progress so far, and the step
// NextSignStep must return for them.
struct Case {
  const char* name;
  double timeout, idle;
  int points;
  double elapsed, sinceLast;
  bool enter;
  SignStep expected;
};

TEST(SignPolicy, Table) {
  // Per the rows, a timeout or idle of 0 switches that limit off. Enter and idle confirm only
  // after at least one point. At the timeout, points confirm and none give up. With idle 2, a
  // pause of 2.0 s confirms while 0.5 s still waits.
  const Case cases[] = {
      {"nothing yet", 60, 2, 0, 5, 5, false, SignStep::kWait},
      {"Enter before any point waits", 60, 2, 0, 5, 5, true, SignStep::kWait},
      {"Enter after points confirms", 60, 2, 10, 5, 0.1, true, SignStep::kConfirm},
      {"pen still moving", 60, 2, 10, 5, 0.5, false, SignStep::kWait},
      {"pen lifted long enough", 60, 2, 10, 5, 2.0, false, SignStep::kConfirm},
      {"idle 0 never confirms by itself", 60, 0, 10, 5, 30, false, SignStep::kWait},
      {"idle counts only after a point", 60, 2, 0, 10, 10, false, SignStep::kWait},
      {"timeout with points confirms", 10, 0, 10, 10, 0.1, false, SignStep::kConfirm},
      {"timeout without points gives up", 10, 2, 0, 10, 10, false, SignStep::kGiveUp},
      {"timeout 0 waits for ever", 0, 0, 0, 1e6, 1e6, false, SignStep::kWait},
  };
  for (const auto& c : cases) {
    // A fresh policy and progress are built for each row, so no field carries over from the row
    // before.
    SignPolicy policy;
    policy.timeoutSeconds = c.timeout;
    policy.idleSeconds = c.idle;
    SignProgress progress;
    progress.points = c.points;
    progress.elapsedSeconds = c.elapsed;
    progress.secondsSinceLastPoint = c.sinceLast;
    progress.enterPressed = c.enter;
    EXPECT_EQ(NextSignStep(policy, progress), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vxtool
