// The easel runtime for the browser: starts one program's module on a page, shows its frames on
// a canvas and gives it the page's keyboard, mouse, wheel and touch. Served once for all demos
// as shared/runtime.js; each demo page loads it and calls EaselStart.
//
// window.EaselStart(options) -> Promise (resolved when the program's main has started,
// rejected when the module or the fonts cannot be loaded). options:
//   canvas   the <canvas> to show the frames on. Its buffer takes the program's page size
//            (800 x 600 or 640 x 480), one canvas pixel per page pixel; scale the element with
//            CSS (image-rendering: pixelated). Make it focusable (tabindex="0"): it gets the
//            keys while it has the focus, and the keys it takes do not scroll the page.
//   script   the module's script, relative to the page ("blackhole.js"); its .wasm and
//            .worker.js lie beside it.
//   env      { NAME: "value" } for the program's environment (EASEL_FPS, EASEL_CHECKSUMS, ...).
//   replay   a tape's URL or null: the program replays it headless and as fast as it can
//            (EASEL_REPLAY), writing the checksums of its frames (EASEL_CHECKSUMS).
//   onExit(status)   called once when the program has ended (its exit status).
//   onPrint(line), onPrintErr(line)   the program's stdout / stderr lines (default: console).
//   args     the program's command line arguments (test programs only).
//
// window.easel (kept up to date while the program runs):
//   frames       frames shown on the canvas so far (at most one per animation frame)
//   done         true once the program has ended; exitStatus its status
//   checksums    when replaying (or when env.EASEL_CHECKSUMS was given): the checksum lines
//   error        a message when the module failed (load failure, crash); done is then true
//   output       the program's stdout lines, errors its stderr lines
//   width, height, caption   the program's window, once it is open
//   key(vk, down, ch)   a key as the keyboard would send it: vk a Windows virtual-key code
//                (0x91 Scroll Lock pauses and resumes, 0x20 Space steps while paused), ch the
//                character it types (optional: "+" and "-" for 0xBB/0x6B and 0xBD/0x6D, and
//                the plain character of letters, digits and Space are filled in)
//   state()      { paused, speed, frames, fps }: speed is the index 0..4 of 1/4x, 1/2x, 1x,
//                2x, 4x; frames the program's frames so far; fps the pace asked (0: unpaced)
//   close()      the window's close request (what closing the tab sends)
//   file(path)   a file the program wrote in its file system (a tape it recorded with
//                EASEL_RECORD, pictures of EASEL_CAPTURE_PNG, ...) as a Uint8Array, or null
(function () {
  "use strict";
  const sharedBase = document.currentScript
    ? new URL(".", document.currentScript.src).href
    : new URL("shared/", location.href).href;

  const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4;
  const CHECKSUMS = "/easel/checksums.txt";

  // Keys the browser keeps (reload, full screen, developer tools) unless the canvas asks.
  function browserKey(e) {
    if (e.key === "F5" || e.key === "F11") return true;
    return (e.ctrlKey || e.metaKey) && /^[rRlLtTwWnNqQ]$/.test(e.key);
  }

  function mods(e) {
    return (e.shiftKey ? MOD_SHIFT : 0) | (e.ctrlKey ? MOD_CTRL : 0) | (e.altKey ? MOD_ALT : 0);
  }

  // The character a key event typed, as a code point, or 0.
  function typed(key) {
    if (typeof key !== "string" || key.length === 0) return 0;
    const cp = key.codePointAt(0);
    return key.length === (cp > 0xffff ? 2 : 1) ? cp : 0;
  }

  function defaultChar(vk) {
    if (vk === 0xbb || vk === 0x6b) return "+";
    if (vk === 0xbd || vk === 0x6d) return "-";
    if (vk === 0x20) return " ";
    if (vk >= 0x41 && vk <= 0x5a) return String.fromCharCode(vk + 32);
    if (vk >= 0x30 && vk <= 0x39) return String.fromCharCode(vk);
    return "";
  }

  // The pack made by web/pack-fonts.py, unpacked into /fonts.
  function unpackFonts(FS, buffer) {
    const bytes = new Uint8Array(buffer);
    const view = new DataView(buffer);
    const magic = new TextDecoder().decode(bytes.subarray(0, 12));
    if (magic !== "EASELFONTS1\n") throw new Error("fonts.pack is not a font package");
    const count = view.getUint32(12, true);
    let at = 16;
    FS.mkdirTree("/fonts");
    for (let i = 0; i < count; i++) {
      const nameLength = view.getUint16(at, true);
      const name = new TextDecoder().decode(bytes.subarray(at + 2, at + 2 + nameLength));
      at += 2 + nameLength;
      const size = view.getUint32(at, true);
      at += 4;
      if (name.includes("/") || at + size > bytes.length) throw new Error("fonts.pack is damaged");
      FS.writeFile("/fonts/" + name, bytes.subarray(at, at + size));
      at += size;
    }
  }

  function fetchBytes(url, what) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(what + " " + url + ": HTTP " + r.status);
      return r.arrayBuffer();
    });
  }

  window.EaselStart = function (options) {
    const canvas = options.canvas;
    const env = Object.assign({}, options.env || {});
    const replay = options.replay || null;
    const easel = (window.easel = window.easel || {});
    Object.assign(easel, {
      frames: 0, done: false, exitStatus: undefined, checksums: undefined, error: undefined,
      output: [], errors: [],
    });
    if (replay) {
      env.EASEL_REPLAY = "/easel/replay.tape";
      if (!env.EASEL_CHECKSUMS) env.EASEL_CHECKSUMS = CHECKSUMS;
    }
    if (!window.crossOriginIsolated) {
      // Without the two headers there is no shared memory, and a program's threads cannot run.
      const e = new Error("the page is not cross-origin isolated: its server must send " +
        "Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp");
      easel.error = e.message;
      easel.exitStatus = -1;
      easel.done = true;
      return Promise.reject(e);
    }
    const fonts = fetchBytes(sharedBase + "fonts.pack", "the fonts");
    const tape = replay ? fetchBytes(replay, "the tape") : Promise.resolve(null);
    // A rejection seen only later must not be reported as unhandled in between.
    fonts.catch(() => {});
    tape.catch(() => {});

    let started = false, ended = false, running = false;
    let ctx = null, image = null;
    const held = new Set();

    function finish(status, error) {
      if (ended) return;
      if (running) present(); // the last frame the program handed over
      ended = true;
      running = false;
      if (error) easel.error = String(error);
      if (env.EASEL_CHECKSUMS) {
        try {
          easel.checksums = Module.FS.readFile(env.EASEL_CHECKSUMS, { encoding: "utf8" });
        } catch (e) {
          easel.checksums = "";
        }
      }
      easel.exitStatus = status;
      easel.done = true;
      if (options.onExit) options.onExit(status);
    }

    // Frames: the newest one the program handed over, once per animation frame.
    function present() {
      const ptr = running ? Module._easel_web_frame() : 0;
      if (ptr) {
        const w = Module._easel_web_frame_width(), h = Module._easel_web_frame_height();
        if (canvas.width !== w || canvas.height !== h || !image) {
          canvas.width = w;
          canvas.height = h;
          ctx = canvas.getContext("2d", { alpha: false });
          image = ctx.createImageData(w, h);
        }
        const heap = Module.HEAPU8 || HEAPU8; // eslint-disable-line no-undef
        image.data.set(heap.subarray(ptr, ptr + w * h * 4));
        ctx.putImageData(image, 0, 0);
        easel.frames++;
      }
      if (!ended) requestAnimationFrame(present);
    }

    function send(down, vk, m, cp) {
      if (!running || vk <= 0 || vk > 254) return;
      if (down) held.add(vk);
      else held.delete(vk);
      Module._easel_web_key(down ? 1 : 0, vk, m, cp);
    }
    function releaseAll() {
      for (const vk of Array.from(held)) send(false, vk, 0, 0);
    }

    easel.key = function (vk, down, ch) {
      const c = ch === undefined ? defaultChar(vk) : ch;
      send(!!down, vk, 0, down ? typed(c) : 0);
    };
    easel.state = function () {
      if (!running) return { paused: false, speed: 2, frames: 0, fps: 0 };
      return {
        paused: Module._easel_web_state(0) === 1,
        speed: Module._easel_web_state(1),
        frames: Module._easel_web_state(2),
        fps: Module._easel_web_state(3),
      };
    };
    easel.close = function () {
      if (running) Module._easel_web_close();
    };
    easel.file = function (path) {
      try {
        return Module.FS.readFile(path);
      } catch (e) {
        return null;
      }
    };

    // ---- Input from the canvas ----
    canvas.style.touchAction = "none";
    canvas.addEventListener("keydown", (e) => {
      if (browserKey(e) || !running) return;
      e.preventDefault();
      send(true, e.keyCode, mods(e), typed(e.key));
    });
    canvas.addEventListener("keyup", (e) => {
      if (browserKey(e) || !running) return;
      e.preventDefault();
      send(false, e.keyCode, mods(e), 0);
    });
    canvas.addEventListener("blur", releaseAll);
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) releaseAll();
    });

    // Page pixels under a pointer event (the element may be scaled by CSS).
    function at(e) {
      const r = canvas.getBoundingClientRect();
      const x = r.width > 0 ? ((e.clientX - r.left) * canvas.width) / r.width : 0;
      const y = r.height > 0 ? ((e.clientY - r.top) * canvas.height) / r.height : 0;
      return [Math.floor(x), Math.floor(y)];
    }
    // Touch acts as the left button.
    function buttons(e) {
      if (e.pointerType === "touch") return e.type === "pointerup" || e.type === "pointercancel" ? 0 : 1;
      return e.buttons & 7;
    }
    function pointer(kind) {
      return (e) => {
        if (!running) return;
        if (kind === 1) {
          canvas.focus({ preventScroll: true });
          try {
            canvas.setPointerCapture(e.pointerId);
          } catch (err) {
            // not capturable: the events still arrive while over the canvas
          }
        }
        if (kind !== 0 || e.pointerType !== "touch" || e.buttons) e.preventDefault();
        const [x, y] = at(e);
        Module._easel_web_mouse(kind, x, y, buttons(e), mods(e), 0);
      };
    }
    canvas.addEventListener("pointermove", pointer(0));
    canvas.addEventListener("pointerdown", pointer(1));
    canvas.addEventListener("pointerup", pointer(2));
    canvas.addEventListener("pointercancel", pointer(2));
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    canvas.addEventListener(
      "wheel",
      (e) => {
        if (!running) return;
        e.preventDefault();
        if (e.deltaY === 0) return;
        const [x, y] = at(e);
        const notches = Math.max(1, Math.round(Math.abs(e.deltaY) / (e.deltaMode === 0 ? 100 : 3)));
        Module._easel_web_mouse(3, x, y, e.buttons & 7, mods(e), (e.deltaY < 0 ? 120 : -120) * notches);
      },
      { passive: false },
    );
    window.addEventListener("pagehide", () => easel.close());

    // ---- The module ----
    const Module = (window.Module = {
      noExitRuntime: false,
      // The program's name (tapes and captures carry it) is its script's.
      thisProgram: "./" + options.script.replace(/^.*\//, "").replace(/\.js$/, ""),
      arguments: options.args || [],
      print: (line) => {
        easel.output.push(line);
        (options.onPrint || console.log)(line);
      },
      printErr: (line) => {
        easel.errors.push(line);
        (options.onPrintErr || console.warn)(line);
      },
      preRun: [
        function () {
          Module.addRunDependency("easel-files");
          Promise.all([fonts, tape])
            .then(([fontBytes, tapeBytes]) => {
              unpackFonts(Module.FS, fontBytes);
              Module.FS.mkdirTree("/easel");
              for (const dir of [env.EASEL_CAPTURE_PNG, env.EASEL_SCREENSHOT_DIR]) {
                if (dir) Module.FS.mkdirTree(String(dir));
              }
              if (tapeBytes) Module.FS.writeFile(env.EASEL_REPLAY, new Uint8Array(tapeBytes));
              for (const [k, v] of Object.entries(env)) Module.ENV[k] = String(v);
              Module.removeRunDependency("easel-files");
            })
            .catch((e) => {
              finish(-1, e.message || e);
              if (rejectStart) rejectStart(e);
            });
        },
      ],
      onRuntimeInitialized: () => {
        running = true;
        started = true;
        if (resolveStart) resolveStart();
      },
      easelWindow: (caption, width, height) => {
        easel.caption = caption;
        easel.width = width;
        easel.height = height;
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
          image = null;
        }
      },
      onExit: (status) => finish(status),
      onAbort: (what) => finish(-1, "the program stopped: " + what),
    });

    let resolveStart = null, rejectStart = null;
    const start = new Promise((resolve, reject) => {
      resolveStart = resolve;
      rejectStart = reject;
    });
    const script = document.createElement("script");
    script.src = options.script;
    script.onerror = () => {
      const e = new Error("the program " + options.script + " could not be loaded");
      finish(-1, e.message);
      rejectStart(e);
    };
    document.body.appendChild(script);
    requestAnimationFrame(present);
    return start.then(() => {
      if (!started) throw new Error("the program did not start");
    });
  };
})();
