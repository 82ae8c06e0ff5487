/*
 * Maps a model type number to its display name by a linear search of a fixed table of number and
 * name pairs. Both public functions share the same search, so a number absent from the table is
 * unknown to both.
 */
#include "sigdata/model_types.h"

namespace vx::sigdata {
namespace {

struct ModelEntry {
  int32_t type;
  const char* name;
};

// The type numbers are distinct, so the first match Find returns is the only one; a duplicated
// number would leave its later entry unreachable.
constexpr ModelEntry kModels[] = {
    {20, "Tablet PC"},
    {23, "Wacom"},
    {101, "Tolvarin Varen HID"},
    {102, "Tolvarin Varen serial"},
    {105, "Tolvarin Quil USB"},
    {106, "Tolvarin Quil serial"},
    {111, "Tolvarin Morva HID"},
    {112, "Tolvarin Morva serial"},
    {115, "Tolvarin Trell USB"},
    {116, "Tolvarin Trell serial"},
    {121, "Tolvarin Faxon USB"},
    {122, "Tolvarin Faxon serial"},
    {123, "Tolvarin Faxon IP"},
    {124, "Tolvarin Faxon PD"},
    {125, "Tolvarin Faxon PDT"},
    {128, "Tolvarin Halvet PD"},
    {131, "Tolvarin Bryla USB"},
    {132, "Tolvarin Bryla serial"},
    {133, "Tolvarin Bryla IP"},
    {134, "Tolvarin Orvande PDT"},
};

const ModelEntry* Find(int32_t type) noexcept {
  for (const auto& m : kModels)
    if (m.type == type) return &m;
  return nullptr;
}

}  // namespace

bool IsKnownModelType(int32_t modelType) noexcept { return Find(modelType) != nullptr; }

const char* ModelTypeName(int32_t modelType) noexcept {
  const ModelEntry* m = Find(modelType);
  // Unknown types yield an empty string literal, so the result is never null.
  return m ? m->name : "";
}

}  // namespace vx::sigdata
