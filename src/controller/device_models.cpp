// Model families of the open pad. Firmware decides between the two Morva
// generations.
#include "controller/cvxpad.h"

namespace vx::controller {

namespace {

bool Model(const PadInfo& p, uint32_t a, uint32_t b, uint32_t c = 0) {
  return p.modelnumber == a || p.modelnumber == b || (c != 0 && p.modelnumber == c);
}

}  // namespace

bool CVXPad::ModelPredicate(std::string_view name, bool (*test)(const PadInfo&)) {
  if (!openRecord_) {
    LogReturn(CheckOpen(), name);
    return false;
  }
  return test(*openRecord_);
}

bool CVXPad::IsPadVaren() {
  return ModelPredicate("CVXPad::IsPadVaren()", [](const PadInfo& p) { return Model(p, 1, 2); });
}
bool CVXPad::IsPadQuil() {
  return ModelPredicate("CVXPad::IsPadQuil()", [](const PadInfo& p) { return Model(p, 5, 6); });
}
bool CVXPad::IsPadMorva1() {
  return ModelPredicate("CVXPad::IsPadMorva1()", [](const PadInfo& p) { return Model(p, 11, 12) && p.fwmajor < 2; });
}
bool CVXPad::IsPadMorva2() {
  return ModelPredicate("CVXPad::IsPadMorva2()", [](const PadInfo& p) { return Model(p, 11, 12) && p.fwmajor >= 2; });
}
bool CVXPad::IsPadTrell() {
  return ModelPredicate("CVXPad::IsPadTrell()", [](const PadInfo& p) { return Model(p, 15, 16); });
}
bool CVXPad::IsPadFaxon() {
  return ModelPredicate("CVXPad::IsPadFaxon()", [](const PadInfo& p) { return Model(p, 21, 22, 23); });
}
bool CVXPad::IsPadBryla() {
  return ModelPredicate("CVXPad::IsPadBryla()", [](const PadInfo& p) { return Model(p, 31, 32, 33); });
}

}  // namespace vx::controller
