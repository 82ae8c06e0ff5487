#include "core/check_pad.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/pad_list.h"
#include "link/api_log.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"

namespace vx::core {

namespace {

using link::FwAtLeast;
using link::IsBryla;
using link::IsFaxon;
using link::IsMorva;
using link::IsQuil;
using link::IsTrell;
using link::IsVaren;

constexpr uint16_t kBrylaUsbProductId = 0x001F;

// One identity block as PadCommReadParameter delivers it: byte 0 is the
// value length the pad reported, bytes 1.. the value.
struct Block {
  uint8_t bytes[kParamReplyBytes] = {};
  int length() const { return bytes[0]; }
  // Little-endian 32-bit value of bytes first .. first + 3.
  uint32_t U32(int first) const {
    return static_cast<uint32_t>(bytes[first]) | static_cast<uint32_t>(bytes[first + 1]) << 8 |
           static_cast<uint32_t>(bytes[first + 2]) << 16 | static_cast<uint32_t>(bytes[first + 3]) << 24;
  }
};

bool ReadBlock(PadDesk* pad, uint8_t id, Block* block) {
  *block = Block{};
  return PadCommReadParameter(pad, id, block->bytes, sizeof block->bytes) == 0;
}

// A Bryla on USB shows up through its WinUSB and its HID interface; the
// second sighting carries a serial text that is already listed.
bool SerialAlreadyListed(const PadDesk* pad) {
  for (PadDesk* other = PadListHead(); other; other = other->next) {
    if (other == pad) continue;
    if (std::equal(std::begin(other->info.serial), std::end(other->info.serial), pad->transport.usbserial)) return true;
  }
  return false;
}

void ClearIdentityTexts(PadDesk* pad) {
  std::fill(std::begin(pad->info.serial), std::end(pad->info.serial), u'\0');
  std::fill(std::begin(pad->info.ipaddress), std::end(pad->info.ipaddress), u'\0');
}

// "address:port" of an IP pad, cut to the field.
void SetIpAddressText(PadDesk* pad) {
  std::u16string text(pad->transport.portname,
                      std::find(std::begin(pad->transport.portname), std::end(pad->transport.portname), u'\0'));
  text += u':';
  for (char c : std::to_string(pad->transport.ipport)) text += static_cast<char16_t>(c);
  const size_t n = std::min(text.size(), std::size(pad->info.ipaddress) - 1);
  std::copy_n(text.begin(), n, pad->info.ipaddress);
}

// Parameter 20 holds the serial text as 16 UTF-16LE characters.
void TakeSerialText(PadDesk* pad, const Block& serial) {
  if (serial.length() < 32) return;
  for (int i = 0; i < 16; ++i) {
    pad->info.serial[i] = static_cast<char16_t>(serial.bytes[1 + 2 * i] | serial.bytes[2 + 2 * i] << 8);
  }
}

void FillFromInfoBlock(PadInfo& i, const Block& b) {
  i.modelnumber = b.U32(1);
  i.modelextra = b.U32(5);
  i.fwminor = b.bytes[9];
  i.fwmajor = b.bytes[10];
  i.padid = b.U32(13);
  i.displaywidth = i.displaywidth2 = b.U32(17);
  i.displayheight = i.displayheight2 = b.U32(21);
  i.info25 = b.U32(25);
  i.sensorresx = b.U32(29);
  i.sensorresy = b.U32(33);
  i.pressurelevels = i.pressurelevels2 = b.U32(37);
  i.sensorformat = b.U32(41);
  i.info45 = b.U32(45);
  i.info49[0] = b.U32(49);
  i.info49[1] = b.U32(53);
}

void FillFromMfgBlock(PadInfo& i, const Block& b) {
  i.mfg1[0] = b.U32(1);
  i.mfg1[1] = b.U32(5);
  i.mfg1[2] = b.U32(9);
  i.mappedwidth = b.U32(13);
  i.mappedheight = b.U32(17);
  i.mapoffsetx = b.U32(21);
  i.mapoffsety = b.U32(25);
  i.mfg29 = b.U32(29);
  i.mfg33 = b.U32(33);
  i.capabilities = b.U32(37);
  i.mfg45 = 0;
  i.mfg2value = i.mfg2major = i.mfg2minor = 0;
}

// Pads whose firmware has the second manufacturing block.
bool HasMfgBlock2(const PadInfo& i) {
  return (link::IsFaxon(i) && link::FwAtLeast(i, 1, 4)) || (link::IsTrell(i) && link::FwAtLeast(i, 1, 8)) ||
         (link::IsMorva(i) && i.fwmajor == 2) || (link::IsVaren(i) && link::FwAtLeast(i, 2, 4)) || link::IsQuil(i);
}

void FillFromMfgBlock2(PadInfo& i, const Block& b) {
  i.mfg2value = b.U32(1);
  i.mfg2minor = b.bytes[5];
  i.mfg2major = b.bytes[6];
}

// The answer for a device that is not (or not quite) a pad: -20 for USB
// devices, remembered for the pad list, -1024 (no pad there) otherwise.
int NotAPad(PadDesk* pad) {
  if (!link::IsUsbPad(pad)) return kLinkNotPresent;
  if (LastEnumError() == 0) SetLastEnumError(-20);
  return -20;
}

// Reads parameters 20 (serial pads only), 31 and 3.
bool ReadIdentity(PadDesk* pad, Block* info, Block* mfg) {
  if (!link::IsUsbPad(pad)) {
    Block serial;
    if (ReadBlock(pad, kParamSerial, &serial)) {
      TakeSerialText(pad, serial);
    } else if (link::IsIpPad(pad)) {
      return false;
    }
    // A serial pad that does not know its serial text is still a pad.
  }
  return ReadBlock(pad, kParamInfoBlock, info) && ReadBlock(pad, kParamMfgBlock, mfg);
}

// Takes the family's values from the manufacturing block; 0 or an error.
int CheckFamily(PadDesk* pad, const Block& mfg) {
  PadInfo& i = pad->info;
  const int n = mfg.length();
  if (IsVaren(pad) || IsQuil(pad)) {
    if (n >= 56) i.pressurelevels2 = mfg.U32(53);
    return 0;
  }
  if (IsMorva(pad) || IsTrell(pad) || IsFaxon(pad)) {
    if (n >= 44) i.displayheight2 = mfg.U32(41);
    if (n >= 48) i.mfg45 = mfg.U32(45);
    if (n >= 56) i.pressurelevels2 = mfg.U32(53);
    if (IsFaxon(pad) && i.fwmajor == 0 && (i.fwminor == 8 || i.fwminor == 9)) i.mfg45 = 1;
    return 0;
  }
  if (IsBryla(pad)) {
    if (n < 52) {
      const int status = NotAPad(pad);
      link::ApiLog(status == -20 ? "TolvarinAPIMain: CheckPad() returns - 20 because mfgblock[0] ="
                                 : "TolvarinAPIMain: CheckPad() returns - 1024 because mfgblock[0] =",
                   n);
      return status;
    }
    i.displaywidth2 = mfg.U32(49);
    i.displayheight2 = mfg.U32(41);
    i.mfg45 = mfg.U32(45);
    return 0;
  }
  link::ApiLog("TolvarinAPIMain: CheckPad() returns -1024 because modelnumber =", static_cast<int>(i.modelnumber));
  return kLinkNotPresent;
}

}  // namespace

int CheckPad(PadDesk* pad) {
  int ret = OpenPadComm(pad, 0);
  if (ret != 0) {
    link::ApiLog("TolvarinAPIMain: CheckPad() returns because OpenPadComm() returned", ret);
    return ret;
  }
  if (link::IsUsbPad(pad) && pad->transport.usbproductid == kBrylaUsbProductId && SerialAlreadyListed(pad)) {
    ClosePadComm(pad);
    link::ApiLogText("TolvarinAPIMain: CheckPad() returns -1025 because the pad is listed already");
    return kLinkBusy;
  }

  ClearIdentityTexts(pad);
  Block info, mfg;
  bool read = false;
  if (link::IsUsbPad(pad)) {
    std::copy_n(pad->transport.usbserial, std::size(pad->info.serial), pad->info.serial);
    read = ReadIdentity(pad, &info, &mfg);
  } else if (link::IsIpPad(pad)) {
    SetIpAddressText(pad);
    // Newer IP firmware first; 1.5 makes the link send TCP lengths in network
    // byte order, which older firmware expects.
    pad->info.modelnumber = 33;
    pad->info.fwmajor = 1;
    pad->info.index = static_cast<uint32_t>(-1);
    for (uint32_t minor : {6u, 5u}) {
      pad->info.fwminor = minor;
      if ((read = ReadIdentity(pad, &info, &mfg))) break;
    }
  } else {
    read = ReadIdentity(pad, &info, &mfg);
  }

  if (read && info.length() >= 56 && mfg.length() >= 40) {
    // The link's preprocessing thread reads the record (a pad may send pen
    // or keypad data while it is checked), so the record is filled only
    // once the link is closed; until then a copy tells what to read.
    PadInfo filled{};
    FillFromInfoBlock(filled, info);
    FillFromMfgBlock(filled, mfg);
    const bool hasMfg2 = HasMfgBlock2(filled);
    Block mfg2;
    if (hasMfg2 && (!ReadBlock(pad, kParamMfgBlock2, &mfg2) || mfg2.length() < 8)) {
      ClosePadComm(pad);
      const int status = NotAPad(pad);
      link::ApiLog("TolvarinAPIMain: CheckPad() returns because mfgblock2 could not be read:", status);
      return status;
    }
    ClosePadComm(pad);
    FillFromInfoBlock(pad->info, info);
    FillFromMfgBlock(pad->info, mfg);
    if (hasMfg2) FillFromMfgBlock2(pad->info, mfg2);
    return CheckFamily(pad, mfg);
  }

  ClosePadComm(pad);
  ret = NotAPad(pad);
  link::ApiLog("TolvarinAPIMain: CheckPad() returns", ret);
  link::ApiLog("TolvarinAPIMain: CheckPad(), infoblock[0] =", info.length());
  link::ApiLog("TolvarinAPIMain: CheckPad(), mfgblock[0] =", mfg.length());
  return ret;
}

}  // namespace vx::core
