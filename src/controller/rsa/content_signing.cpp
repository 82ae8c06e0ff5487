#include "commands/crypto/crypto_commands.h"
#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

namespace {
constexpr int kCtlContentSigningBusy = -133;
}

int CVXPad::ExitContentSigning() {
  LogScope scope(*this, "CVXPad::ExitContentSigning()");
  if (const int status = DisplayCheck()) return scope.Return(status);
  switch (rsa_.contentSigningState) {
    case kContentSigningNone:
    case kContentSigningLeft:
      return scope.Return(kOk);
    case kContentSigningStopped: {
      commands::RsaCall call;
      call.value[0] = commands::csfn::kLeave;
      if (const int status = commands::APIRSAEncrypt(openIndex_, commands::rsafn::kContentSigning, &call))
        return scope.Return(ToControllerStatus(status));
      rsa_.contentSigningState = kContentSigningNone;
      // The display target goes back to what it was when content signing
      // began; display hashes (which save it) are not offered by this
      // build, so there is no copy to restore yet.
      rsa_.displayTargetCopy.reset();
      return scope.Return(kOk);
    }
    default:
      return scope.Return(kCtlContentSigningBusy);
  }
}

}  // namespace vx::controller
