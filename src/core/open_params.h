#pragma once
#include <cstdint>

#include "link/pad_desk.h"
#include "platform/event.h"

// The open parameters APIOpenPad takes. Every record starts with its version;
// older versions are accepted and kept in the layout of version 4. Events are
// set by the library; a window is the caller's token to which messages are
// posted through the window messaging below (wParam = pad index). Null events
// and a null window are not used.
namespace vx::core {

// Message number of a notification an older record cannot name.
inline constexpr uint32_t kNoMessage = 0x8000;

struct OpenPadParamsV1 {
  uint32_t version;  // 1
  platform::Event* disconnectevent;
  platform::Event* hotspotevent;
  platform::Event* newpointsevent;
  void* window;
  uint32_t msgdisconnect;
  uint32_t msghotspotpressed;
  uint32_t msghotspotleft;
  uint32_t msghotspotreentered;
  uint32_t msghotspotreleased;
  uint32_t msgnewpoints;
};

struct OpenPadParamsV2 {
  uint32_t version;  // 2
  platform::Event* disconnectevent;
  platform::Event* hotspotevent;
  platform::Event* newpointsevent;
  void* window;
  uint32_t msgdisconnect;
  uint32_t msghotspotpressed;
  uint32_t msghotspotleft;
  uint32_t msghotspotreentered;
  uint32_t msghotspotreleased;
  uint32_t msgnewpoints;
  uint32_t aesmode;
};

struct OpenPadParamsV3 {
  uint32_t version;  // 3
  platform::Event* disconnectevent;
  platform::Event* hotspotevent;
  platform::Event* scrollevent;
  platform::Event* newpointsevent;
  void* window;
  uint32_t msgdisconnect;
  uint32_t msghotspotpressed;
  uint32_t msghotspotleft;
  uint32_t msghotspotreentered;
  uint32_t msghotspotreleased;
  uint32_t msgscrollpos;
  uint32_t msgnewpoints;
  uint32_t aesmode;
};

struct OpenPadParamsV4 {
  uint32_t version;  // 4
  platform::Event* disconnectevent;
  platform::Event* hotspotevent;
  platform::Event* scrollevent;
  platform::Event* keypadevent;
  platform::Event* newpointsevent;
  void* window;
  uint32_t msgdisconnect;
  uint32_t msghotspotpressed;
  uint32_t msghotspotleft;
  uint32_t msghotspotreentered;
  uint32_t msghotspotreleased;
  uint32_t msgkeypad;
  uint32_t msgscrollpos;
  uint32_t msgnewpoints;
  uint32_t aesmode;  // 1, 2 or 3
};

// Reads a record of version 1 to 4 into the version-4 form (version set to
// 4). -1 for null, -2 for another version.
int ReadOpenParams(const void* params, OpenPadParamsV4* out);

// Puts the parameters into the descriptor's open block (events, window,
// message numbers, aesmode) together with the window messaging in force.
void StoreOpenParams(PadDesk* pad, const OpenPadParamsV4& params);

// Linux has no window message queues: the caller that passes windows
// provides how a message is posted to one and how posted messages of one
// number are taken off its queue again (APIClosePad does that).
using RemovePostedFn = void (*)(void* window, uint32_t message);
void SetWindowMessaging(link::PostMessageFn post, RemovePostedFn remove);
link::PostMessageFn WindowPoster();
RemovePostedFn WindowRemover();

}  // namespace vx::core
