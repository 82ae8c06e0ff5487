/*
 * Writes the encoding field of an image header and streams encoded image data to the pad in
 * fixed-size chunks. Callers send the header themselves first, then wait for completion as long as
 * SendImageData reports.
 */
#include "commands/display/image_transfer.h"

#include <algorithm>
#include <cstring>

#include "commands/command_status.h"
#include "commands/msg_bytes.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"

namespace vx::commands {

void PutImageType(DAZIZEMSG& header, int offset, const PadImage& image) {
  PutU32(header, offset, static_cast<uint32_t>(image.type));
  // The RLE type gets two 16-bit colours at +4 and +6; any other type gets one parameter word at
  // +4.
  if (image.type == kPadImageRle1) {
    PutU16(header, offset + 4, image.colour0);
    PutU16(header, offset + 6, image.colour1);
  } else {
    PutU32(header, offset + 4, static_cast<uint32_t>(image.parameter));
  }
}

int SendImageData(PadDesk* pad, const PadImage& image, const ImageDataForm& form, uint32_t* waitMs) {
  // Layout 1: data in bytes 1..62. Layout 2: byte 1 reserved, data in 2..61.
  const bool layout2 = image.chunkLayout == 2;
  const int first = layout2 ? 2 : 1;
  const size_t perMsg = layout2 ? 60 : 62;
  // On contype -2 the transmit payload is set to a full message of this layout, 63 or 62 bytes.
  if (pad->info.contype == -2) pad->link.xmitpayload = layout2 ? 62 : 63;

  uint32_t wait = form.baseWaitMs;
  const uint8_t* data = image.data.data();
  const size_t total = image.data.size();
  // E.g. 150 bytes in layout 1 make messages of 62, 62 and 26 data bytes, so the wait grows by 90
  // ms.
  for (size_t done = 0; done < total; done += perMsg) {
    const size_t n = std::min(perMsg, total - done);
    DAZIZEMSG m{};
    m.msg[DAZIZEMSG_TYP] = form.msgType;
    if (layout2) m.msg[1] = form.layout2Byte1;
    std::memcpy(m.msg + first, data + done, n);
    // With padding every message is 63 or 62 bytes long; without it the last one is first plus its
    // own bytes, e.g. 27.
    m.len = static_cast<int32_t>(form.padChunks ? first + perMsg : first + n);
    if (PadCommPutBufferedMsg(pad, &m) != 0) {
      // What is still buffered belongs to this failed image; it must not go
      // out in front of the next transfer's data.
      PadCommDiscardMsgBuffer(pad);
      return vx::link::IsLinkLost(pad) ? kStatusPadGone : kStatusProtocol;
    }
    wait += 30;
  }
  // The flush runs even for an empty image, and *waitMs is written only on success.
  if (PadCommFlushMsgBuffer(pad) != 0) return vx::link::IsLinkLost(pad) ? kStatusPadGone : kStatusProtocol;
  *waitMs = wait;
  return kStatusOk;
}

}  // namespace vx::commands
