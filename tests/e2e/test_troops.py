"""troops in a real window: caption, a drag that selects the crowd, a held right button that
sends it into formation around the pointer, and both ways of ending it."""

from xhelpers import out_path

CAPTION = "^MISCARI DE TRUPE$"
YELLOW, RED, GREEN = (252, 252, 0), (252, 0, 0), (0, 112, 0)


def box_of(shot, colour):
    """(left, top, right, bottom) of the pixels of one colour, or None."""
    xs, ys = [], []
    rgb, w = shot.rgb, shot.width
    for i in range(0, len(rgb), 3):
        if tuple(rgb[i:i + 3]) == colour:
            xs.append((i // 3) % w)
            ys.append((i // 3) // w)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def formation_box(mx, my, count=256, spacing=18):
    """The places of an order at (mx, my): rows of side + 1, centred across the pointer."""
    side = round(count ** 0.5)
    places = [(mx - 0.5 * spacing * side + spacing * (k % (side + 1)),
               my - 0.5 * spacing * side + spacing * (k // (side + 1))) for k in range(count)]
    return (min(p[0] for p in places), min(p[1] for p in places),
            max(p[0] for p in places), max(p[1] for p in places))


def soldiers_drawn(shot):
    return box_of(shot, YELLOW) is not None and shot.count(GREEN) > 0


def test_select_by_dragging_and_order_into_formation(x, launch):
    proc = launch("troops")
    wid = x.wait_sized(CAPTION, (800, 600))
    shot = x.wait_shot(wid, soldiers_drawn, "the soldiers and their lines")
    soldiers = box_of(shot, YELLOW)
    assert soldiers[0] >= 185 and soldiers[2] <= 615, soldiers
    assert shot.count(RED) == 0, "nothing is selected at the start"

    # Drag a rectangle around the whole crowd with the left button. The program polls the
    # latest mouse event once a frame: the drag starts where a frame first sees the button,
    # shown as a one-pixel rectangle there.
    x.press(wid, 100, 40, button=1)
    x.wait_shot(wid, lambda s: s.pixel(100, 40) == YELLOW, "the drag starting at the press")
    x.move(wid, 400, 300)
    x.move(wid, 700, 570)
    x.wait_shot(wid, lambda s: s.pixel(400, 40) == YELLOW and s.pixel(100, 300) == YELLOW,
                "the selection rectangle while the button is held",
                save=out_path("troops_drag.png"))
    x.release(wid, 700, 570, button=1)
    shot = x.wait_shot(wid, lambda s: s.count(RED) > 256 * 20,
                       "red rings around every soldier after the selection")
    print(f"drag: {shot.count(RED)} red ring pixels, the crowd is selected")

    # Hold the right button at (400, 300): the selection walks into formation there, rings of
    # radius 6 around places within a pixel of each soldier's target.
    left, top, right, bottom = formation_box(400, 300)

    def in_formation(s):
        red = box_of(s, RED)
        return bool(red) and red[0] >= left - 8 and red[1] >= top - 8 and \
            red[2] <= right + 8 and red[3] <= bottom + 8

    x.press(wid, 400, 300, button=3)
    shot = x.wait_shot(wid, in_formation, "the crowd in formation at the pointer",
                       save=out_path("troops.png"))
    x.release(wid, 400, 300, button=3)
    assert shot.count(RED) > 256 * 20, "everyone arrived, still selected"
    print(f"order: the crowd stands in formation within {box_of(shot, RED)}")

    x.end_with_key(proc, wid, "Escape")


def test_the_close_box_ends_it(x, launch):
    proc = launch("troops")
    wid = x.wait_window(CAPTION)
    x.wait_shot(wid, soldiers_drawn, "the soldiers")
    x.end_with_close(proc, wid)
