// Handler of the new-points signal. Points are only taken while a signature
// is being captured; until then the signal leaves its trace in the log.
#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

void CVXPad::OnSign(int padIndex) {
  LogScope scope(*this, "CVXPad::OnSign()", "begins; nIndex =", padIndex);
  scope.Return(kOk);
}

}  // namespace vx::controller
