/*
 * Serves the live browser view through civetweb: HTTP requests get the compiled-in page files, and
 * a WebSocket at /ws carries screen frames out and pen and cable messages in. The pad's screen
 * listener, cable changes and new pages only set `dirty_` under `wakeMu_` and wake the pusher
 * thread. The pusher renders the screen, diffs it against the last pushed RGB copy, and sends each
 * page a state text and a PNG of the changed rectangle. A page's pen events are clamped, converted
 * to display pixels and fed to `pen_`, and one page at a time holds the pen. Stop runs in the
 * reverse order: it detaches the listener, joins the pusher, then stops civetweb.
 */
#include "web_view.h"

#include <arpa/inet.h>
#include <civetweb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "png_writer.h"
#include "web_assets.h"

namespace vxsim {

namespace {

using Json = nlohmann::json;

// Frames go out at most this often; changes in between travel together.
constexpr auto kFrameInterval = std::chrono::milliseconds(25);
// A page may send this many pen events in one message.
constexpr size_t kMaxPenEvents = 4096;

// civetweb hands each callback the user pointer registered in Start; each thunk casts it back to
// the WebView and forwards. A nonzero return from OnConnect refuses the WebSocket handshake.
int ConnectThunk(const mg_connection* conn, void* self) { return static_cast<WebView*>(self)->OnConnect(conn); }
void ReadyThunk(mg_connection* conn, void* self) { static_cast<WebView*>(self)->OnReady(conn); }
int DataThunk(mg_connection* conn, int flags, char* data, size_t size, void* self) {
  return static_cast<WebView*>(self)->OnData(conn, flags, data, size);
}
void CloseThunk(const mg_connection* conn, void* self) { static_cast<WebView*>(self)->OnClose(conn); }
int RequestThunk(mg_connection* conn, void* self) { return static_cast<WebView*>(self)->OnRequest(conn); }

// Little-endian, low byte first: 300 gives 0x2C, 0x01. Bits above 16 are dropped.
void PutU16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// The rectangle of rows and columns where two RGB screens differ (empty: equal).
Rect Damage(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t w, uint32_t h) {
  // Starts inverted (left = w, top = h, right = bottom = 0) so that min and max close in on the
  // first differing row. When no row differs, the rectangle stays inverted, which is the empty
  // case Push checks.
  Rect r{static_cast<int32_t>(w), static_cast<int32_t>(h), 0, 0};
  const size_t row = static_cast<size_t>(w) * 3;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* pa = a.data() + y * row;
    const uint8_t* pb = b.data() + y * row;
    if (std::memcmp(pa, pb, row) == 0) continue;
    r.top = std::min<int32_t>(r.top, static_cast<int32_t>(y));
    // Rows are scanned top down, so the last assignment leaves bottom one past the last differing
    // row.
    r.bottom = static_cast<int32_t>(y) + 1;
    // The row is known to differ, so x0 stops at the first differing pixel and x1 one past the
    // last. For w = 4 with only pixel 2 changed, x0 = 2 and x1 = 3.
    uint32_t x0 = 0, x1 = w;
    while (x0 < w && std::memcmp(pa + 3 * x0, pb + 3 * x0, 3) == 0) ++x0;
    while (x1 > x0 && std::memcmp(pa + 3 * (x1 - 1), pb + 3 * (x1 - 1), 3) == 0) --x1;
    r.left = std::min<int32_t>(r.left, static_cast<int32_t>(x0));
    r.right = std::max<int32_t>(r.right, static_cast<int32_t>(x1));
  }
  return r;
}

// A binary frame: the rectangle and a PNG of it.
bool EncodeFrame(const std::vector<uint8_t>& rgb, uint32_t w, const Rect& r, std::vector<uint8_t>& out) {
  // Packs the rectangle's rows into a contiguous buffer for the PNG encoder. A rectangle with left
  // = 10 and width 5 copies 15 bytes of row y, starting at byte (y * w + 10) * 3.
  std::vector<uint8_t> part;
  part.reserve(static_cast<size_t>(r.width()) * r.height() * 3);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * w + r.left) * 3;
    part.insert(part.end(), p, p + static_cast<size_t>(r.width()) * 3);
  }
  std::vector<uint8_t> png;
  if (!EncodePngRgb(r.width(), r.height(), part, png, true, nullptr)) return false;
  // `out` is cleared only after encoding succeeds, so a failed encode leaves it as it was.
  out.clear();
  PutU16(out, r.left);
  PutU16(out, r.top);
  PutU16(out, r.width());
  PutU16(out, r.height());
  out.insert(out.end(), png.begin(), png.end());
  return true;
}

}  // namespace

// mg_stop waits for civetweb's threads to end, so no callback runs after ctx_ is reset.
void WebView::ContextCloser::operator()(mg_context* ctx) const { mg_stop(ctx); }

WebView::WebView(Pad& pad, Cable cable) : pad_(pad), cable_(std::move(cable)), pen_(pad) {}

WebView::~WebView() { Stop(); }

bool WebView::Start(const std::string& bindAddress, uint16_t port, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // A second Start without a Stop in between is refused.
  if (ctx_) return fail("the web view is already running");
  in_addr addr{};
  // The address is checked up front because it goes verbatim into civetweb's "addr:port" listening
  // option.
  if (inet_pton(AF_INET, bindAddress.c_str(), &addr) != 1) return fail("not an IPv4 address: " + bindAddress);
  mg_init_library(MG_FEATURES_WEBSOCKET);
  const std::string ports = bindAddress + ":" + std::to_string(port);
  // Few threads: each open page keeps one. Pings find pages that vanished
  // without closing; nothing else runs while the pages are idle.
  const char* options[] = {"listening_ports", ports.c_str(), "num_threads", "8", "websocket_timeout_ms", "60000",
                           "enable_websocket_ping_pong", "yes", nullptr};
  mg_callbacks callbacks{};
  // The callback table stays zeroed: all traffic goes through the URI handlers registered below.
  ctx_.reset(mg_start(&callbacks, this, options));
  if (!ctx_) return fail("cannot listen on " + ports);
  // With port 0 the kernel picks the port; this reads back the one actually bound, so port() and
  // url() are correct.
  mg_server_port sp[1]{};
  if (mg_get_server_ports(ctx_.get(), 1, sp) < 1) {
    ctx_.reset();
    return fail("no port to listen on");
  }
  bind_ = bindAddress;
  port_ = static_cast<uint16_t>(sp[0].port);
  mg_set_websocket_handler(ctx_.get(), "/ws", &ConnectThunk, &ReadyThunk, &DataThunk, &CloseThunk, this);
  mg_set_request_handler(ctx_.get(), "/", &RequestThunk, this);
  {
    std::lock_guard<std::mutex> lk(wakeMu_);
    // Clears a `quit_` left by an earlier Stop, so the new pusher does not exit at once.
    quit_ = false;
  }
  pusher_ = std::thread([this] { PushLoop(); });
  // Installed last: from here on every screen change wakes the pusher.
  pad_.SetScreenListener([this] { Changed(); });
  return true;
}

void WebView::Stop() {
  // Detached first so the pad's threads stop calling Changed before the pusher is joined. Every
  // step tolerates a repeated call.
  pad_.SetScreenListener(nullptr);
  {
    std::lock_guard<std::mutex> lk(wakeMu_);
    quit_ = true;
  }
  cv_.notify_all();
  if (pusher_.joinable()) pusher_.join();
  ctx_.reset();  // closes the pages' connections
  // Clients are cleared only after civetweb has stopped, so no callback can still hold one of
  // these connections.
  std::lock_guard<std::mutex> lk(mu_);
  clients_.clear();
  penOwner_ = nullptr;
}

std::string WebView::url() const { return "http://" + bind_ + ":" + std::to_string(port_) + "/"; }

void WebView::CableChanged() { Changed(); }

size_t WebView::clients() {
  std::lock_guard<std::mutex> lk(mu_);
  return clients_.size();
}

// Called from the pad's threads, from OnReady and from cable changes; it only sets the flag and
// never waits on a page.
void WebView::Changed() {
  {
    std::lock_guard<std::mutex> lk(wakeMu_);
    dirty_ = true;
  }
  cv_.notify_all();
}

// ---------------------------------------------------------------------------
// Pushing the screen

void WebView::PushLoop() {
  std::unique_lock<std::mutex> lk(wakeMu_);
  while (!quit_) {
    if (!dirty_) {
      // Wait for a change, or for the moment the screen changes by itself.
      lk.unlock();
      // Asked without `wakeMu_` held, so a pad thread calling Changed is not blocked meanwhile. A
      // negative result means no change is scheduled; otherwise the wait lasts ms + 1, so ms = 40
      // wakes after 41 ms, just past the change, and pushes even though nothing set dirty_.
      const int64_t ms = pad_.MsUntilScreenChange();
      lk.lock();
      auto woken = [&] { return quit_ || dirty_; };
      if (ms < 0)
        cv_.wait(lk, woken);
      else
        cv_.wait_for(lk, std::chrono::milliseconds(ms + 1), woken);
      if (quit_) break;
    }
    dirty_ = false;
    lk.unlock();
    Push();
    lk.lock();
    // This wait ends early only on quit, so changes in the meantime just set `dirty_` and go out
    // together in the next frame. Ten changes within 25 ms yield one push.
    cv_.wait_for(lk, kFrameInterval, [&] { return quit_; });
  }
}

void WebView::Push() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (clients_.empty()) return;  // the next page gets the screen as it is then
  }
  // The screen and state are gathered before taking `mu_`, so page callbacks are not held up by
  // rendering.
  const Surface screen = pad_.Screen();
  std::vector<uint8_t> rgb;
  screen.ToRgb(rgb);
  // Without a cable callback the pages always see the pad as plugged.
  Json state = {{"type", "state"},
                {"led", pad_.Led()},
                {"plugged", cable_.plugged ? cable_.plugged() : true},
                {"capturing", pad_.Capturing()},
                {"sampleRate", pad_.SampleRate()}};
  const std::string stateText = state.dump();
  const ModelInfo& m = pad_.info();
  const uint32_t w = screen.width(), h = screen.height();

  std::lock_guard<std::mutex> lk(mu_);
  std::vector<uint8_t> full, diff;
  // On the first push, or after the screen size changes, `lastRgb_` cannot be diffed, so the whole
  // screen counts as damaged.
  const bool sizeKnown = lastRgb_.size() == rgb.size();
  const Rect whole{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  const Rect damage = sizeKnown ? Damage(lastRgb_, rgb, w, h) : whole;
  for (Client& c : clients_) {
    // A new page gets the pad description, the state and the whole screen. `full` and `diff` are
    // each encoded at most once per push and shared by every page that needs them.
    if (c.fresh) {
      Json pad = {{"type", "pad"},
                  {"model", m.model},
                  {"name", std::string(FamilyName(m.family)) + " " + std::to_string(m.model)},
                  {"width", w},
                  {"height", h},
                  {"sensorX", m.sensorResX},
                  {"sensorY", m.sensorResY},
                  {"pressureLevels", m.pressureOut},
                  {"colour", m.colour()}};
      SendText(c.conn, pad.dump());
      SendText(c.conn, stateText);
      // If encoding fails, the page stays fresh and gets everything again on the next push.
      if (full.empty() && !EncodeFrame(rgb, w, whole, full)) continue;
      mg_websocket_write(c.conn, MG_WEBSOCKET_OPCODE_BINARY, reinterpret_cast<const char*>(full.data()), full.size());
      c.fresh = false;
      continue;
    }
    // `lastState_` is the previous push's state, so old pages get the state text only when it
    // changed.
    if (stateText != lastState_) SendText(c.conn, stateText);
    if (damage.empty()) continue;
    if (diff.empty() && !EncodeFrame(rgb, w, damage, diff)) continue;
    mg_websocket_write(c.conn, MG_WEBSOCKET_OPCODE_BINARY, reinterpret_cast<const char*>(diff.data()), diff.size());
  }
  lastRgb_ = std::move(rgb);
  lastState_ = stateText;
}

void WebView::SendText(mg_connection* conn, const std::string& text) {
  mg_websocket_write(conn, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
}

// ---------------------------------------------------------------------------
// civetweb callbacks

int WebView::OnConnect(const mg_connection* conn) {
  // Browsers let any site open a WebSocket to 127.0.0.1: only the view's
  // own page (or a client that is no browser page) may drive the pad.
  const char* origin = mg_get_header(conn, "Origin");
  const char* host = mg_get_header(conn, "Host");
  if (origin && (!host || std::string(origin) != "http://" + std::string(host))) return 1;
  return 0;
}

void WebView::OnReady(mg_connection* conn) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    Client c;
    c.conn = conn;
    clients_.push_back(c);
  }
  // Wakes the pusher so the new page soon gets its pad, state and whole screen.
  Changed();
}

void WebView::OnClose(const mg_connection* conn) {
  std::vector<LivePenEvent> lift;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.conn == conn; });
    if (it == clients_.end()) return;
    // A page closed in the middle of a stroke lifts the pen.
    if (penOwner_ == conn) {
      // The lift reuses the page's last pen time with zero force. It is fed after `mu_` is
      // released, so LivePen is never called under the lock.
      lift.push_back(LivePenEvent{it->lastPenMs, 0, 0, 0});
      penOwner_ = nullptr;
    }
    clients_.erase(it);
  }
  if (!lift.empty()) pen_.Feed(lift);
}

int WebView::OnData(mg_connection* conn, int flags, const char* data, size_t size) {
  // The low four bits of the flags are the WebSocket opcode. Returning 0 closes the connection;
  // binary and other frames are ignored and the connection stays open.
  const int opcode = flags & 0xF;
  if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) return 0;
  if (opcode == MG_WEBSOCKET_OPCODE_TEXT) HandleText(conn, std::string(data, size));
  return 1;
}

void WebView::HandleText(mg_connection* conn, const std::string& text) {
  // Parsing without exceptions turns malformed text into a discarded value, which the is_object
  // check refuses.
  const Json msg = Json::parse(text, nullptr, false);
  auto refuse = [&](const std::string& why) {
    std::lock_guard<std::mutex> lk(mu_);
    SendText(conn, Json{{"type", "error"}, {"text", why}}.dump());
  };
  if (!msg.is_object()) return refuse("not a JSON object");
  // When a message has both keys, only the cable request is handled.
  if (msg.contains("cable")) {
    const Json& c = msg["cable"];
    if (!c.is_string() || (c != "unplug" && c != "replug")) return refuse("cable: unplug or replug");
    if (!cable_.set) return refuse("this pad has no cable to pull");
    std::string err;
    if (!cable_.set(c == "replug", &err)) return refuse("cable: " + err);
    return Changed();
  }
  if (!msg.contains("pen") || !msg["pen"].is_array()) return refuse("expected pen or cable");
  const Json& list = msg["pen"];
  // The count is checked before anything is converted or allocated.
  if (list.size() > kMaxPenEvents) return refuse("too many pen events in one message");
  const ModelInfo& m = pad_.info();
  std::vector<LivePenEvent> events;
  events.reserve(list.size());
  for (const Json& e : list) {
    if (!e.is_array() || e.size() != 4 || !std::all_of(e.begin(), e.end(), [](const Json& v) { return v.is_number(); }))
      return refuse("a pen event is [t, x, y, pressure]");
    // Clamped to the sensor range, then scaled to display pixels. With sensorResX 2000, visWidth
    // 800 and pressureOut 1024, x 2500 becomes 1999 and then 799.6 pixels, and level 1023 becomes
    // force 1.0.
    const double sx = std::clamp(e[1].get<double>(), 0.0, m.sensorResX - 1.0);
    const double sy = std::clamp(e[2].get<double>(), 0.0, m.sensorResY - 1.0);
    const double level = std::clamp(e[3].get<double>(), 0.0, m.pressureOut - 1.0);
    // Sensor units back to the display pixels the pen path takes.
    events.push_back(LivePenEvent{e[0].get<double>(), sx * m.visWidth / m.sensorResX, sy * m.visHeight / m.sensorResY,
                                  level / (m.pressureOut - 1.0)});
  }
  if (events.empty()) return;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.conn == conn; });
    // The page closed while its message was being parsed; its events are dropped.
    if (it == clients_.end()) return;
    if (penOwner_ && penOwner_ != conn) {
      SendText(conn, Json{{"type", "error"}, {"text", "another page is writing"}}.dump());
      return;
    }
    // The page holds the pen from its pen-down to its pen-up.
    penOwner_ = events.back().force > 0 ? conn : nullptr;
    it->lastPenMs = events.back().tMs;
  }
  pen_.Feed(events);
}

int WebView::OnRequest(mg_connection* conn) {
  const mg_request_info* ri = mg_get_request_info(conn);
  std::string path = ri->local_uri ? ri->local_uri : "/";
  if (path == "/") path = "/index.html";
  // The method is checked before the path lookup. HEAD gets the same headers as GET but no body.
  if (std::strcmp(ri->request_method, "GET") != 0 && std::strcmp(ri->request_method, "HEAD") != 0) {
    mg_send_http_error(conn, 405, "%s", "only GET");
    return 405;
  }
  // A linear search over the compiled-in assets; "/" has already been mapped to "/index.html", and
  // a path no asset matches gets 404.
  for (size_t i = 0; i < kWebAssetCount; ++i) {
    const WebAsset& a = kWebAssets[i];
    if (path != a.path) continue;
    mg_response_header_start(conn, 200);
    mg_response_header_add(conn, "Content-Type", a.type, -1);
    mg_response_header_add(conn, "Content-Length", std::to_string(a.size).c_str(), -1);
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    mg_response_header_send(conn);
    if (std::strcmp(ri->request_method, "GET") == 0) mg_write(conn, a.data, a.size);
    return 200;
  }
  mg_send_http_error(conn, 404, "%s", "not found");
  return 404;
}

}  // namespace vxsim
