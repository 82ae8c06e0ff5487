/*
 * Draws a bitmap into a pad's display memory at x, y. APIDrawImage validates the bitmap and its
 * placement, then encodes it per model as aligned 1-bit data or Morva compression. It sends a 0x84
 * header, streams the encoded data through SendImageData, and waits for the pad's 0x94 completion
 * for as long as SendImageData computed. When completion does not arrive, DrawNotCompleted decides
 * how to leave the pad. Some models need a closing 0x85 even after a successful draw.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/display/image_transfer.h"
#include "commands/image/check_bitmap_valid.h"
#include "commands/image/compress_morva.h"
#include "commands/image/convert_1bpp_aligned.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "core/config_record.h"
#include "link/notify.h"
#include "link/pad_comm.h"

namespace vx::commands {
namespace {

constexpr std::string_view kName = "APIDrawImage";

int EncodeForDrawing(const PadDesk* pad, const BITMAP& bmp, int32_t x, PadImage& image) {
  // Varen and Quil get the bitmap converted to aligned 1-bit data with x passed along; every other
  // model gets it compressed.
  if (IsVaren(pad) || IsQuil(pad)) return Convert1bppaligned(image, bmp, x);
  int status = CompressMorva(image, bmp, kCompressNormal);
  // Early Morva firmware cannot take long runs in a drawn image.
  if (status == kStatusOk && pad->info.modelnumber == 11 && !FwAtLeast(pad, 1, 26) && image.length() >= 63 &&
      vx::core::CurrentConfig().redcompflag == 1) {
    // The retry starts from an empty PadImage rather than from the first encoding.
    image = PadImage{};
    status = CompressMorva(image, bmp, kCompressShortRuns);
  }
  return status;
}

// The pad did not confirm the drawn image. Early Morva firmware is stuck in
// the transfer then: it is reset and its link reported lost without telling
// the opener (the controller lets go of the pad itself when it sees -22), so
// that the pad is found and opened anew.
int DrawNotCompleted(PadDesk* pad, const DAZIZEMSG& reply) {
  // A lost link is reported as the pad being gone, and no recovery message is attempted.
  if (vx::link::IsLinkLost(pad)) return PadLogReturns(kName, kStatusPadGone);
  if (IsMorva(pad) && !FwAtLeast(pad, 1, 20)) {
    const DAZIZEMSG reset = NewMsg(0x80, 1);
    PadCommPutMsg(pad, &reset);
    pad->open.suppressdisconnect.store(1);
    vx::link::ReportDisconnect(pad);
    return PadLogReturns(kName, kStatusPadGone);
  }
  // Later Morva firmware, Bryla and Trell are told to end the transfer before the protocol error
  // is returned.
  if (IsMorva(pad) || IsBryla(pad) || IsTrell(pad)) {
    const DAZIZEMSG end = NewMsg(0x85, 1);
    DAZIZEMSG ignored{};
    PadCommPutBefehl(pad, &end, &ignored, CommandWait(pad));  // ends the transfer; its answer does not matter
  }
  CommandLogHex("TolvarinAPIPad:    APIDrawImage() returns -20 because msg is not 0x94 but", MsgType(reply));
  return kStatusProtocol;
}

}  // namespace

int APIDrawImage(int padIndex, int32_t x, int32_t y, const BITMAP* bmp) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  // The bitmap is checked against pad->info.info25 before its size or placement is looked at.
  if ((status = CheckBitmapValid(static_cast<int>(pad->info.info25), bmp)) != kStatusOk) {
    return PadLogReturns(kName, status);
  }
  // A bitmap with no pixels succeeds without any message to the pad.
  if (bmp->bmWidth < 1 || bmp->bmHeight < 1) return PadLogReturns(kName, kStatusOk);
  const RECT memory{0, 0, static_cast<int32_t>(pad->info.displaywidth), static_cast<int32_t>(pad->info.displayheight)};
  // The whole bitmap must lie inside display memory; nothing is clipped.
  if (!AreaInside(x, y, bmp->bmWidth, bmp->bmHeight, memory)) return PadLogReturns(kName, kStatusInvalidArgument);

  PadImage image;
  if ((status = EncodeForDrawing(pad, *bmp, x, image)) != kStatusOk) return PadLogReturns(kName, status);

  DAZIZEMSG header = NewMsg(0x84, 25);
  PutU32(header, 1, static_cast<uint32_t>(x));
  PutU32(header, 5, static_cast<uint32_t>(y));
  PutU32(header, 9, static_cast<uint32_t>(bmp->bmWidth));
  PutU32(header, 13, static_cast<uint32_t>(bmp->bmHeight));
  // The encoding type and its parameter or colours go in at byte 17.
  PutImageType(header, 17, image);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &header, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (IsContentSigningRefusal(reply)) return PadLogReturns(kName, kStatusContentSigning);
  if (MsgType(reply) != 0x90) return PadLogReturns(kName, kStatusProtocol);

  uint32_t wait = 0;
  // Data goes in 0x60 messages padded to full length; the completion wait starts at 10000 ms and
  // grows 30 ms per message.
  const ImageDataForm form{.msgType = 0x60, .padChunks = true, .layout2Byte1 = 0, .baseWaitMs = 10000};
  if ((status = SendImageData(pad, image, form, &wait)) != kStatusOk) return PadLogReturns(kName, status);
  image = PadImage{};  // the encoded data is not needed any more

  reply = DAZIZEMSG{};
  // No message is passed here, only the reply and that wait; e.g. 5 data messages make it 10150
  // ms.
  if (PadCommPutBefehl(pad, nullptr, &reply, wait) != 0 || MsgType(reply) != 0x94) {
    return DrawNotCompleted(pad, reply);
  }
  // These models only finish the draw once this extra 0x85 is acknowledged with 0x90.
  if (IsVaren(pad) || IsTrell(pad) || IsQuil(pad) || IsMorvaFw2(pad)) {
    const DAZIZEMSG end = NewMsg(0x85, 1);
    reply = DAZIZEMSG{};
    if (PadCommPutBefehl(pad, &end, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
    if (MsgType(reply) != 0x90) {
      CommandLogHex("TolvarinAPIPad:    APIDrawImage() returns -20 because msg is not 0x90 but", MsgType(reply));
      return kStatusProtocol;
    }
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
