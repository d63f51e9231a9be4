"""Start-up in odd places: each fault that keeps the window from showing is one line on stderr
naming the cause and what to do; captions keep every Windows-1252 character; 16-bit screens show
the true colours; a key pressed right after the window maps reaches the program."""

import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from xhelpers import XServer, _xlib  # noqa: E402

BUILD = os.environ["EASEL_BUILD_DIR"]
PROBE = os.path.join(BUILD, "tests", "input_probe")
TROOPS = os.path.join(BUILD, "programs", "troops")


def run_probe(env, *args, timeout=20):
    """Runs the probe expecting it to fail its open: (exit status, stderr lines)."""
    result = subprocess.run([PROBE, *args], env=env, capture_output=True, text=True,
                            timeout=timeout)
    return result.returncode, [line for line in result.stderr.splitlines() if line.strip()]


def without_display(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "EASEL_BACKEND")}
    env.update(extra)
    return env


def check_failed_open(name, status, lines, expected):
    assert status == 1, f"{name}: the open did not fail (status {status}, stderr {lines})"
    assert len(lines) == 1 and lines[0].startswith("easel: ") and expected in lines[0], \
        f"{name}: expected one line with {expected!r}, got {lines}"
    print(f"{name}: {lines[0]}")


def check_messages():
    """Every cause that keeps the window from opening, as one line; the open fails."""
    status, lines = run_probe(without_display())
    check_failed_open("no display", status, lines, "no display to show the window on")
    assert "EASEL_BACKEND=headless" in lines[0], "the message does not say what to do"

    status, lines = run_probe(without_display(DISPLAY=":4321"))
    check_failed_open("unreachable display", status, lines, "cannot reach the display (DISPLAY=:4321)")

    status, lines = run_probe(without_display(SDL_VIDEODRIVER="x11"))
    check_failed_open("forced driver", status, lines, "SDL_VIDEODRIVER=x11 cannot show a window")

    with XServer(640, 480, 24) as x:
        status, lines = run_probe(x.env(EASEL_BACKEND="sdl2"), "6")
        check_failed_open("small screen", status, lines,
                          "mode 6 needs a 800x600 window, larger than the 640x480 screen")

    with XServer(1280, 1024, 8) as x:
        status, lines = run_probe(x.env(EASEL_BACKEND="sdl2"))
        check_failed_open("8-bit screen", status, lines, "pixels cannot be written")


def check_bogus_backend_and_caption():
    """An unknown backend is named once and the default is used; the title holds the UTF-8 of
    every Windows-1252 byte (the five unassigned ones map to the control points they name)."""
    caption = bytes(range(0x80, 0x100)) + b" CAPTION"
    expected = "".join(bytes([b]).decode("cp1252") if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                       else chr(b) for b in caption).encode()
    with XServer() as x:
        proc = subprocess.Popen([PROBE, "4", caption.hex()], env=x.env(EASEL_BACKEND="bogus"),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            assert proc.stdout.readline().strip() == "ready sdl2:x11", "the default backend"
            wid = x.wait_window("CAPTION$")
            X, display, _ = _xlib()
            d = display.Display(x.display)
            try:
                window = d.create_resource_object("window", wid)
                utf8 = d.intern_atom("UTF8_STRING")
                for name in ("_NET_WM_NAME", "_NET_WM_ICON_NAME"):
                    prop = window.get_full_property(d.intern_atom(name), utf8)
                    got = bytes(prop.value) if prop else b""
                    assert got == expected, f"{name}: {got!r}, expected {expected!r}"
            finally:
                d.close()
            print("caption: all 128 high bytes arrive in _NET_WM_NAME and _NET_WM_ICON_NAME")
            x.close_window(wid)
            assert proc.wait(timeout=10) == 0
            lines = [line for line in proc.stderr.read().splitlines() if line.strip()]
            assert lines == ["easel: EASEL_BACKEND=bogus is not a backend (use sdl2 or headless); "
                             "using sdl2"], lines
            print(f"bogus backend: {lines[0]}")
        finally:
            if proc.poll() is None:
                proc.kill()


def near(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def check_sixteen_bit_screen():
    """troops' yellow soldiers, red rings and green lines on a 16-bit screen."""
    with XServer(1280, 1024, 16) as x:
        proc = subprocess.Popen([TROOPS], env=x.env(EASEL_BACKEND="sdl2"),
                                stderr=subprocess.PIPE, text=True)
        try:
            wid = x.wait_window("^MISCARI DE TRUPE$")
            # A drag around the crowd selects it (red rings); the program reads the mouse once
            # a frame, so the press and the end of the drag are held for a few frames.
            x.press(wid, 100, 40, button=1)
            x.settle(0.2)
            x.move(wid, 400, 300)
            x.move(wid, 700, 570)
            x.settle(0.3)
            x.release(wid, 700, 570, button=1)
            wanted = {"yellow": (252, 252, 0), "red": (252, 0, 0), "green": (0, 112, 0)}
            deadline = time.monotonic() + 10
            while True:
                colours = x.screenshot(wid).colours()
                missing = [n for n, c in wanted.items() if not any(near(c, s) for s in colours)]
                if not missing:
                    break
                assert time.monotonic() < deadline, f"16-bit screen: no {missing} in {colours}"
                time.sleep(0.2)
            print(f"16-bit screen: {len(colours)} colours, yellow, red and green among them")
            x.key(wid, "a")
            assert proc.wait(timeout=10) == 0
            assert proc.stderr.read().strip() == ""
        finally:
            if proc.poll() is None:
                proc.kill()


def check_early_key(runs=10):
    """A key pressed 50 ms after the window maps reaches the program, every time."""
    with XServer() as x:
        for run in range(runs):
            proc = subprocess.Popen([PROBE], env=x.env(EASEL_BACKEND="sdl2"),
                                    stdout=subprocess.PIPE, text=True)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True)
            reader.start()
            try:
                wid = x.wait_window("^INPUT PROBE$")
                time.sleep(0.05)
                x.key(wid, "a")
                deadline = time.monotonic() + 10
                while "key 97\n" not in lines:
                    assert time.monotonic() < deadline, f"run {run}: the key was lost: {lines}"
                    time.sleep(0.02)
                x.close_window(wid)
                assert proc.wait(timeout=10) == 0
            finally:
                if proc.poll() is None:
                    proc.kill()
    print(f"early key: {runs} of {runs} keys sent 50 ms after the window mapped arrived")


def main():
    check_messages()
    check_bogus_backend_and_caption()
    check_sixteen_bit_screen()
    check_early_key()


if __name__ == "__main__":
    main()
