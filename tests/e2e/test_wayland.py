"""Every program under a Wayland compositor, without X: weston nested in the test's Xvfb (its
X11 backend gives it a seat fed by xdotool), SDL on its Wayland driver. Each program must show
its window (pictures are taken of weston's output) and end on a held Escape, which also checks
that keys and their repeats reach it (galaxies ends on its fourth key)."""

import json
import os
import shutil
import subprocess
import tempfile

import pytest

from xhelpers import out_path, program, wait_exit, wait_for

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
with open(os.path.join(SOURCE, "programs", "programs.json")) as manifest:
    PROGRAMS = sorted({p["name"] for p in json.load(manifest)["programs"]} | {"launcher"})
# weston's desktop: one plain colour, no panel, no fade-in.
BACKGROUND = (0x33, 0x66, 0x99)
WESTON_INI = f"""[core]
idle-time=0
[shell]
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
panel-position=none
startup-animation=none
"""
SIZE = (1200, 960)


@pytest.fixture
def weston(x):
    """A weston compositor in a window of the test's X server; yields (environment for its
    clients, id of its X window)."""
    if shutil.which("weston") is None:
        pytest.skip("weston is not installed (tools/install-deps.sh installs it)")
    runtime = tempfile.mkdtemp(prefix="easel-xdg-")
    os.chmod(runtime, 0o700)
    config = os.path.join(runtime, "weston.ini")
    with open(config, "w") as f:
        f.write(WESTON_INI)
    socket = "wayland-easel"
    proc = subprocess.Popen(["weston", "--backend=x11-backend.so", f"--socket={socket}",
                             f"--width={SIZE[0]}", f"--height={SIZE[1]}", "--use-pixman",
                             f"--config={config}"],
                            env=x.env(XDG_RUNTIME_DIR=runtime), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: os.path.exists(os.path.join(runtime, socket)), "weston's socket")
        wid = int(x.run("xdotool", "search", "--sync", "--onlyvisible", "--class", "weston",
                        timeout=30).split()[0])
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY",)}
        env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket, SDL_VIDEODRIVER="wayland",
                   EASEL_BACKEND="sdl2")
        yield env, wid
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(runtime, ignore_errors=True)


def window_box(shot):
    """(left, top, right, bottom) of the rows and columns that are mostly not the desktop
    (the pointer, a few pixels across, is not counted), or None."""
    bg = bytes(BACKGROUND)
    w, h = shot.width, shot.height
    rows, cols = [0] * h, [0] * w
    for y in range(h):
        row = shot.rgb[3 * y * w:3 * (y + 1) * w]
        if row == bg * w:
            continue
        for i in range(0, 3 * w, 3):
            if row[i:i + 3] != bg:
                rows[y] += 1
                cols[i // 3] += 1
    ys = [y for y, n in enumerate(rows) if n >= 100]
    xs = [x for x, n in enumerate(cols) if n >= 100]
    return (min(xs), min(ys), max(xs), max(ys)) if xs and ys else None


@pytest.mark.parametrize("name", PROGRAMS)
def test_shows_and_ends_on_escape_under_wayland(x, weston, name):
    env, wid = weston
    wait_for(lambda: window_box(x.screenshot(wid)) is None, "weston's empty desktop")
    proc = subprocess.Popen([program(name)], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        def window_drawn():
            shot = x.screenshot(wid)
            box = window_box(shot)
            if box is None or box[2] - box[0] < 300 or box[3] - box[1] < 190:
                return None
            return shot, box

        shot, box = wait_for(window_drawn, f"{name}'s window on weston")
        shot.save_png(out_path(f"wayland_{name}.png"))
        # A click gives the window the keyboard; Escape is held until the program ends.
        x.xdotool("mousemove", "--window", wid, (box[0] + box[2]) // 2, (box[1] + box[3]) // 2,
                  "click", 1)
        x.xdotool("keydown", "Escape")
        try:
            status = wait_exit(proc)
        finally:
            x.xdotool("keyup", "Escape")
        assert status == 0, f"{name} ended with {status}: {proc.stderr.read()}"
        print(f"{name}: {box[2] - box[0] + 1}x{box[3] - box[1] + 1} window shown, "
              f"Escape ended it")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
