"""binarystars in a real 640 x 480 window: caption, the two yellow stars drawn as thick rings and
moving, coloured planets around them, and both ways of ending it."""

from xhelpers import out_path

CAPTION = "^FIZICA SISTEMELOR SOLARE BINARE$"
YELLOW, BLACK = (252, 252, 0), (0, 0, 0)
# Default palette entries 1..12, the planets' colours.
PLANET_COLOURS = {(0, 0, 168), (0, 168, 0), (0, 168, 168), (168, 0, 0), (168, 0, 168),
                  (168, 84, 0), (168, 168, 168), (84, 84, 84), (84, 84, 252), (84, 252, 84),
                  (84, 252, 252), (252, 84, 84)}


def yellow_centre(shot):
    """Mean position of the yellow (star) pixels and how many there are."""
    xs = ys = n = 0
    rgb, w = shot.rgb, shot.width
    for i in range(0, len(rgb), 3):
        if rgb[i] == 252 and rgb[i + 1] == 252 and rgb[i + 2] == 0:
            xs += (i // 3) % w
            ys += (i // 3) // w
            n += 1
    return (xs / n if n else None, ys / n if n else None), n


def changed_pixels(a, b):
    return sum(1 for i in range(0, len(a.rgb), 3) if a.rgb[i:i + 3] != b.rgb[i:i + 3])


def test_stars_and_planets_move_and_a_key_ends_it(x, launch):
    proc = launch("binarystars")
    wid = x.wait_sized(CAPTION, (640, 480))
    first = x.wait_shot(wid, lambda s: yellow_centre(s)[1] > 0, "the stars")
    (cx, cy), stars = yellow_centre(first)
    # Two rings of radius 8 drawn 3 pixels wide: about 2 x 3 x 2 pi x 8 pixels.
    assert 200 <= stars <= 400, f"{stars} yellow pixels"
    # The pair turns about its centre of mass, (320, 220).
    assert abs(cx - 320) < 15 and abs(cy - 220) < 15, (cx, cy)
    colours = first.colours()
    assert colours <= PLANET_COLOURS | {YELLOW, BLACK}, sorted(colours)
    later = x.wait_shot(wid, lambda s: changed_pixels(first, s) > 100, "the bodies moving",
                        save=out_path("binarystars.png"))
    print(f"bodies: {stars} star pixels around ({cx:.0f}, {cy:.0f}), "
          f"{changed_pixels(first, later)} pixels moved")

    x.end_with_key(proc, wid, "q")


def test_the_close_box_ends_it(x, launch):
    proc = launch("binarystars")
    wid = x.wait_window(CAPTION)
    x.wait_shot(wid, lambda s: yellow_centre(s)[1] > 0, "the stars")
    x.end_with_close(proc, wid)
