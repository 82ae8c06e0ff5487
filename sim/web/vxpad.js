// The live view of vxpadsim: shows the pad's screen as the simulator pushes
// it and sends pen input back as the pad's sensor would see it (sensor
// units, the pad's pressure levels, the browser's event times). The pad
// samples it at its own rate.
"use strict";
(() => {
  const canvas = document.getElementById("screen");
  // Read back by the tests: keep the canvas in plain memory, no GPU copies.
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  const nameText = document.getElementById("name");
  const ledDot = document.getElementById("led");
  const cableText = document.getElementById("cable");
  const messageText = document.getElementById("message");
  const zoom = document.getElementById("zoom");
  const unplugButton = document.getElementById("unplug");
  const replugButton = document.getElementById("replug");

  // What a test (or a curious person) may look at from the console.
  const view = (window.vxpadView = { connected: false, pad: null, state: null, frames: 0, sent: 0, strokes: [], errors: [] });

  let ws = null;
  let pad = null;
  let pen = null; // the pointer writing: { id, stroke }
  let drawing = Promise.resolve(); // frames are drawn in the order they came

  function showError(text) {
    view.errors.push(text);
    messageText.textContent = text;
  }

  function connect() {
    ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/ws");
    ws.binaryType = "arraybuffer";
    ws.onopen = () => {
      view.connected = true;
      messageText.textContent = "";
    };
    ws.onclose = () => {
      view.connected = false;
      if (pen) clearInterval(pen.timer);
      pen = null;
      messageText.textContent = "vxpadsim is not answering; trying again…";
      setTimeout(connect, 1000);
    };
    ws.onmessage = (e) => (typeof e.data === "string" ? onText(JSON.parse(e.data)) : onFrame(e.data));
  }

  function onText(msg) {
    if (msg.type === "pad") {
      pad = view.pad = msg;
      canvas.width = msg.width;
      canvas.height = msg.height;
      nameText.textContent = msg.name;
      applyZoom();
    } else if (msg.type === "state") {
      view.state = msg;
      // LED bits: 1 yellow, 2 green, 4 red.
      const colour = msg.led & 4 ? "#e53935" : msg.led & 2 ? "#43a047" : msg.led & 1 ? "#fdd835" : "";
      ledDot.style.background = colour || "";
      ledDot.style.color = colour || "";
      ledDot.classList.toggle("on", colour !== "");
      cableText.textContent = msg.plugged ? (msg.capturing ? "signing" : "") : "unplugged";
      cableText.classList.toggle("unplugged", !msg.plugged);
      unplugButton.disabled = !msg.plugged;
      replugButton.disabled = msg.plugged;
    } else if (msg.type === "error") {
      showError(msg.text);
    }
  }

  function onFrame(buf) {
    const head = new DataView(buf, 0, 8);
    const x = head.getUint16(0, true);
    const y = head.getUint16(2, true);
    const png = new Blob([buf.slice(8)], { type: "image/png" });
    drawing = drawing
      .then(() => createImageBitmap(png, { colorSpaceConversion: "none", premultiplyAlpha: "none" }))
      .then((bitmap) => {
        ctx.drawImage(bitmap, x, y);
        bitmap.close();
        view.frames++;
      })
      .catch((err) => showError("frame: " + err));
  }

  function applyZoom() {
    if (!pad) return;
    const z = zoom.value;
    canvas.classList.toggle("zoomed", z !== "fit");
    canvas.classList.toggle("magnified", z !== "fit" && Number(z) > 1);
    canvas.style.width = z === "fit" ? "" : pad.width * Number(z) + "px";
  }

  // One pen event: [time ms, sensor x, sensor y, pressure level], level 0 = pen up.
  function penEvent(e, up) {
    const r = canvas.getBoundingClientRect();
    const sx = Math.floor(((e.clientX - r.left) / r.width) * pad.sensorX);
    const sy = Math.floor(((e.clientY - r.top) / r.height) * pad.sensorY);
    let level = 0;
    if (!up) {
      // A mouse has no pressure: a fixed mid pressure. So do pens and touch
      // screens that report none (0 while touching).
      const p = e.pointerType === "mouse" || !(e.pressure > 0) ? 0.5 : e.pressure;
      level = Math.max(1, Math.round(p * (pad.pressureLevels - 1)));
    }
    return [
      e.timeStamp,
      Math.min(pad.sensorX - 1, Math.max(0, sx)),
      Math.min(pad.sensorY - 1, Math.max(0, sy)),
      level,
    ];
  }

  function send(obj) {
    if (!ws || ws.readyState !== WebSocket.OPEN) return false;
    ws.send(JSON.stringify(obj));
    return true;
  }

  function sendPen(events) {
    if (pen) pen.last = events[events.length - 1];
    if (send({ pen: events })) view.sent += events.length;
  }

  // A resting pen sends no pointer events, but the pad samples it all the
  // same: report where it rests. The time lags behind the clock so that a
  // move already under way (its events come with the next frame) is never
  // older than the report.
  const kRestReportMs = 25;
  const kRestLagMs = 50;
  function reportRest() {
    if (!pen || !pen.last) return;
    const t = performance.now() - kRestLagMs;
    if (t > pen.last[0]) sendPen([[t, pen.last[1], pen.last[2], pen.last[3]]]);
  }

  canvas.addEventListener("pointerdown", (e) => {
    if (!pad || pen || (e.pointerType === "mouse" && e.button !== 0)) return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    pen = { id: e.pointerId, stroke: { type: e.pointerType, t0: e.timeStamp, tUp: null, events: 1 }, last: null };
    pen.timer = setInterval(reportRest, kRestReportMs);
    sendPen([penEvent(e, false)]);
  });

  canvas.addEventListener("pointermove", (e) => {
    if (!pen || e.pointerId !== pen.id) return;
    // Coalesced events carry every position the device reported since the
    // last frame (they exist in secure contexts: localhost, https).
    const all = typeof e.getCoalescedEvents === "function" ? e.getCoalescedEvents() : [];
    const list = (all.length ? all : [e]).map((c) => penEvent(c, false));
    pen.stroke.events += list.length;
    sendPen(list);
  });

  function lift(e) {
    if (!pen || e.pointerId !== pen.id) return;
    pen.stroke.tUp = e.timeStamp;
    view.strokes.push(pen.stroke);
    clearInterval(pen.timer);
    pen = null;
    sendPen([penEvent(e, true)]);
  }
  canvas.addEventListener("pointerup", lift);
  canvas.addEventListener("pointercancel", lift);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  zoom.addEventListener("change", applyZoom);
  unplugButton.addEventListener("click", () => send({ cable: "unplug" }));
  replugButton.addEventListener("click", () => send({ cable: "replug" }));

  connect();
})();
