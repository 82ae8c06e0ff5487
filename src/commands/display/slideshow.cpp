/*
 * Sets up the pad's slideshow: start mode, slide time and the list of stores to show. The list
 * goes out in one or two 0xA4 messages. Its byte form depends on model and firmware as FormOf
 * decides: plain store numbers, store/time pairs supplied by the caller, or pairs built here from
 * slidetime. A list longer than 32 bytes has its tail sent first under sub-function 4, then the
 * head together with the header fields.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {
namespace {

constexpr std::string_view kName = "APISetSlideshow";
constexpr uint32_t kShowList = 2;       // sub-function: the list (and its first 32 bytes)
constexpr uint32_t kShowPairs = 3;      // sub-function: store/time pairs (Morva)
constexpr uint32_t kListTail = 4;       // sub-function: list bytes 32 and on
constexpr size_t kListBytesPerMsg = 32;

// How a pad takes its slide list.
enum class ListForm { kStores, kShortPairs, kLongPairs, kMorvaPairs, kNone };

// Trell below firmware 0.11 and Morva other than major 2 take plain stores. Trell below 1.10 and
// Faxon below 1.8 take short pairs, and newer Trell and Faxon take long pairs. Pads for which
// IsMorvaFw2 holds with a minor above 0 take Morva pairs; any other pad has no slideshow.
ListForm FormOf(const PadDesk* pad) {
  if (IsVaren(pad) || IsQuil(pad) || IsBryla(pad) || (IsMorva(pad) && pad->info.fwmajor != 2) ||
      (IsTrell(pad) && !FwAtLeast(pad, 0, 11))) {
    return ListForm::kStores;
  }
  if ((IsTrell(pad) && !FwAtLeast(pad, 1, 10)) || (IsFaxon(pad) && !FwAtLeast(pad, 1, 8))) return ListForm::kShortPairs;
  if (IsTrell(pad) || IsFaxon(pad)) return ListForm::kLongPairs;
  if (IsMorvaFw2(pad) && pad->info.fwminor > 0) return ListForm::kMorvaPairs;
  return ListForm::kNone;
}

// Pads whose pairs carry a time the library computes from slidetime.
bool BuildsTimedPairs(const PadDesk* pad) { return (IsTrell(pad) && FwAtLeast(pad, 0, 11)) || IsFaxon(pad); }

int Reject(std::string_view text, long long value) {
  CommandLog(text, value);
  return kStatusInvalidArgument;
}

// Sends one 0xA4 message with up to 32 list bytes at byte 17. A failure is
// logged here.
int SendSlideMsg(PadDesk* pad, uint32_t sub, uint32_t startmode, uint32_t slidetime, uint32_t listLen,
                 const uint8_t* bytes, size_t n) {
  DAZIZEMSG m = NewMsg(0xA4, 49);
  PutU32(m, 1, sub);
  // The tail message carries no start mode, time or length, only the sub-function and list bytes.
  if (sub != kListTail) {
    PutU32(m, 5, startmode);
    PutU32(m, 9, slidetime);
    PutU32(m, 13, listLen);
  }
  // At most 32 bytes are copied, into bytes 17..48.
  if (n > 0) std::memcpy(m.msg + 17, bytes, std::min(n, kListBytesPerMsg));
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APISetSlideshow() returns -20 because msg is not 0x90", MsgType(reply));
    return kStatusProtocol;
  }
  return kStatusOk;
}

}  // namespace

int APISetSlideshow(int padIndex, uint32_t startmode, uint32_t slidetime, uint32_t slidenum, const uint8_t* list) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  if (startmode > 3) return Reject("TolvarinAPIPad:    APISetSlideshow() returns -3 because startmode =", startmode);
  // Start mode 0 takes no slides.
  if (startmode == 0 && slidenum != 0) {
    return Reject("TolvarinAPIPad:    APISetSlideshow() returns -3 because startmode = 0 and slidenum =", slidenum);
  }
  if (IsVaren(pad) || IsQuil(pad)) {
    // Their list is ignored and may be null.
    slidenum = 0;  // these pads show their stores in order
  } else if (slidenum != 0 && list == nullptr) {
    return PadLogReturns(kName, kStatusNullPointer);
  }

  const bool perSlideTime = slidetime == kSlideTimePerSlide;
  std::vector<uint8_t> pairs;
  if (BuildsTimedPairs(pad) && !perSlideTime) {
    // 255000 ms is 255 seconds, the largest count a byte holds in seconds, and 25500 ms is 255
    // tenths. E.g. 30000 ms gives count 30 with flag 0x40, while 2000 ms gives count 20.
    if (slidetime > 255000) return Reject("TolvarinAPIPad:    APISetSlideshow() returns -3 because slidetime =", slidetime);
    // Times above 25.5 s are counted in seconds (flag 0x40), shorter ones in 100 ms.
    const bool seconds = slidetime > 25500;
    const uint8_t flag = seconds ? 0x40 : 0x00;
    const auto count = static_cast<uint8_t>(seconds ? slidetime / 1000 : slidetime / 100);
    for (uint32_t i = 0; i < slidenum && pairs.size() < 64; ++i) {
      // Skipped stores leave the list shorter than 2*slidenum, and at most 32 pairs, 64 bytes, are
      // kept.
      if (list[i] >= 31) continue;  // not a store the pad can show
      pairs.push_back(static_cast<uint8_t>(list[i] | flag));
      pairs.push_back(count);
    }
  }

  const ListForm form = FormOf(pad);
  // Models with no list form report the slideshow as not present.
  if (form == ListForm::kNone) return PadLogReturns(kName, kStatusNotPresent);
  uint32_t maxSlides = 32;
  // Short pairs, and Morva pairs with per-slide times, allow only 16 slides, so their 2-byte
  // entries still fit in 32 bytes.
  if (form == ListForm::kShortPairs || (form == ListForm::kMorvaPairs && perSlideTime)) maxSlides = 16;
  if (slidenum > maxSlides) return Reject("TolvarinAPIPad:    APISetSlideshow() returns -3 because slidenum =", slidenum);

  const uint8_t* bytes = list;
  size_t listLen = slidenum;
  uint32_t sub = kShowList;
  switch (form) {
    case ListForm::kStores:
      // A plain store list has no room for a time per slide.
      if (perSlideTime) return Reject("TolvarinAPIPad:    APISetSlideshow() returns -3 because slidetime =", slidetime);
      break;
    case ListForm::kShortPairs:
    case ListForm::kLongPairs:
      if (perSlideTime) {
        // The caller's list already holds store/time pairs, two bytes per slide.
        listLen = 2 * static_cast<size_t>(slidenum);
      } else {
        bytes = pairs.data();
        // pairs is empty here only when slidenum is 0 or every listed store was 31 or above.
        listLen = pairs.size();
      }
      break;
    case ListForm::kMorvaPairs:
      if (perSlideTime) {
        listLen = 2 * static_cast<size_t>(slidenum);
        // Per-slide times on Morva go under sub-function 3; with one shared time Morva gets a
        // plain store list.
        sub = kShowPairs;
      }
      break;
    case ListForm::kNone: break;
  }

  if (listLen > kListBytesPerMsg) {
    // Only the long pair form gets here: its tail goes first, in a message of its own.
    const int tail = SendSlideMsg(pad, kListTail, 0, 0, 0, bytes + kListBytesPerMsg, listLen - kListBytesPerMsg);
    if (tail != kStatusOk) return tail;
  }
  // slidetime is sent as given, kSlideTimePerSlide included.
  const int sent = SendSlideMsg(pad, sub, startmode, slidetime, static_cast<uint32_t>(listLen), bytes, listLen);
  if (sent != kStatusOk) return sent;
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
