#pragma once
#include <cstdint>

#include "link/dazize_msg.h"

namespace vx::commands {

// Little-endian fields inside a pad message. Offsets are byte indexes of msg.
inline void PutU16(DAZIZEMSG& m, int offset, uint32_t value) {
  m.msg[offset] = static_cast<uint8_t>(value);
  m.msg[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline void PutU32(DAZIZEMSG& m, int offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) m.msg[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t GetU32(const DAZIZEMSG& m, int offset) {
  return static_cast<uint32_t>(m.msg[offset]) | static_cast<uint32_t>(m.msg[offset + 1]) << 8 |
         static_cast<uint32_t>(m.msg[offset + 2]) << 16 | static_cast<uint32_t>(m.msg[offset + 3]) << 24;
}

// A message of `len` bytes starting with `type`, the rest zero.
inline DAZIZEMSG NewMsg(uint8_t type, int len) {
  DAZIZEMSG m{};
  m.len = len;
  m.msg[DAZIZEMSG_TYP] = type;
  return m;
}

inline uint8_t MsgType(const DAZIZEMSG& m) { return m.msg[DAZIZEMSG_TYP]; }

// The pad's answer to an image command while it is in content-signing mode.
inline bool IsContentSigningRefusal(const DAZIZEMSG& m) {
  return m.len >= 5 && MsgType(m) == 0x98 && GetU32(m, 1) == 0x106;
}

}  // namespace vx::commands
