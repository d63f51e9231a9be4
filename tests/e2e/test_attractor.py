"""attractor in a real window: caption, white balls, balls gathering at a held left button,
and both ways of ending it."""

from xhelpers import out_path

CAPTION = "^ATRACTOR$"
WHITE = (252, 252, 252)
BLACK = (0, 0, 0)
CENTRE = (400, 300)


def white_near(shot, centre, radius):
    """White pixels within radius of centre."""
    cx, cy = centre
    n = 0
    for y in range(cy - radius, cy + radius + 1):
        for x in range(cx - radius, cx + radius + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and shot.pixel(x, y) == WHITE:
                n += 1
    return n


def balls_drawn(shot):
    return shot.count(WHITE) > 2000


def test_balls_gather_at_the_held_button_and_a_key_ends_it(x, launch):
    proc = launch("attractor")
    wid = x.wait_sized(CAPTION, (800, 600))
    before = x.wait_shot(wid, balls_drawn, "more than 2000 white pixels")
    colours = before.colours()
    assert colours <= {WHITE, BLACK}, sorted(colours)[:8]

    # Hold the left button: the balls within 100 pixels gather into a disc around it;
    # the balls farther out stay where they were.
    near_before = white_near(before, CENTRE, 40)
    x.press(wid, *CENTRE)
    after = x.wait_shot(wid, lambda s: white_near(s, CENTRE, 40) >= near_before + 100,
                        "the balls gathering at the pointer", save=out_path("attractor.png"))
    print(f"white pixels within 40 px of the pointer: {near_before} -> "
          f"{white_near(after, CENTRE, 40)}")
    far_before = before.count(WHITE) - white_near(before, CENTRE, 130)
    far_after = after.count(WHITE) - white_near(after, CENTRE, 130)
    print(f"white pixels beyond 130 px: {far_before} -> {far_after}")
    assert abs(far_after - far_before) <= 40, (far_before, far_after)
    x.release(wid, *CENTRE)

    x.end_with_key(proc, wid, "space")


def test_the_close_box_ends_it(x, launch):
    proc = launch("attractor")
    wid = x.wait_window(CAPTION)
    x.wait_shot(wid, balls_drawn, "the balls")
    x.end_with_close(proc, wid)
