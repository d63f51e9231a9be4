"""The view in a real window: EASEL_SCALE=2 with the control strip and EASEL_FULLSCREEN=1, driven
by xdotool on a 1920x1080 Xvfb. The input probe (a 640x480 program that prints the mouse state
it reads) must see its own coordinates through the enlarged window; clicks on the strip and on
the black borders never reach it; the strip's play/pause button holds and releases it.

Pictures of both windows are written to $EASEL_E2E_OUT (view-scale2.png, view-fullscreen.png)."""

import queue
import re
import subprocess
import threading

import pytest

from xhelpers import PATIENCE, XServer, build_path, out_path, wait_exit, wait_for

PROBE = build_path("tests", "input_probe")
STRIP = 40  # rows of the strip, in page pixels


class Probe:
    """The probe's stdout ("mouse b x y" lines) and stderr, each read on a thread."""

    def __init__(self, launch, **env):
        self.proc = launch(PROBE, popen={"stdout": subprocess.PIPE, "stderr": subprocess.PIPE,
                                         "text": True}, **env)
        self.out, self.err = queue.Queue(), queue.Queue()
        for stream, q in ((self.proc.stdout, self.out), (self.proc.stderr, self.err)):
            threading.Thread(target=self._read, args=(stream, q), daemon=True).start()

    @staticmethod
    def _read(stream, q):
        for line in stream:
            q.put(line.strip())

    def next_mouse(self, buttons=None):
        """The next "mouse" line, or with buttons the next one with those buttons held (the
        pointer's moves before a click report buttons 0)."""
        while True:
            line = self.out.get(timeout=PATIENCE)
            print("  probe:", line)
            if line.startswith("mouse ") and (buttons is None or line.split()[1] == buttons):
                return line

    def wait_err(self, pattern):
        while True:
            line = self.err.get(timeout=PATIENCE)
            print("  stderr:", line)
            if re.search(pattern, line):
                return line

    def ready(self):
        while not self.out.get(timeout=PATIENCE).startswith("ready"):
            pass

    def mouse_lines(self):
        out = []
        while not self.out.empty():
            line = self.out.get()
            if line.startswith("mouse "):
                out.append(line)
        return out

    def end(self, x, wid):
        x.close_window(wid)
        assert wait_exit(self.proc) == 0


def click(x, wid, probe, wx, wy, where):
    """Presses and releases the left button at window (wx, wy); the probe, which polls, must
    see each at page coordinates `where`."""
    x.press(wid, wx, wy)
    assert probe.next_mouse("1") == f"mouse 1 {where}"
    x.release(wid, wx, wy)
    assert probe.next_mouse() == f"mouse 0 {where}"


def scaled(x, wid, probe):
    _, _, width, height = x.window_geometry(wid)
    assert (width, height) == (1280, 2 * (480 + STRIP)), (width, height)
    print(f"EASEL_SCALE=2 with the strip: a {width}x{height} window for a 640x480 page")

    # A click on the page's pixel (100, 50), which covers window pixels 200..201 x 100..101.
    click(x, wid, probe, 201, 101, "100 50")
    click(x, wid, probe, 1279, 959, "639 479")
    print("clicks land on page (100, 50) and (639, 479)")

    shot = x.screenshot(wid)
    shot.save_png(out_path("view-scale2.png"))
    assert shot.pixel(640, 900) == (0, 0, 0), "the probe's page is black"
    strip_colours = {shot.pixel(px, py) for px in range(0, 1280, 7) for py in range(960, 1040, 5)}
    assert len(strip_colours) >= 3, strip_colours

    # The strip's play/pause button (its first button, from page x 4): the probe rests at its
    # next frame; a second press lets it go on. Neither press reaches the probe.
    x.click(wid, 2 * 30, 2 * (480 + STRIP // 2))
    probe.wait_err(r"paused at frame \d+")
    x.click(wid, 2 * 30, 2 * (480 + STRIP // 2))
    x.move(wid, 2 * 300, 2 * 200)
    assert probe.next_mouse() == "mouse 0 300 200", "the probe runs again"
    assert probe.mouse_lines() == []
    print("the strip's play/pause held and released the probe; its clicks never reached it")

    # The strip's full-screen button (the rightmost: page x 580..635): the window
    # covers the screen, the page keeps its aspect, and clicks still map back.
    x.click(wid, 2 * 608, 2 * (480 + STRIP // 2))
    wait_for(lambda: x.window_geometry(wid)[2:] == (1920, 1080), "a full-screen window")
    # 640x520 (page and strip) fitted into 1920x1080: 1329x1080 from x = 295.
    scale = 1080 / 520
    wx, wy = 295 + int(320 * scale) + 1, int(240 * scale) + 1
    def repainted():
        shot = x.screenshot(wid)
        return shot.width == 1920 and shot.pixel(200, 1075) == (0, 0, 0) and \
            shot.pixel(300, 1075) != (0, 0, 0)  # a black border, then the strip
    wait_for(repainted, "the page and strip in full screen")
    x.screenshot(wid).save_png(out_path("view-strip-fullscreen.png"))
    click(x, wid, probe, wx, wy, "320 240")
    print("the strip's full-screen button: 1920x1080, and clicks still land on the page")


def fullscreen(x, wid, probe):
    _, _, width, height = x.window_geometry(wid)
    assert (width, height) == (1920, 1080), (width, height)
    # 640x480 fitted into 1920x1080: 1440x1080 from x = 240, 2.25 screen pixels a page pixel.
    x.click(wid, 100, 500)  # the left border: outside the client area
    click(x, wid, probe, 240 + 720, 540, "320 240")
    shot = x.screenshot(wid)
    shot.save_png(out_path("view-fullscreen.png"))
    print("full screen: borders ignored, (960, 540) is page (320, 240)")


@pytest.fixture
def x():
    """A 1920x1080 Xvfb: room for a 640x480 page at scale 2 with the strip."""
    with XServer(1920, 1080) as server:
        yield server


@pytest.mark.parametrize("env, check", [
    ({"EASEL_SCALE": "2", "EASEL_CONTROLS": "1"}, scaled),
    ({"EASEL_FULLSCREEN": "1"}, fullscreen),
], ids=["scale2-strip", "fullscreen"])
def test_view(x, launch, env, check):
    probe = Probe(launch, **env)
    wid = x.wait_window("^INPUT PROBE$")
    probe.ready()
    check(x, wid, probe)
    probe.end(x, wid)
