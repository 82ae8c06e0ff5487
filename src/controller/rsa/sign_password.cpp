/*
 * Reads and stores the sign password length setting without checking it; RSAGenerateSigningCert
 * checks it, and the getter hands the unsigned value back as an int.
 */
#include "controller/cvxpad.h"

namespace vx::controller {

int CVXPad::RSAGetSignPasswordLength() {
  LogScope scope(*this, "CVXPad::RSAGetSignPasswordLength()");
  const int length = static_cast<int>(rsa_.signPasswordLength);
  return scope.Return(length);
}

void CVXPad::RSASetSignPasswordLength(uint32_t length) {
  LogScope scope(*this, "CVXPad::RSASetSignPasswordLength()", "begins; nLength =", static_cast<int>(length));
  rsa_.signPasswordLength = length;
  scope.Return(kOk);
}

}  // namespace vx::controller
