// VXDeviceSetComPort: which connections the next pad search covers.
#include "controller/cvxpad.h"
#include "controller/device/pad_registry.h"

namespace vx::controller {

int CVXPad::DeviceSetComPort(const char16_t* portList) {
  LogScope scope(*this, "CVXPad::DeviceSetComPort()", "begins; szPortList =",
                 std::u16string_view(portList ? portList : u""));
  // The search must not run under an open pad's feet.
  if (PadRegistry::Instance().OpenPads() > 0) return scope.Return(kCtlAlreadyOpen);
  ParsedPortList parsed = ParsePortList(portList, ForceVC() != 0);
  ports_ = std::move(parsed.settings);
  return scope.Return(parsed.status);
}

}  // namespace vx::controller
