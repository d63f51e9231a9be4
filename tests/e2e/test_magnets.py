"""magnets in a real window: caption, "N" and "S" labels over a flow of many-coloured strokes, the
north pole moved with the left button, the south pole with the right button and with Shift and
the left button, and the keys that do and do not end it (the close box does not)."""

from xhelpers import out_path, still_running

CAPTION = "^FUNCTIONAREA MAGNETILOR$"
WHITE = (252, 252, 252)
BLACK = (0, 0, 0)
DEFAULT_SOUTH = (599, 299)
NORTH = (150, 300)
SOUTH = (650, 300)
SHIFTED_SOUTH = (400, 520)


def label_pixels(shot, pole):
    """White pixels where a pole's label stands: centred on x - 3, bottom on y - 5."""
    px, py = pole
    return sum(1 for y in range(py - 21, py - 4) for x in range(px - 11, px + 6)
               if shot.pixel(x, y) == WHITE)


def labels_at(*poles):
    """Whether a label stands at every one of these places. Strokes drawn after the labels
    cover parts of them from frame to frame, so a look waits for a clear picture."""
    return lambda shot: all(label_pixels(shot, p) > 10 for p in poles)


def flow_between(shot):
    return sum(1 for x_ in range(250, 550) for y in range(250, 350) if shot.pixel(x_, y) != BLACK)


def test_poles_move_with_the_buttons_and_escape_ends_it(x, launch):
    proc = launch("magnets")
    wid = x.wait_sized(CAPTION, (800, 600))
    # Particle i has palette entry (i mod 255) + 1: more than a hundred colours.
    shot = x.wait_shot(wid, lambda s: len(s.colours() - {BLACK}) > 100 and
                       labels_at(DEFAULT_SOUTH)(s), "the flow and the default magnet's label",
                       save=out_path("magnets.png"))
    print(f"{len(shot.colours() - {BLACK})} colours; white pixels at the default magnet "
          f"{label_pixels(shot, DEFAULT_SOUTH)}")

    # The left button moves the north pole, the right button the south pole; each stays
    # where it was put.
    x.press(wid, *NORTH, button=1)
    x.wait_shot(wid, labels_at(NORTH), "the north label at the left button")
    x.release(wid, *NORTH, button=1)
    x.press(wid, *SOUTH, button=3)
    x.wait_shot(wid, labels_at(SOUTH), "the south label at the right button")
    x.release(wid, *SOUTH, button=3)
    # Particles now stream across the window from one pole to the other.
    moved = x.wait_shot(wid, lambda s: labels_at(NORTH, SOUTH)(s) and flow_between(s) > 100,
                        "both labels with the flow between them", save=out_path("magnets_moved.png"))
    print(f"label pixels: N at {NORTH} {label_pixels(moved, NORTH)}, S at {SOUTH} "
          f"{label_pixels(moved, SOUTH)}, old place {label_pixels(moved, DEFAULT_SOUTH)}")

    # Shift with the left button moves the south pole, not the north pole.
    x.keydown(wid, "shift")
    x.press(wid, *SHIFTED_SOUTH)
    x.wait_shot(wid, labels_at(SHIFTED_SOUTH), "the south label at Shift and the left button")
    x.keyup(wid, "shift")
    x.release(wid, *SHIFTED_SOUTH)
    shot = x.wait_shot(wid, labels_at(SHIFTED_SOUTH, NORTH), "the north label where it was",
                       save=out_path("magnets_shift.png"))
    print(f"after Shift+left: at {SHIFTED_SOUTH} {label_pixels(shot, SHIFTED_SOUTH)}, "
          f"at {NORTH} {label_pixels(shot, NORTH)}")

    # Neither the close box, a letter nor an arrow key ends it; Escape does.
    x.close_window(wid)
    x.key(wid, "q", "Left")
    assert still_running(proc, 1.0), "ended without Escape"
    x.end_with_key(proc, wid, "Escape")
