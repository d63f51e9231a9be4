"""The launcher in a real window: its list on the screen, a demo started by a click and ended
by a key, and Escape ending the launcher."""

from xhelpers import out_path, wait_exit, wait_for

TOP, ROW = 52, 36  # launcher.h: kTop, kRowHeight
YELLOW, WHITE = (252, 252, 84), (252, 252, 252)


def title_pixels(shot):
    return sum(1 for y in range(10, 40) for xx in range(16, 150)
               if shot.pixel(xx, y)[0] > 200 and shot.pixel(xx, y)[2] < 150)


def test_list_click_start_and_escape(x, launch):
    launcher = launch("launcher")
    wid = x.wait_sized("^easel demos$", (800, 600))
    # The first picture may take a moment (fonts are looked up at the first text).
    shot = x.wait_shot(wid, lambda s: title_pixels(s) > 100, "the yellow title",
                       save=out_path("launcher.png"))
    names = [sum(1 for y in range(TOP + r * ROW, TOP + (r + 1) * ROW) for xx in range(16, 150)
                 if shot.pixel(xx, y) == WHITE) for r in range(14)]
    assert sum(1 for n in names if n > 30) >= 8, names  # the built demos' names in white
    print(f"launcher: window 800x600, title and {sum(1 for n in names if n > 30)} demo names "
          f"in white (screenshot {out_path('launcher.png')})")

    # A press on the first row starts blackhole; it runs as its own program. The launcher
    # polls the mouse once a frame, so the button stays down until the demo's window shows.
    y = TOP + ROW // 2
    x.press(wid, 300, y)
    demo = x.wait_window("^GAURA NEAGRA$", timeout=60)
    x.release(wid, 300, y)
    ring = x.wait_shot(demo, lambda s: s.count(WHITE) > 500, "blackhole's rings").count(WHITE)
    assert launcher.poll() is None
    x.key(demo, "space")
    wait_for(lambda: not x.window_exists(demo), "blackhole's window to close")
    x.screenshot(wid).save_png(out_path("launcher-after.png"))
    print(f"click on row 1: blackhole started ({ring} white ring pixels), ended by a key; "
          f"launcher still open")

    x.key(wid, "Escape")
    assert wait_exit(launcher) == 0
    print("Escape: launcher ended with 0")
