/*
 * Options handles the APIFactorySettings codes that read or write numbered pad parameters through
 * WriteChecked and ReadValue. Array codes map value[i] to the i-th parameter of a fixed list in
 * order. Parameters 101, 102 and 105 are byte-swapped on the way in and out. Code 22 uses the data
 * buffer and every other code needs `value`.
 */
#include <algorithm>
#include <cstring>

#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/device/factory_steps.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"

namespace vx::commands::factory {

namespace {

using vx::link::FwAtLeast;

// Parameter behind codes 5 and 6.
constexpr uint8_t kParamPressureLevel = 63;

// Reverses byte order, e.g. 0x11223344 becomes 0x44332211.
uint32_t Swapped(uint32_t v) { return __builtin_bswap32(v); }

// Writes values[i] to ids[i] in order.
int WriteAll(PadDesk* pad, std::initializer_list<uint8_t> ids, const uint32_t* values, bool (*swap)(uint8_t)) {
  // `values` must hold one entry per id. Writing stops at the first failure, and earlier ids stay
  // written.
  size_t i = 0;
  for (uint8_t id : ids) {
    const uint32_t v = swap && swap(id) ? Swapped(values[i]) : values[i];
    if (const int s = WriteChecked(pad, id, v); s != kStatusOk) return s;
    ++i;
  }
  return kStatusOk;
}

// On failure the entries before the failing id are already filled and later ones are untouched.
int ReadAll(PadDesk* pad, std::initializer_list<uint8_t> ids, uint32_t* values, bool (*swap)(uint8_t)) {
  size_t i = 0;
  for (uint8_t id : ids) {
    uint32_t v = 0;
    if (const int s = ReadValue(pad, id, &v); s != kStatusOk) return s;
    values[i++] = swap && swap(id) ? Swapped(v) : v;
  }
  return kStatusOk;
}

// Parameters 101, 102 and 105 travel with their bytes swapped.
bool SwappedOnWire(uint8_t id) { return id == 101 || id == 102 || id == 105; }

int WritePressureLevel(PadDesk* pad, uint32_t* value) {
  // Values above 16 bits are capped, e.g. 70000 becomes 65535 and is handed back in *value.
  const uint32_t level = std::min<uint32_t>(*value, 0xFFFF);
  if (const int s = WriteChecked(pad, kParamPressureLevel, level); s != kStatusOk) return s;
  *value = level;
  return kStatusOk;
}

int WriteMode(PadDesk* pad, uint32_t value) {
  if (value > 2) return kStatusInvalidArgument;
  // Mode 2 is refused on Trell pads and on Morva pads with firmware major 2.
  if (value == 2 && (vx::link::IsTrell(pad) || (vx::link::IsMorva(pad) && pad->info.fwmajor == 2))) {
    return kStatusInvalidArgument;
  }
  return WriteChecked(pad, 100, value);
}

// Parameter 104 is missing only on Bryla pads for which FwAtLeast(pad, 1, 12) is false.
bool HasSwitch104(const PadDesk* pad) { return !(vx::link::IsBryla(pad) && !FwAtLeast(pad, 1, 12)); }

int ReadBlock106(PadDesk* pad, void* data, size_t datasize) {
  if (!data) return kStatusNullPointer;
  if (datasize < 8) return kStatusInvalidArgument;
  uint8_t answer[kParamReplyBytes] = {};
  // answer[0] is the reply's byte count, and the 8 bytes after it are copied.
  if (PadCommReadParameter(pad, 106, answer, sizeof answer) != 0 || answer[0] < 8) return kStatusProtocol;
  std::memcpy(data, answer + 1, 8);
  return kStatusOk;
}

int WriteSensorPair(PadDesk* pad, const uint32_t* values) {
  if (const int s = WriteChecked(pad, 114, values[0]); s != kStatusOk) return s;
  uint32_t answer = 0;
  // Parameter 113 is written with PadCommWriteLong so the pad's echo can be compared.
  if (PadCommWriteLong(pad, 113, values[1], &answer) != 0) return kStatusProtocol;
  // The pad keeps this one as a 16-bit value.
  return (answer & 0xFFFF) == (values[1] & 0xFFFF) ? kStatusOk : kStatusProtocol;
}

}  // namespace

int Options(int code, const Args& a) {
  PadDesk* pad = a.pad;
  uint32_t* v = a.value;
  // Handled before the null check on `value`, since code 22 uses only data and datasize.
  if (code == 22) return ReadBlock106(pad, a.data, a.datasize);
  if (!v) return kStatusNullPointer;
  switch (code) {
    case kFactoryWritePressureLevel: return WritePressureLevel(pad, v);
    case kFactoryReadPressureLevel: return ReadValue(pad, kParamPressureLevel, v);
    case 8: return WriteAll(pad, {38, 40}, v, nullptr);
    case 9: return ReadAll(pad, {38, 40}, v, nullptr);
    case 10: return WriteMode(pad, *v);
    case 11: return WriteAll(pad, {101, 103, 102, 105}, v, &SwappedOnWire);
    case 12: return ReadAll(pad, {101, 103, 102, 105}, v, &SwappedOnWire);
    case 16:
      if (!HasSwitch104(pad)) return kStatusNotSupported;
      return *v <= 1 ? WriteChecked(pad, 104, *v) : kStatusInvalidArgument;
    case 17: return HasSwitch104(pad) ? ReadValue(pad, 104, v) : kStatusNotSupported;
    case 21: return ReadValue(pad, 44, v);
    case 26: return WriteSensorPair(pad, v);
    // Reads six parameters, so `value` must hold six entries.
    case 27: return ReadAll(pad, {110, 103, 111, 112, 114, 113}, v, nullptr);
    case 29: return ReadValue(pad, 109, v);
    default: return kStatusInvalidArgument;
  }
}

}  // namespace vx::commands::factory
