#pragma once
#include <cstddef>
#include <cstdint>

#include "link/dazize_msg.h"
#include "link/pad_desk.h"

// The parts of APIFactorySettings, one file per group of function codes.
namespace vx::commands::factory {

struct Args {
  PadDesk* pad;  // open, except for the service codes that open it
  int index;
  uint32_t* value;
  void* data;
  size_t datasize;
};

// 1-4: pad id and serial, model number, capability mask, dates.
int Manufacturing(int code, const Args& a);
// 5, 6, 8-12, 16, 17, 21, 22, 26, 27, 29: option parameters.
int Options(int code, const Args& a);
// 7, 13-15, 18-20, 23-25, 28, 30, 31: service commands.
int Service(int code, const Args& a);

// Shared steps. Each returns 0 or a negative status.
uint32_t Wait(const PadDesk* pad);
// Writes a numeric parameter; the pad must answer with the value written.
int WriteChecked(PadDesk* pad, uint8_t id, uint32_t value);
int ReadValue(PadDesk* pad, uint8_t id, uint32_t* value);
// Sends a command whose reply must be `type`.
int Expect(PadDesk* pad, const DAZIZEMSG& m, uint8_t type, uint32_t wait, DAZIZEMSG* reply = nullptr);
// 0xA7 with a sub-function and optionally one value.
int ServiceCall(PadDesk* pad, uint32_t sub, const uint32_t* value, uint32_t wait);
// Tells other processes the pad's record changed.
void Publish(PadDesk* pad);

}  // namespace vx::commands::factory
