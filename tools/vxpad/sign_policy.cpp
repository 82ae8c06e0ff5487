#include "sign_policy.h"

namespace vxtool {

SignStep NextSignStep(const SignPolicy& policy, const SignProgress& progress) {
  const bool signedSomething = progress.points > 0;
  // An empty signature is never confirmed: Enter before the first point waits on.
  if (signedSomething && progress.enterPressed) return SignStep::kConfirm;
  if (signedSomething && policy.idleSeconds > 0 && progress.secondsSinceLastPoint >= policy.idleSeconds)
    return SignStep::kConfirm;
  if (policy.timeoutSeconds > 0 && progress.elapsedSeconds >= policy.timeoutSeconds)
    return signedSomething ? SignStep::kConfirm : SignStep::kGiveUp;
  return SignStep::kWait;
}

}  // namespace vxtool
