"""blackhole in a real window: caption, white rings, and both ways of ending it."""

import time

from xhelpers import out_path, wait_exit

CAPTION = "^GAURA NEAGRA$"
WHITE = (252, 252, 252)


def rings_drawn(shot):
    return shot.count(WHITE) > 500


def test_rings_and_a_key_ending_it(x, launch):
    proc = launch("blackhole")
    wid = x.wait_sized(CAPTION, (800, 600))
    # The first frame shows a blank page; slow builds (sanitizers) take a while to start.
    shot = x.wait_shot(wid, rings_drawn, "the white rings", save=out_path("blackhole.png"))
    colours = shot.colours()
    assert colours <= {WHITE, (0, 0, 0)}, sorted(colours)[:8]
    start = time.monotonic()
    x.key(wid, "space")
    assert wait_exit(proc) == 0
    print(f"key press: ended with 0 after {time.monotonic() - start:.2f} s")


def test_the_close_box_ends_it(x, launch):
    proc = launch("blackhole")
    wid = x.wait_window(CAPTION)
    x.wait_shot(wid, rings_drawn, "the white rings")
    start = time.monotonic()
    x.close_window(wid)
    assert wait_exit(proc) == 0
    print(f"close request: ended with 0 after {time.monotonic() - start:.2f} s")
