#!/usr/bin/env python3
"""Drives the simulator's web page in headless Chromium, offline, through the
DevTools protocol on a pipe (--remote-debugging-pipe): no network, no extra
packages.

Commands come on stdin, one JSON object a line; each gets one JSON line on
stdout ({"error": ...} when it failed):
  {"cmd": "open", "url": U}          load the page, wait for its first frame
  {"cmd": "canvas", "path": P}       writes the canvas's RGBA bytes to P;
                                     {"width", "height", "frames"}
  {"cmd": "stroke", "type": "pen"|"mouse"|"touch", "force": F,
   "points": [[x, y], ...], "interval_ms": MS}
                                     a stroke through pad pixels, returns the
                                     page's record of it
  {"cmd": "goto", "url": U}          load another page, wait for it to load
  {"cmd": "click", "selector": S}    clicks an element of the page
  {"cmd": "eval", "expr": E}         {"value": ...}
  {"cmd": "screenshot", "path": P}   PNG of the page
  {"cmd": "quit"}
"""
import base64
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CHROMIUM_NAMES = ("chromium", "chromium-browser")


class DevTools:
    def __init__(self, width, height):
        exe = next((shutil.which(n) for n in CHROMIUM_NAMES if shutil.which(n)), None)
        if not exe:
            raise RuntimeError("chromium is not installed: run scripts/install-deps (Debian package chromium)")
        self.profile = tempfile.mkdtemp(prefix="vxweb-chromium-")
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def child_fds():
            # Chromium reads commands on fd 3 and answers on fd 4.
            a, b = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(
            [exe, "--headless=new", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile, "--no-first-run", "--no-default-browser-check",
             "--disable-extensions", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
             "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height), "about:blank"],
            pass_fds=(3, 4), preexec_fn=child_fds, start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buf = b""
        self.next_id = 0
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def call(self, method, params=None):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            msg["sessionId"] = self.session
        os.write(self.to_chrome, json.dumps(msg).encode() + b"\0")
        while True:
            while b"\0" not in self.buf:
                chunk = os.read(self.from_chrome, 1 << 16)
                if not chunk:
                    raise RuntimeError("chromium closed the DevTools pipe")
                self.buf += chunk
            raw, self.buf = self.buf.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("id") != self.next_id:
                continue  # an event
            if "error" in reply:
                raise RuntimeError("%s: %s" % (method, reply["error"].get("message")))
            return reply.get("result", {})

    def eval(self, expr):
        r = self.call("Runtime.evaluate", {"expression": expr, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise RuntimeError("page: " + json.dumps(r["exceptionDetails"].get("exception", {}).get("description")))
        return r["result"].get("value")

    def wait_for(self, expr, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            if self.eval(expr):
                return
            time.sleep(0.05)
        raise RuntimeError("timed out waiting for " + expr)

    def close(self):
        # Closed through the protocol, chromium ends its helper processes
        # too, so none is left writing into the profile being removed.
        try:
            self.session = None
            self.call("Browser.close")
            self.proc.wait(10)
        except Exception:
            self.proc.kill()
            self.proc.wait(10)
        finally:
            # Helpers that outlive the browser (its own process group).
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except OSError:
                pass
            shutil.rmtree(self.profile, ignore_errors=True)


def canvas(dt):
    return dt.eval("""(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let s = '';
      for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return {width: c.width, height: c.height, frames: vxpadView.frames, rgba: btoa(s)};
    })()""")


def stroke(dt, cmd):
    # Pad pixels to page coordinates: the centre of the pixel on the canvas as shown.
    r = dt.eval("""(() => { const r = document.getElementById('screen').getBoundingClientRect();
                  return {l: r.left, t: r.top, w: r.width, h: r.height, pw: vxpadView.pad.width, ph: vxpadView.pad.height}; })()""")
    pts = [(r["l"] + (x + 0.5) * r["w"] / r["pw"], r["t"] + (y + 0.5) * r["h"] / r["ph"]) for x, y in cmd["points"]]
    kind = cmd.get("type", "pen")
    force = cmd.get("force", 0.5)
    gap = cmd.get("interval_ms", 8) / 1000.0
    before = dt.eval("vxpadView.strokes.length")
    for i, (x, y) in enumerate(pts):
        last = i == len(pts) - 1
        if kind == "touch":
            dt.call("Input.dispatchTouchEvent", {
                "type": "touchStart" if i == 0 else "touchMove",
                "touchPoints": [{"x": x, "y": y, "force": force, "radiusX": 1, "radiusY": 1, "id": 1}]})
        else:
            p = {"type": "mousePressed" if i == 0 else "mouseMoved", "x": x, "y": y, "button": "left",
                 "buttons": 1, "clickCount": 1 if i == 0 else 0, "pointerType": kind}
            if kind == "pen":
                p["force"] = force
            dt.call("Input.dispatchMouseEvent", p)
        if not last:
            time.sleep(gap)
    x, y = pts[-1]
    if kind == "touch":
        dt.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    else:
        dt.call("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y, "button": "left",
                                             "buttons": 0, "clickCount": 1, "pointerType": kind})
    dt.wait_for("vxpadView.strokes.length > %d" % before)
    return dt.eval("vxpadView.strokes[vxpadView.strokes.length - 1]")


def main():
    dt = None
    for line in sys.stdin:
        if not line.strip():
            continue
        cmd = json.loads(line)
        try:
            what = cmd["cmd"]
            if what == "quit":
                print(json.dumps({"ok": True}), flush=True)
                break
            if dt is None:
                dt = DevTools(cmd.get("window_width", 1400), cmd.get("window_height", 1000))
            if what == "open":
                dt.call("Page.enable")
                dt.call("Page.navigate", {"url": cmd["url"]})
                dt.wait_for("window.vxpadView && vxpadView.pad && vxpadView.frames > 0")
                out = {"pad": dt.eval("vxpadView.pad")}
            elif what == "goto":
                dt.call("Page.enable")
                dt.call("Page.navigate", {"url": cmd["url"]})
                dt.wait_for("document.readyState === 'complete'")
                out = {"ok": True}
            elif what == "canvas":
                out = canvas(dt)
                with open(cmd["path"], "wb") as f:
                    f.write(base64.b64decode(out.pop("rgba")))
            elif what == "stroke":
                out = {"stroke": stroke(dt, cmd)}
            elif what == "click":
                dt.eval("document.querySelector(%s).click()" % json.dumps(cmd["selector"]))
                out = {"ok": True}
            elif what == "eval":
                out = {"value": dt.eval(cmd["expr"])}
            elif what == "screenshot":
                shot = dt.call("Page.captureScreenshot", {"format": "png"})
                with open(cmd["path"], "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
                out = {"ok": True}
            else:
                out = {"error": "unknown command " + what}
        except Exception as e:  # reported to the test, which fails with it
            out = {"error": str(e)}
        print(json.dumps(out), flush=True)
    if dt:
        dt.close()


if __name__ == "__main__":
    main()
