// The live browser view of a virtual pad (vxpadsim --web): an HTTP server
// (civetweb) that serves the page in sim/web/ and, over a WebSocket, pushes
// the pad's screen, LED and cable state whenever they change and takes pen
// input and the cable buttons back.
//
// To the page (JSON texts, binary frames):
//   {"type":"pad", model, name, width, height, sensorX, sensorY,
//    pressureLevels, colour}           once, on connecting
//   {"type":"state", led, plugged, capturing, sampleRate}   when it changes
//   {"type":"error", text}            a message of the page was not used
//   binary: x, y, w, h (16-bit little-endian) and a PNG of that rectangle
//   of the screen (the whole screen first, then what changed).
// From the page:
//   {"pen":[[t, x, y, p], ...]}  t ms on the page's clock, x, y sensor
//                                units, p pressure level (0 = pen up)
//   {"cable":"unplug"} / {"cable":"replug"}
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live_pen.h"
#include "pad.h"

struct mg_context;
struct mg_connection;

namespace vxsim {

// What the Unplug and Replug buttons act on: the transport's cable.
struct Cable {
  std::function<bool()> plugged;
  // Plugs (true) or pulls (false) the cable; false with `error` on failure.
  std::function<bool(bool plug, std::string* error)> set;
};

class WebView {
 public:
  explicit WebView(Pad& pad, Cable cable = {});
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Listens on `bindAddress` (an IPv4 address) : `port` (0: any free port).
  bool Start(const std::string& bindAddress, uint16_t port, std::string* error = nullptr);
  void Stop();  // idempotent
  uint16_t port() const { return port_; }
  std::string url() const;

  // The cable changed outside the page (a signal): the pages are told.
  void CableChanged();
  size_t clients();
  LivePen& pen() { return pen_; }

  // civetweb callbacks (public for the C trampolines).
  int OnConnect(const mg_connection* conn);
  void OnReady(mg_connection* conn);
  int OnData(mg_connection* conn, int flags, const char* data, size_t size);
  void OnClose(const mg_connection* conn);
  int OnRequest(mg_connection* conn);

 private:
  struct Client {
    mg_connection* conn = nullptr;
    bool fresh = true;  // has not had the pad and the whole screen yet
    double lastPenMs = 0;
  };
  struct ContextCloser {
    void operator()(mg_context* ctx) const;
  };

  void Changed();
  void PushLoop();
  void Push();
  void HandleText(mg_connection* conn, const std::string& text);
  static void SendText(mg_connection* conn, const std::string& text);

  Pad& pad_;
  Cable cable_;
  LivePen pen_;
  std::string bind_;
  uint16_t port_ = 0;
  std::unique_ptr<mg_context, ContextCloser> ctx_;

  // The pusher's wake-up; never held for long, so the pad's threads that
  // report changes are not kept waiting by a slow page.
  std::mutex wakeMu_;
  std::condition_variable cv_;
  bool dirty_ = false;
  bool quit_ = false;

  std::mutex mu_;  // everything below; held while writing to the pages
  std::vector<Client> clients_;
  const mg_connection* penOwner_ = nullptr;  // the page whose stroke the pad reports
  std::vector<uint8_t> lastRgb_;             // the screen as the pages have it
  std::string lastState_;
  std::thread pusher_;
};

}  // namespace vxsim
