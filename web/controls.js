// A demo's page: starts the program on the canvas through the runtime (shared/runtime.js) and
// drives the controls beside it. Pause, step and speed go to the program as the keys the time
// control listens to (Scroll Lock, Space, + and -), so the page and the keyboard always agree;
// the page reads the outcome back from easel.state() on every animation frame.
"use strict";
(() => {
  const config = JSON.parse(document.getElementById("demo-config").textContent);
  const $ = (id) => document.getElementById(id);
  const canvas = $("screen");
  const stage = $("stage");
  const overlay = $("overlay");
  const overlayText = $("overlay-text");
  const overlayActions = $("overlay-actions");
  const statusLine = $("status");
  const buttons = {
    play: $("play"), step: $("step"), slower: $("slower"), faster: $("faster"),
    screenshot: $("screenshot"), fullscreen: $("fullscreen"), help: $("help"),
  };

  const VK_SPACE = 0x20, VK_SCROLL = 0x91, VK_PLUS = 0xbb, VK_MINUS = 0xbd;
  const SPEEDS = ["¼×", "½×", "1×", "2×", "4×"];
  const NORMAL_SPEED = 2;

  const params = new URLSearchParams(location.search);
  const replay = params.get("replay");

  // What tests and curious users can read: the page's own state beside the runtime's easel.
  const page = (window.easelPage = {
    scale: 0, ended: false, error: null, offlineReady: false, firstFrameMs: null,
  });

  // ---- Pace: the display's 60 frames a second, or as fast as the machine runs ---------------

  const PACE_KEY = "easel.pace";
  function storedPace() {
    try { return localStorage.getItem(PACE_KEY); } catch { return null; }
  }
  const pace = params.get("pace") || storedPace() || "display";
  const fast = pace === "fast";
  for (const radio of document.querySelectorAll('input[name="pace"]')) {
    radio.checked = radio.value === (fast ? "fast" : "display");
    radio.addEventListener("change", () => {
      try { localStorage.setItem(PACE_KEY, radio.value); } catch { /* private mode */ }
      params.set("pace", radio.value);
      location.search = params.toString();  // the pace is set when the program starts
    });
  }

  // ---- Whole-pixel scale ------------------------------------------------------------------

  // The largest whole number of device pixels per page pixel that fits the stage, so every
  // page pixel is a square block of the same size. Below 1 (a phone) the picture is shrunk to fit.
  function layout() {
    const w = canvas.width, h = canvas.height;
    if (!w || !h) return;
    const dpr = window.devicePixelRatio || 1;
    const availW = stage.clientWidth, availH = stage.clientHeight;
    const scale = Math.floor(Math.min((availW * dpr) / w, (availH * dpr) / h));
    let cssW, cssH;
    if (scale >= 1) {
      cssW = (w * scale) / dpr;
      cssH = (h * scale) / dpr;
    } else {
      const f = Math.min(availW / w, availH / h);
      cssW = w * f;
      cssH = h * f;
    }
    canvas.classList.toggle("shrunk", scale < 1);
    canvas.style.width = `${cssW}px`;
    canvas.style.height = `${cssH}px`;
    page.scale = scale >= 1 ? scale : 0;
  }
  let laidOut = { w: 0, h: 0 };
  new ResizeObserver(layout).observe(stage);
  window.addEventListener("resize", layout);  // also a change of devicePixelRatio (zoom)
  layout();

  // ---- Keyboard focus on the canvas ---------------------------------------------------------

  // Keys that would scroll the page or move the focus go to the program instead.
  const PAGE_KEYS = new Set([" ", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
    "PageUp", "PageDown", "Home", "End", "Backspace", "/", "'"]);
  canvas.addEventListener("keydown", (e) => {
    if (PAGE_KEYS.has(e.key) && !e.ctrlKey && !e.metaKey && !e.altKey) e.preventDefault();
  });
  // Tab leaves the picture for the buttons (no demo uses it), so the keyboard is never trapped.
  for (const type of ["keydown", "keyup"]) {
    canvas.addEventListener(type, (e) => {
      if (e.key === "Tab") e.stopImmediatePropagation();
    });
  }
  canvas.addEventListener("pointerdown", () => canvas.focus({ preventScroll: true }));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());  // the right button is the program's
  // A button pressed with the mouse or a finger hands the keyboard back to the program; one
  // reached with Tab keeps it, so keyboard users can go on through the controls.
  document.querySelector(".panel").addEventListener("click", (e) => {
    if (e.detail > 0 && e.target.closest("button")) canvas.focus({ preventScroll: true });
  });
  // Says where the keys go, so nobody wonders why a key "does nothing".
  const keysHint = $("keys-hint");
  function showKeys() {
    const here = document.activeElement === canvas;
    keysHint.classList.toggle("has-keys", here);
    keysHint.textContent = here ? "Keys go to the demo." : "Click the picture to give it the keys.";
  }
  canvas.addEventListener("focus", showKeys);
  canvas.addEventListener("blur", showKeys);
  canvas.focus({ preventScroll: true });
  showKeys();

  // ---- Messages over the picture ------------------------------------------------------------

  function showMessage(html, { actions = false, loading = false } = {}) {
    overlay.hidden = false;
    overlay.classList.toggle("loading", loading);
    overlayText.innerHTML = html;
    overlayActions.hidden = !actions;
  }
  function hideMessage() {
    overlay.hidden = true;
  }
  function escapeHtml(s) {
    return String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  }
  function fail(message) {
    if (page.ended || page.error) return;
    page.error = message;
    setEnabled(false);
    buttons.screenshot.disabled = true;
    keysHint.hidden = true;
    statusLine.textContent = "Not running.";
    showMessage(message, { actions: true });
    $("restart").textContent = "Try again";
  }
  // A replay runs headless and as fast as it can: no frames to show until it has ended.
  showMessage(replay ? `Replaying <code>${escapeHtml(replay)}</code>…` : "Loading…", { loading: true });

  function setEnabled(on) {
    for (const b of [buttons.play, buttons.step, buttons.slower, buttons.faster]) b.disabled = !on;
  }

  // ---- The program's state, read on every animation frame ----------------------------------

  let started = false;
  let lastShown = { paused: null, speed: null };
  let rate = { frames: 0, time: 0, fps: null };

  function readState() {
    const e = window.easel;
    if (!e) return null;
    const s = typeof e.state === "function" ? e.state() : null;
    return {
      paused: !!(s && s.paused),
      speed: speedIndex(s ? s.speed : NORMAL_SPEED),
      frames: s && typeof s.frames === "number" ? s.frames : e.frames || 0,
      shown: e.frames || 0,
      done: !!e.done,
    };
  }
  // The time control's speed as an index into SPEEDS, whether given as an index or a ratio.
  function speedIndex(v) {
    if (Number.isInteger(v) && v >= 0 && v < SPEEDS.length) return v;
    const ratios = [0.25, 0.5, 1, 2, 4];
    const i = ratios.indexOf(Number(v));
    return i >= 0 ? i : NORMAL_SPEED;
  }

  function tick(now) {
    const s = readState();
    if (s && !page.ended && !page.error) {
      if (s.done) ended(window.easel.exitStatus);
      else update(s, now);
    }
    if (canvas.width !== laidOut.w || canvas.height !== laidOut.h) {
      laidOut = { w: canvas.width, h: canvas.height };
      layout();
    }
    if (!page.ended) requestAnimationFrame(tick);
  }

  function update(s, now) {
    if (!started && s.shown > 0) {
      started = true;
      page.firstFrameMs = performance.now();  // since the page was asked for
      hideMessage();
      setEnabled(true);
      keepForOffline();
    }
    if (!started) return;
    if (s.paused !== lastShown.paused) {
      buttons.play.setAttribute("aria-pressed", String(s.paused));
      $("play-label").textContent = s.paused ? "Play" : "Pause";
      lastShown.paused = s.paused;
    }
    if (s.speed !== lastShown.speed) {
      $("speed").textContent = SPEEDS[s.speed];
      buttons.slower.disabled = s.speed === 0;
      buttons.faster.disabled = s.speed === SPEEDS.length - 1;
      lastShown.speed = s.speed;
    }
    if (now - rate.time >= 1000) {
      if (rate.time) rate.fps = ((s.frames - rate.frames) * 1000) / (now - rate.time);
      rate = { frames: s.frames, time: now, fps: rate.fps };
    }
    const what = s.paused ? "Paused" : replay ? "Replaying" : "Running";
    const perSecond = s.paused || rate.fps === null ? "" : ` · ${Math.round(rate.fps)} frames/s`;
    statusLine.innerHTML = `<span class="state">${what}</span>${perSecond}<br>frame ${s.frames}`;
  }

  function ended(status) {
    if (page.ended) return;
    // A program that could not be loaded, or stopped on a fault, ends too: with the reason.
    const error = window.easel && window.easel.error;
    if (error && !started) {
      fail(`The demo could not start: ${escapeHtml(error)}`);
      return;
    }
    page.ended = true;
    setEnabled(false);
    const how = error ? `: ${escapeHtml(error)}`
      : status === 0 || status === undefined ? "" : ` (exit status ${escapeHtml(status)})`;
    statusLine.innerHTML = `<span class="state">Ended</span>${how}`;
    showMessage(`<strong>The demo has ended.</strong>${how}`, { actions: true });
    keysHint.hidden = true;
    if (document.activeElement === canvas || document.activeElement === document.body) {
      $("restart").focus({ preventScroll: true });
    }
  }
  $("restart").addEventListener("click", () => location.reload());

  // ---- The controls -----------------------------------------------------------------------

  function tap(vk) {
    window.easel.key(vk, true);
    window.easel.key(vk, false);
  }
  buttons.play.addEventListener("click", () => tap(VK_SCROLL));
  // From play, a step first pauses, as Space would not: it belongs to the program then.
  buttons.step.addEventListener("click", () => tap(readState().paused ? VK_SPACE : VK_SCROLL));
  // + and - reach the time control only while paused; from play the page pauses around them.
  function changeSpeed(key) {
    const playing = !readState().paused;
    if (playing) tap(VK_SCROLL);
    tap(key);
    if (playing) tap(VK_SCROLL);
  }
  buttons.slower.addEventListener("click", () => changeSpeed(VK_MINUS));
  buttons.faster.addEventListener("click", () => changeSpeed(VK_PLUS));

  function timestamp() {
    const d = new Date();
    const p = (n, w = 2) => String(n).padStart(w, "0");
    return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}-` +
      `${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}-${p(d.getMilliseconds(), 3)}`;
  }
  buttons.screenshot.addEventListener("click", () => {
    canvas.toBlob((blob) => {
      if (!blob) return;
      const a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = `easel-${config.name}-${timestamp()}.png`;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 30000);
    }, "image/png");
  });

  if (!document.fullscreenEnabled) buttons.fullscreen.hidden = true;
  buttons.fullscreen.addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().then(() => canvas.focus({ preventScroll: true }), () => {});
  });
  $("leave-fullscreen").addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
  });
  document.addEventListener("fullscreenchange", () => {
    $("fullscreen-label").textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
    layout();
  });

  const help = $("help-dialog");
  buttons.help.addEventListener("click", () => help.showModal());
  help.addEventListener("close", () => canvas.focus({ preventScroll: true }));

  // ---- Offline: the service worker keeps what this page loaded ------------------------------

  // The worker is registered once the first frame is shown, so that its own downloads (the
  // shared files it keeps) never delay the start. By then every file the demo needs has been
  // fetched; the worker is handed their names and keeps them too.
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || replay) return;
    navigator.serviceWorker.addEventListener("message", (e) => {
      if (e.data && e.data.kept) page.offlineReady = true;
    });
    const worker = navigator.serviceWorker.register("../sw.js")
      .then(() => navigator.serviceWorker.ready, () => null);
    const base = config.name;
    const urls = [location.origin + location.pathname, `${base}.js`, `${base}.wasm`, `${base}.worker.js`,
      ...performance.getEntriesByType("resource").map((r) => r.name)];
    worker.then((reg) => reg && reg.active && reg.active.postMessage({
      keep: urls.map((u) => new URL(u, location.href).href),
    }));
  }

  // ---- Start ------------------------------------------------------------------------------

  // Captured, so that a script or file that fails to load is seen too (those do not bubble).
  window.addEventListener("error", (e) => {
    if (started) return;
    const source = e.target && e.target !== window && (e.target.src || e.target.href);
    if (source) {
      const file = escapeHtml(new URL(source, location.href).pathname.split("/").pop());
      fail(config.opengl && file === escapeHtml(config.script)
        ? `This demo is not built for the browser yet (<code>${file}</code> is missing).`
        : `A file the demo needs did not load: <code>${file}</code>.`);
    } else {
      fail(`The demo could not start: ${escapeHtml(e.message)}`);
    }
  }, true);
  window.addEventListener("unhandledrejection", (e) => {
    if (!started) fail(`The demo could not start: ${escapeHtml(e.reason && e.reason.message || e.reason)}`);
  });

  function start() {
    if (!window.crossOriginIsolated) {
      fail("This page needs two headers from its server to run the demo: " +
        "<code>Cross-Origin-Opener-Policy: same-origin</code> and " +
        "<code>Cross-Origin-Embedder-Policy: require-corp</code>. " +
        "<code>tools/serve-web</code> serves the site with them.");
      return;
    }
    if (typeof window.EaselStart !== "function") {
      fail("The demos' runtime (<code>shared/runtime.js</code>) did not load.");
      return;
    }
    const env = fast || replay ? {} : { EASEL_FPS: "60" };
    try {
      const run = window.EaselStart({
        canvas, script: config.script, env, replay: replay || null,
        onExit: ended,
      });
      if (run && typeof run.then === "function") {
        run.catch((err) => fail(`The demo could not start: ${escapeHtml(err && err.message || err)}`));
      }
    } catch (err) {
      fail(`The demo could not start: ${escapeHtml(err && err.message || err)}`);
    }
  }
  start();
  requestAnimationFrame(tick);
})();
