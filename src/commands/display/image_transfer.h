#pragma once
#include <cstdint>

#include "commands/image/pad_image.h"
#include "link/dazize_msg.h"

struct PadDesk;

// Sending an encoded image after its header (drawing and storing share it).
namespace vx::commands {

// Writes the encoding type and its parameter at `offset` of an image header:
// type 3 carries its two RGB565 colours, the others their parameter word.
void PutImageType(DAZIZEMSG& header, int offset, const PadImage& image);

struct ImageDataForm {
  uint8_t msgType = 0x60;         // type byte of the data messages
  bool padChunks = false;         // every message full length, a short last chunk zero-padded
  uint8_t layout2Byte1 = 0;       // byte 1 of layout-2 messages
  uint32_t baseWaitMs = 10000;    // completion wait before the first message
};

// Queues the data in messages of the image's chunk layout and flushes them.
// Returns 0 and the completion wait (30 ms more per message) in *waitMs, or
// -20 when queueing or flushing fails. Nothing is sent for an empty image.
int SendImageData(PadDesk* pad, const PadImage& image, const ImageDataForm& form, uint32_t* waitMs);

}  // namespace vx::commands
