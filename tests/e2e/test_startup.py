"""Start-up in odd places: each fault that keeps the window from showing is one line on stderr
naming the cause and what to do; captions keep every Windows-1252 character; 16-bit screens show
the true colours; a key pressed right after the window maps reaches the program."""

import os
import subprocess
import threading
import time

import pytest

from xhelpers import XServer, _xlib, build_path, wait_exit, wait_for

PROBE = build_path("tests", "input_probe")


def without_display(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "EASEL_BACKEND")}
    env.update(extra)
    return env


def failed_open(env, *args):
    """Runs the probe, which ends with 1 when its open fails; its stderr lines."""
    result = subprocess.run([PROBE, *args], env=env, capture_output=True, text=True, timeout=60)
    lines = [line for line in result.stderr.splitlines() if line.strip()]
    assert result.returncode == 1, f"the open did not fail (status {result.returncode}): {lines}"
    return lines


CASES = [
    # (name, X screen or None, environment, probe arguments, expected words)
    ("no display", None, {}, (), "no display to show the window on (DISPLAY and WAYLAND_DISPLAY"),
    ("unreachable display", None, {"DISPLAY": ":4321"}, (),
     "cannot reach the display (DISPLAY=:4321)"),
    ("forced driver", None, {"SDL_VIDEODRIVER": "x11"}, (),
     "SDL_VIDEODRIVER=x11 cannot show a window"),
    ("small screen", (640, 480, 24), {}, ("6",),
     "mode 6 needs a 800x600 window, larger than the 640x480 screen"),
    ("8-bit screen", (1280, 1024, 8), {}, (), "pixels cannot be written"),
]


@pytest.mark.parametrize("name,screen,env,args,expected", CASES, ids=[c[0] for c in CASES])
def test_a_window_that_cannot_show_is_one_line_and_a_failed_open(name, screen, env, args,
                                                                  expected):
    if screen is None:
        lines = failed_open(without_display(**env), *args)
    else:
        with XServer(*screen) as x:
            lines = failed_open(x.env(EASEL_BACKEND="sdl2", **env), *args)
    assert len(lines) == 1 and lines[0].startswith("easel: ") and expected in lines[0], lines
    assert "EASEL_BACKEND=headless" in lines[0] or "choose" in lines[0], "what to do is missing"
    print(f"{name}: {lines[0]}")


def test_a_demo_without_a_window_ends_at_once():
    """A demo whose window cannot be opened says why and ends with status 1, instead of running
    unseen where no key can reach it."""
    result = subprocess.run([build_path("programs", "blackhole")], env=without_display(),
                            capture_output=True, text=True, timeout=60)
    lines = [line for line in result.stderr.splitlines() if line.strip()]
    assert result.returncode == 1, f"status {result.returncode}: {lines}"
    assert len(lines) == 1 and "no display to show the window on" in lines[0], lines


def test_unknown_backend_is_named_and_the_caption_keeps_every_byte(x):
    """An unknown backend is named once and the default is used; the title holds the UTF-8 of
    every Windows-1252 byte (the five unassigned ones are the control points of their value)."""
    caption = bytes(range(0x80, 0x100)) + b" CAPTION"
    expected = "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252")
                       for b in caption).encode()
    proc = subprocess.Popen([PROBE, "4", caption.hex()], env=x.env(EASEL_BACKEND="bogus"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert proc.stdout.readline().strip() == "ready sdl2:x11"
        wid = x.wait_window("CAPTION$")
        _, display, _ = _xlib()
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
        x.close_window(wid)
        assert wait_exit(proc) == 0
        lines = [line for line in proc.stderr.read().splitlines() if line.strip()]
        assert lines == ["easel: EASEL_BACKEND=bogus is not a backend (use sdl2 or headless); "
                         "using sdl2"], lines
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def near(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def test_a_sixteen_bit_screen_shows_the_colours():
    """troops' yellow soldiers, red rings and green lines, on a 16-bit screen."""
    wanted = {"yellow": (252, 252, 0), "red": (252, 0, 0), "green": (0, 112, 0)}
    with XServer(1280, 1024, 16) as x:
        proc = subprocess.Popen([build_path("programs", "troops")],
                                env=x.env(EASEL_BACKEND="sdl2"), stderr=subprocess.PIPE, text=True)
        try:
            wid = x.wait_window("^MISCARI DE TRUPE$")
            # A drag around the crowd selects it (red rings); the program reads the mouse once a
            # frame, so the press and the end of the drag are held for a few frames.
            x.press(wid, 100, 40, button=1)
            x.settle(0.2)
            x.move(wid, 400, 300)
            x.move(wid, 700, 570)
            x.settle(0.3)
            x.release(wid, 700, 570, button=1)
            x.wait_shot(wid, lambda shot: all(any(near(c, s) for s in shot.colours())
                                              for c in wanted.values()),
                        "yellow, red and green on the 16-bit screen")
            x.key(wid, "a")
            assert wait_exit(proc) == 0
            assert proc.stderr.read().strip() == ""
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def test_a_key_pressed_as_the_window_maps_reaches_the_program(x, runs=10):
    """A key pressed 50 ms after the window maps reaches the program, every time."""
    for run in range(runs):
        proc = subprocess.Popen([PROBE], env=x.env(EASEL_BACKEND="sdl2"), stdout=subprocess.PIPE,
                                text=True)
        lines = []
        threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True).start()
        try:
            wid = x.wait_window("^INPUT PROBE$")
            time.sleep(0.05)
            x.key(wid, "a")
            wait_for(lambda: "key 97\n" in lines, f"the key of run {run} ({lines})")
            x.close_window(wid)
            assert wait_exit(proc) == 0
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
