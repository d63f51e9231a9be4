"""pursuit in a real window: caption, an empty start, a click that launches a missile which
chases the pointer, and both ways of ending it."""

from xhelpers import out_path

CAPTION = "^RACHETE DE URMARIRE$"
BLACK = (0, 0, 0)
YELLOW = (252, 252, 0)       # the bearing line
LIGHT_BLUE = (180, 216, 252)  # the target marker
LAUNCH, POINTER = (150, 300), (600, 300)


def centroid(shot, colour):
    """Mean position of the pixels of one colour, and how many there are."""
    xs = ys = n = 0
    for y in range(shot.height):
        for x in range(shot.width):
            if shot.pixel(x, y) == colour:
                xs, ys, n = xs + x, ys + y, n + 1
    return (xs / n, ys / n, n) if n else (None, None, 0)


def launch_missile(x, wid, where):
    """A click as a person makes it: the program polls the latest mouse event once a frame,
    so the button stays down until a missile shows."""
    x.press(wid, *where)
    x.wait_shot(wid, lambda s: s.colours() != {BLACK}, "a missile after the press")
    x.release(wid, *where)


def chasing(shot):
    """The missile circles the pointer: its bearing line near it, the marker beside it and
    a fading green trail."""
    mx, my, n = centroid(shot, YELLOW)
    greens = {c for c in shot.colours() if c[0] == 0 and c[2] == 0 and c[1] > 0}
    return (n > 20 and abs(mx - POINTER[0]) < 120 and abs(my - POINTER[1]) < 120
            and shot.pixel(POINTER[0] + 10, POINTER[1]) == LIGHT_BLUE and len(greens) >= 3)


def test_a_click_launches_a_missile_that_chases_the_pointer(x, launch):
    proc = launch("pursuit")
    wid = x.wait_sized(CAPTION, (800, 600))

    # Nothing flies yet, so nothing is drawn, not even the target marker (however long the
    # program has been running).
    x.move(wid, *POINTER)
    x.settle(0.5)
    empty = x.screenshot(wid)
    assert empty.colours() == {BLACK}, sorted(empty.colours())[:8]

    # A click launches a missile where it was made; with the pointer moved away, the
    # missile flies over and circles it.
    launch_missile(x, wid, LAUNCH)
    x.move(wid, *POINTER)
    shot = x.wait_shot(wid, chasing, "the missile circling the pointer",
                       save=out_path("pursuit.png"))
    mx, my, n = centroid(shot, YELLOW)
    print(f"bearing line: {n} pixels around ({mx}, {my})")

    x.end_with_key(proc, wid, "Escape")


def test_the_close_box_ends_it_with_a_missile_flying(x, launch):
    proc = launch("pursuit")
    wid = x.wait_window(CAPTION)
    launch_missile(x, wid, LAUNCH)
    x.end_with_close(proc, wid)
