"""blackhole in a real window: caption, white rings, and both ways of ending it."""

from xhelpers import out_path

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
    x.end_with_key(proc, wid, "space")


def test_the_close_box_ends_it(x, launch):
    proc = launch("blackhole")
    wid = x.wait_window(CAPTION)
    x.wait_shot(wid, rings_drawn, "the white rings")
    x.end_with_close(proc, wid)
