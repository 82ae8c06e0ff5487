// Model families of the open pad. Firmware decides between the two Morva
// generations.
#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"

namespace vx::controller {

// Every IsPad method goes through this check. With no pad open it logs CheckOpen's status under
// the given name and returns false, so false also means that no pad is open.
bool CVXPad::ModelPredicate(std::string_view name, bool (*test)(const PadInfo&)) {
  if (!openRecord_) {
    LogReturn(CheckOpen(), name);
    return false;
  }
  return test(*openRecord_);
}

bool CVXPad::IsPadVaren() {
  return ModelPredicate("CVXPad::IsPadVaren()", family::Varen);
}
bool CVXPad::IsPadQuil() {
  return ModelPredicate("CVXPad::IsPadQuil()", family::Quil);
}
bool CVXPad::IsPadMorva1() {
  return ModelPredicate("CVXPad::IsPadMorva1()", family::Morva1);
}
bool CVXPad::IsPadMorva2() {
  return ModelPredicate("CVXPad::IsPadMorva2()", family::Morva2);
}
bool CVXPad::IsPadTrell() {
  return ModelPredicate("CVXPad::IsPadTrell()", family::Trell);
}
bool CVXPad::IsPadFaxon() {
  return ModelPredicate("CVXPad::IsPadFaxon()", family::Faxon);
}
bool CVXPad::IsPadBryla() {
  return ModelPredicate("CVXPad::IsPadBryla()", family::Bryla);
}

}  // namespace vx::controller
