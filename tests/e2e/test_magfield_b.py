"""magfield_b in a real window: caption, white "+" and "-" pole labels over yellow-shaded tracer
strokes, a pole pulled to the pointer and following it, space, and the keys that do and do not
end it (the close box does not)."""

from xhelpers import out_path, still_running

CAPTION = "^CAMP MAGNETIC$"
WHITE = (252, 252, 252)
BLACK = (0, 0, 0)


def white_in(shot, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if shot.pixel(x, y) == WHITE)


def yellowish(colour):
    """A stroke shade: red and green alike, little blue (the shades come from EaselRgb(v, v, 0))."""
    r, g, b = colour
    return colour not in (WHITE, BLACK) and abs(r - g) <= 64 and b <= max(r, g)


def shades(shot):
    return sum(shot.count(c) for c in shot.colours() if yellowish(c))


def label_at(point):
    """Whether a pole's label (bottom 10 pixels below the pole) stands at the point."""
    px, py = point
    return lambda shot: white_in(shot, px - 10, py - 16, px + 10, py + 10) >= 6


def test_poles_follow_the_pointer_space_and_escape(x, launch):
    proc = launch("magfield_b")
    wid = x.wait_sized(CAPTION, (800, 600))
    # Fifteen "+" or "-" labels over thousands of stroke pixels (the strokes build up).
    shot = x.wait_shot(wid, lambda s: s.count(WHITE) >= 15 * 6 and shades(s) > 3000,
                       "the labels and the strokes", save=out_path("magfield_b.png"))
    others = [c for c in shot.colours() if c not in (WHITE, BLACK) and not yellowish(c)]
    print(f"white label pixels {shot.count(WHITE)}, stroke pixels {shades(shot)}, "
          f"other colours {others[:6]}")

    # Any button pulls the nearest pole to the pointer; its label follows while the button is
    # held.
    for point in ((400, 300), (200, 450), (650, 120)):
        if point == (400, 300):
            x.press(wid, *point)
        else:
            x.move(wid, *point)
        x.wait_shot(wid, label_at(point), f"a pole's label at {point}",
                    save=out_path("magfield_b_drag.png"))
    x.release(wid, 650, 120)

    # Space puts every tracer on a +1 pole centre, where that pole's own term is left out:
    # the program goes on drawing.
    x.key(wid, "space")
    x.wait_shot(wid, lambda s: shades(s) > 1000, "strokes after space",
                save=out_path("magfield_b_space.png"))

    # Neither an ordinary key, an arrow key nor the close box ends it; Escape does.
    x.key(wid, "a", "Up")
    x.close_window(wid)
    assert still_running(proc, 1.0), "ended without Escape"
    x.end_with_key(proc, wid, "Escape")
