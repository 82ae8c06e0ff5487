#pragma once
// When "vxpad sign" stops waiting: the decision alone, free of clocks and
// pads, so that it can be checked case by case.

namespace vxtool {

struct SignPolicy {
  double timeoutSeconds = 60;  // 0: no limit
  double idleSeconds = 2;      // pen lifted this long after the last point confirms; 0: never
};

struct SignProgress {
  int points = 0;
  double elapsedSeconds = 0;
  double secondsSinceLastPoint = 0;
  bool enterPressed = false;
};

enum class SignStep {
  kWait,
  kConfirm,
  kGiveUp,  // time is up and nothing was signed
};

SignStep NextSignStep(const SignPolicy& policy, const SignProgress& progress);

}  // namespace vxtool
