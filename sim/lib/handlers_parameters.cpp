// Identity blocks and the pad parameter store: read (0x00) and write (0x10),
// both answered by 0x20 with the parameter id, the value length (0 = refused)
// and the value.
#include <algorithm>

#include "pad.h"

namespace vxsim {

// Code reported by parameter 41 for the current sample rate; unlisted rates give 0, e.g. 200 gives
// 0.
uint32_t RateCode(uint32_t rate) {
  switch (rate) {
    case 125: return 1;
    case 250: return 2;
    case 280: return 3;
    case 500: return 4;
    default: return 0;
  }
}

namespace {

constexpr uint8_t kParamRead = 0x00;
constexpr uint8_t kParamWrite = 0x10;
constexpr uint8_t kParamAnswer = 0x20;

// Ids 50 to 53 are window 0; ids 64 to 99 are windows 1 to 9, four ids each.
bool IsWindowParam(uint8_t id) { return (id >= 50 && id <= 53) || (id >= 64 && id <= 99); }

Bytes InfoBlock(const PadState& st) {
  const ModelInfo& m = st.info;
  // Every field is a 32-bit word at a 4-byte offset, except the firmware minor and major, which
  // are single bytes at 8 and 9 (10 and 11 stay zero).
  Bytes b(56, 0);  // value bytes; byte n of the block is b[n - 1]
  PutU32(b, 0, static_cast<uint32_t>(m.model));
  PutU32(b, 4, 0);  // modelextra
  b[8] = static_cast<uint8_t>(m.fwMinor);
  b[9] = static_cast<uint8_t>(m.fwMajor);
  PutU32(b, 12, st.padId);
  PutU32(b, 16, m.memWidth);
  PutU32(b, 20, m.memHeight);
  PutU32(b, 24, m.colourDepth);
  PutU32(b, 28, m.sensorResX);
  PutU32(b, 32, m.sensorResY);
  PutU32(b, 36, m.pressureLevels);
  PutU32(b, 40, m.sensorFormat);
  PutU32(b, 44, m.ledMask);
  PutU32(b, 48, m.physWidthUm);
  PutU32(b, 52, m.physHeightUm);
  return b;
}

// Value of read-only parameter 3.
Bytes MfgBlock(const PadState& st) {
  const ModelInfo& m = st.info;
  Bytes b(56, 0);
  PutU32(b, 0, static_cast<uint32_t>(m.model));  // first manufacturing word: programmed model
  PutU32(b, 4, 0x0C0B7A);                        // manufacturing date code
  PutU32(b, 8, 1);                               // hardware revision
  PutU32(b, 12, m.visWidth);                     // mapped width
  PutU32(b, 16, m.visHeight);                    // mapped height
  PutU32(b, 20, 0);                              // map offset x
  PutU32(b, 24, 0);                              // map offset y
  PutU32(b, 28, m.displayCount);
  PutU32(b, 32, m.fullStores);
  PutU32(b, 36, m.mfgCaps);
  PutU32(b, 40, m.visHeight);
  PutU32(b, 44, m.displayStores);
  PutU32(b, 48, m.visWidth);
  PutU32(b, 52, m.pressureLevels2);
  return b;
}

// Value of read-only parameter 4.
Bytes Mfg2Block(const PadState& st) {
  Bytes b(8, 0);
  PutU32(b, 0, st.info.mfg2Value);
  b[4] = static_cast<uint8_t>(st.info.mfg2Minor);
  b[5] = static_cast<uint8_t>(st.info.mfg2Major);
  return b;
}

// Each character becomes the low byte of one UTF-16LE unit. Characters past 16 are dropped. This
// is used only until parameter 20 is written.
Bytes SerialBlock(const PadState& st) {
  Bytes b(32, 0);  // 16 UTF-16LE characters, zero padded
  for (size_t i = 0; i < st.serial.size() && i < 16; ++i) b[2 * i] = static_cast<uint8_t>(st.serial[i]);
  return b;
}

// Message layout: 0x20, id, length, value. A null value sends length 0, which marks a refusal.
// Values are cut to 61 bytes, so a 56-byte block yields a 59-byte message.
void Answer(Pad& pad, uint8_t id, const Bytes* value) {
  Bytes msg{kParamAnswer, id, 0};
  if (value) {
    size_t n = std::min<size_t>(value->size(), 61);
    msg[2] = static_cast<uint8_t>(n);
    msg.insert(msg.end(), value->begin(), value->begin() + n);
  }
  pad.Reply(std::move(msg));
}

void HandleParamRead(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 2) return pad.Ack(result::kError);
  Bytes value;
  // The configured refusal list is checked before any value is computed.
  bool ok = !st.refusedParameters.count(msg[1]) && ParameterValue(st, msg[1], value);
  Answer(pad, msg[1], ok ? &value : nullptr);
}

// Applies a parameter write; false when the pad refuses the value.
bool WriteParam(PadState& st, uint8_t id, const Bytes& v) {
  const ModelInfo& m = st.info;
  // Four or more bytes are read as one word; shorter values are assembled byte by byte, e.g.
  // {0x34, 0x12} gives 0x1234 and an empty value gives 0.
  uint32_t n = GetU32(v, 0);
  if (v.size() < 4) {
    n = 0;
    for (size_t i = 0; i < v.size(); ++i) n |= static_cast<uint32_t>(v[i]) << (8 * i);
  }
  // Cases that return early do not touch st.params, because ParameterValue computes those ids from
  // state; the cases that break are also stored raw below.
  switch (id) {
    case 3: case 4: case 31:
      return false;  // identity blocks are read-only
    case 20:
      // Kept as written (UTF-16LE) so that the answer echoes it exactly.
      if (v.size() < 32) return false;
      st.params[20] = Bytes(v.begin(), v.begin() + 32);
      st.serial.clear();
      // Takes the low byte of each unit up to the first zero unit.
      for (size_t i = 0; i < 16 && (v[2 * i] || v[2 * i + 1]); ++i) st.serial.push_back(static_cast<char>(v[2 * i]));
      return true;
    case 19:
      st.padId = n;
      return true;
    case 32:
      // For example, with ledMask 3 a value of 4 is refused.
      if (n & ~m.ledMask) return false;
      st.led = n;
      return true;
    case 35: {
      // Byte 0 selects the draw memory and byte 1 the shown one, matching the read-back of
      // parameter 35.
      uint32_t draw = n & 0xFF, show = (n >> 8) & 0xFF;
      if (draw >= st.displays.size() || show >= st.displays.size()) return false;
      st.drawDisplay = draw;
      st.showDisplay = show;
      return true;
    }
    case 36:
      st.info.mfgCaps = n;
      return true;
    case 39:
      st.backlight = std::min<uint32_t>(n, 255);
      return true;
    case 49:
      if (std::find(m.sampleRates.begin(), m.sampleRates.end(), n) != m.sampleRates.end()) st.sampleRate = n;
      return true;  // unsupported rates (and 0xFFFFFFFF, the query) keep the current one
    case 61:
      if (v.size() < 16 || st.stores.empty()) return false;
      std::copy(v.begin(), v.begin() + 16, st.stores[0].hash.begin());
      return true;
    case 107:
      if (!(m.mfgCaps & mfgcap::kNfc)) return false;
      st.nfcMode = n & 3;
      return true;
    // Pen drawing mode as older firmware takes it.
    case 54: st.inkOffsetX = static_cast<int32_t>(n); break;
    case 55: st.inkOffsetY = static_cast<int32_t>(n); break;
    // Width is clamped to 1 to 3, e.g. 7 becomes 3, while st.params keeps the raw bytes as
    // written.
    case 60: st.inkWidth = std::clamp<uint32_t>(n, 1, 3); break;
    case 62: st.inkColour = static_cast<uint16_t>(n); break;
    default:
      break;
  }
  // Stored raw, so reading an id with no computed value returns these bytes exactly.
  st.params[id] = v;
  if (IsWindowParam(id) && m.family == Family::kBryla) {
    // Writing a window's bottom edge (its last parameter) activates it.
    int w = id <= 53 ? 0 : (id - 60) / 4;
    uint8_t last = static_cast<uint8_t>(w == 0 ? 53 : 60 + 4 * w + 3);
    if (id == last) st.windowActive[w] = true;
  }
  return true;
}

void HandleParamWrite(Pad& pad, PadState& st, const Bytes& msg) {
  // The length byte must fit the message; otherwise the write is refused, using id 0 if no id byte
  // was sent.
  if (msg.size() < 3 || msg.size() < 3u + msg[2]) return Answer(pad, msg.size() > 1 ? msg[1] : 0, nullptr);
  uint8_t id = msg[1];
  Bytes v(msg.begin() + 3, msg.begin() + 3 + msg[2]);
  if (st.refusedParameters.count(id) || !WriteParam(st, id, v)) return Answer(pad, id, nullptr);
  Bytes now;
  // The answer carries the value as read back, so clamping shows; a backlight of 300 answers 255.
  bool ok = ParameterValue(st, id, now);
  Answer(pad, id, ok ? &now : nullptr);
}

}  // namespace

// Computed ids are answered from state first; any other id is read from st.params, and an unknown
// id gives false, which the caller sends as a refusal.
bool ParameterValue(PadState& st, uint8_t id, Bytes& value) {
  switch (id) {
    case 3: value = MfgBlock(st); return true;
    case 4: value = Mfg2Block(st); return true;
    case 20:
      // A serial written through parameter 20 takes precedence over the generated block.
      if (auto it = st.params.find(20); it != st.params.end()) value = it->second;
      else value = SerialBlock(st);
      return true;
    case 31: value = InfoBlock(st); return true;
    case 19: value = U32Bytes(st.padId); return true;
    case 32: value = U32Bytes(st.led); return true;
    case 35: value = U32Bytes(st.drawDisplay | (st.showDisplay << 8)); return true;
    case 36: value = U32Bytes(st.info.mfgCaps); return true;
    case 39: value = U32Bytes(st.backlight); return true;
    case 41: value = U32Bytes(RateCode(st.sampleRate)); return true;
    case 49: value = U32Bytes(st.sampleRate); return true;
    case 61:
      if (st.stores.empty()) return false;
      value.assign(st.stores[0].hash.begin(), st.stores[0].hash.end());
      return true;
    case 107:
      if (!(st.info.mfgCaps & mfgcap::kNfc)) return false;
      value = U32Bytes(st.nfcMode);
      return true;
    default:
      break;
  }
  auto it = st.params.find(id);
  if (it == st.params.end()) return false;
  value = it->second;
  return true;
}

void InitIdentity(PadState& st, const PadConfig& config) {
  // Everything below is sized from this ModelInfo, so it must be set first.
  st.info = MakeModelInfo(config.model, config.fwMajor, config.fwMinor);
  if (config.displayCount > 0) st.info.displayCount = config.displayCount;
  const ModelInfo& m = st.info;
  // The default id depends on the model, e.g. model 5 gives 500001.
  st.padId = config.padId ? config.padId : 100000u * static_cast<uint32_t>(config.model) + 1;
  if (!config.serial.empty()) {
    st.serial = config.serial.substr(0, 16);
  } else {
    char buf[24];
    // For example, model 5 with id 500001 gives "SIM05-00500001".
    std::snprintf(buf, sizeof buf, "SIM%02d-%08u", config.model, st.padId % 100000000u);
    st.serial = buf;
  }
  st.displays.assign(m.displayCount, Surface(m.memWidth, m.memHeight, !m.colour()));
  st.stores.clear();
  for (uint32_t i = 0; i < m.totalStores(); ++i) {
    ImageStore s;
    // The first fullStores stores get the full memory height; the rest get the visible height.
    s.image = Surface(m.memWidth, i < m.fullStores ? m.memHeight : m.visHeight, !m.colour());
    s.hash = s.image.Md5();
    st.stores.push_back(std::move(s));
  }
  // Power-on content left by an earlier application or session.
  if (config.dirty) {
    for (uint32_t n = 0; n < st.displays.size(); ++n) st.displays[n].FillPattern(n);
  }
  for (uint32_t n : config.storedStores) {
    // These indices are checked before the extra store is appended, so configuration cannot fill
    // or protect the extra store.
    if (n >= st.stores.size()) continue;
    st.stores[n].image.FillPattern(kStoredPatternSeed + n);
    st.stores[n].hash = st.stores[n].image.Md5();
  }
  for (uint32_t n : config.protectedStores) {
    if (n < st.stores.size()) st.stores[n].protect = true;
  }
  // The extra store after the regular ones (full width, visible height).
  ImageStore extra;
  extra.image = Surface(m.memWidth, m.visHeight, !m.colour());
  extra.hash = extra.image.Md5();
  st.stores.push_back(std::move(extra));
  // Precondition: the model lists at least one rate. The configured rate applies only when the
  // model supports it.
  st.sampleRate = m.sampleRates.front();
  if (std::find(m.sampleRates.begin(), m.sampleRates.end(), config.sampleRate) != m.sampleRates.end())
    st.sampleRate = config.sampleRate;

  auto set = [&](uint8_t id, uint32_t v) { st.params[id] = U32Bytes(v); };
  set(0, static_cast<uint32_t>(m.model));
  set(1, 0x0C0B7A);
  set(2, 0x0C0B7A);
  set(38, 200);  // default backlight
  set(40, 0);
  set(44, 0);
  set(47, 0);
  set(54, 0); set(55, 0); set(60, 1); set(62, 0);  // pen drawing on old firmware
  set(63, 100);                                   // pressure threshold
  for (uint8_t id = 100; id <= 114; ++id) set(id, 0);
  // Parameter 106 is set again as 8 zero bytes, replacing the 4-byte value from the loop above.
  st.params[106] = Bytes(8, 0);
  // Signature window 0 covers the visible display; the others are empty.
  set(50, 0); set(51, 0); set(52, m.visWidth); set(53, m.visHeight);
  for (uint8_t id = 64; id <= 99; ++id) set(id, 0);
  st.windowActive.fill(false);
  // Only window 0 starts active; other windows become active on Bryla models when their last id is
  // written.
  st.windowActive[0] = true;
  st.scrollArea = Rect{0, 0, static_cast<int32_t>(m.memWidth), static_cast<int32_t>(m.memHeight)};
  st.refusedCommands = {config.refuseCommands.begin(), config.refuseCommands.end()};
  st.signingDataOutsideWindows = config.signingDataOutsideWindows;
  st.refusedParameters = {config.refuseParameters.begin(), config.refuseParameters.end()};
}

void RegisterParameterHandlers(HandlerTable& t) {
  t[kParamRead] = &HandleParamRead;
  t[kParamWrite] = &HandleParamWrite;
}

}  // namespace vxsim
