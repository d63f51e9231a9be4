"""magfield_a in a real window: caption, grey field strokes, white "1" and red "-1" poles, a pole
dragged with the left button, and both ways of ending it."""

from xhelpers import out_path

CAPTION = "^CAMP MAGNETIC$"
GREY = (168, 168, 168)
WHITE = (252, 252, 252)
RED = (252, 0, 0)
BLACK = (0, 0, 0)
TARGET = (150, 150)


def label_columns(shot, centre, colour):
    """The columns, relative to the centre, that hold label pixels of this colour inside the
    disc (the outline itself lies 22 pixels out)."""
    cx, cy = centre
    columns = set()
    for y in range(cy - 17, cy + 17):
        for x in range(cx - 17, cx + 17):
            if (x - cx) ** 2 + (y - cy) ** 2 < 18 * 18 and shot.pixel(x, y) == colour:
                columns.add(x - cx)
    return columns


def counts(shot):
    return {name: shot.count(c) for name, c in (("grey", GREY), ("white", WHITE), ("red", RED))}


def field_drawn(shot):
    c = counts(shot)
    return c["grey"] > 5000 and c["white"] > 300 and c["red"] > 300


def rim_colour(shot):
    """The one colour of the outline of a disc centred on the target (another disc drawn to it
    may touch it at one point), or None."""
    cx, cy = TARGET
    rim = [shot.pixel(cx + dx, cy + dy) for dx, dy in ((22, 0), (-22, 0), (0, 22), (0, -22))]
    colour = max((WHITE, RED), key=rim.count)
    return colour if rim.count(colour) >= 3 and label_columns(shot, TARGET, colour) else None


def test_a_pole_follows_the_held_button_and_a_key_ends_it(x, launch):
    proc = launch("magfield_a")
    wid = x.wait_sized(CAPTION, (800, 600))
    shot = x.wait_shot(wid, field_drawn, "the field and the poles", save=out_path("magfield_a.png"))
    colours = shot.colours()
    assert colours <= {GREY, WHITE, RED, BLACK}, sorted(colours)[:8]
    print(f"pixels: {counts(shot)}")

    # A press in the middle takes the nearest pole; it follows the pointer to the target and
    # stays there while the button is held.
    x.press(wid, 400, 300)
    x.move(wid, *TARGET)
    held = x.wait_shot(wid, rim_colour, "a pole at the pointer", save=out_path("magfield_a_drag.png"))
    colour = rim_colour(held)
    # Its label, in its colour, inside the disc: "1" is a narrow digit, "-1" adds a minus
    # sign to its left.
    columns = label_columns(held, TARGET, colour)
    span = max(columns) - min(columns) + 1
    print(f"dragged pole: {'white' if colour == WHITE else 'red'}, label {span} pixels wide")
    if colour == WHITE:
        assert span <= 12, span
    else:
        assert span >= 14, span
    x.release(wid, *TARGET)

    x.end_with_key(proc, wid, "a")


def test_the_close_box_ends_it(x, launch):
    proc = launch("magfield_a")
    wid = x.wait_window(CAPTION)
    x.wait_shot(wid, field_drawn, "the field and the poles")
    x.end_with_close(proc, wid)
