/*
 * Sets the controller's names and retained-result store, then runs its configuration step.
 */
#include "controller/cvxpad_lib.h"

namespace vx::controller {

CVXPadLib::CVXPadLib() {
  softwareName_ = u"VXPadLib";
  componentName_ = "VXPadLib";
  tempData_ = std::make_unique<TempData>();
  ReadWriteConfiguration();
}

}  // namespace vx::controller
