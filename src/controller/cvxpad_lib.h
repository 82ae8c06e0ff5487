#pragma once
// CVXPadLib: the controller as this library builds it. It adds only its
// constructor: the software name, the retained-result store and the
// configuration step.
#include "controller/cvxpad.h"

namespace vx::controller {

class CVXPadLib : public CVXPad {
 public:
  CVXPadLib();
};

}  // namespace vx::controller
