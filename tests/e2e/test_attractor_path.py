"""attractor_path in a real window: caption, walls, particles and the counter label, walls
drawn with the left button, particles dropped with the right, the attractor moved with "a",
keys that do not end it, and Escape that does."""

import math

from xhelpers import out_path, still_running

CAPTION = "^CALEA CEA MAI SCURTA CATRE ATRACTOR$"
RED = (252, 0, 0)
WHITE = (252, 252, 252)
LIGHT_BLUE = (180, 216, 252)
MAGENTA = (252, 0, 252)
BLACK = (0, 0, 0)


def count_in(shot, colour, x0, y0, x1, y1):
    """Pixels of this colour in the box from (x0, y0) to (x1, y1), clipped to the picture."""
    n = 0
    for y in range(max(0, y0), min(shot.height - 1, y1) + 1):
        for x in range(max(0, x0), min(shot.width - 1, x1) + 1):
            n += shot.pixel(x, y) == colour
    return n


def ring_pixels(shot, colour, cx, cy, radius):
    """Pixels of this colour within one pixel of the circle of this radius."""
    n = 0
    for y in range(cy - radius - 2, cy + radius + 3):
        for x in range(cx - radius - 2, cx + radius + 3):
            if 0 <= x < shot.width and 0 <= y < shot.height:
                if abs(math.hypot(x - cx, y - cy) - radius) <= 1.5 and shot.pixel(x, y) == colour:
                    n += 1
    return n


def path(name):
    return out_path(f"attractor_path-{name}.png")


def edge_walls(shot):
    """Red pixels in bands along the four edges."""
    return {
        "top": count_in(shot, RED, 0, 0, 799, 15),
        "bottom": count_in(shot, RED, 0, 584, 799, 599),
        "left": count_in(shot, RED, 0, 0, 15, 599),
        "right": count_in(shot, RED, 784, 0, 799, 599),
    }


def test_walls_particles_attractor_and_escape(x, launch):
    # The pointer in a screen corner, outside the window-to-be: no mouse event reaches it.
    x.xdotool("mousemove", 1279, 1023)
    proc = launch("attractor_path")
    wid = x.wait_sized(CAPTION, (800, 600))
    # The first complete picture: edge walls (red rings of radius 15 along all four edges),
    # the particles clustered around the attractor in the middle, and the label
    # "  Ziduri=237 ; Particule=10" at the pointer, (0, 0) before any mouse event.
    start = x.wait_shot(wid, lambda s: min(edge_walls(s).values()) > 400
                        and count_in(s, WHITE, 250, 150, 550, 450) > 400
                        and count_in(s, MAGENTA, 0, 0, 260, 20) > 80,
                        "walls, particles and the label", save=path("start"))
    colours = start.colours()
    assert colours <= {RED, WHITE, LIGHT_BLUE, MAGENTA, BLACK}, sorted(colours)[:10]
    print("red pixels along the edges:", edge_walls(start))

    # The label follows the pointer.
    x.move(wid, 560, 140)
    moved = x.wait_shot(wid, lambda s: count_in(s, MAGENTA, 560, 140, 799, 160) > 80,
                        "the label at the pointer")
    assert count_in(moved, MAGENTA, 0, 0, 260, 20) == 0

    # A left-button stroke leaves drawn walls, red rings of radius 5, along it.
    before = count_in(moved, RED, 480, 430, 720, 470)
    x.press(wid, 500, 450, button=1)
    for step in range(1, 21):
        x.move(wid, 500 + 10 * step, 450)
    stroke = x.wait_shot(wid, lambda s: count_in(s, RED, 480, 430, 720, 470) >= before + 150,
                         "walls along the stroke", save=path("stroke"))
    x.release(wid, 700, 450, button=1)
    print(f"red pixels along the stroke: {before} -> {count_in(stroke, RED, 480, 430, 720, 470)}")

    # The right button held drops particles (white rings of radius 25) until there are 150.
    white_before = stroke.count(WHITE)
    x.press(wid, 150, 450, button=3)
    crowd = x.wait_shot(wid, lambda s: s.count(WHITE) > white_before + 3000,
                        "particles dropped at the right button")
    x.release(wid, 150, 450, button=3)
    print(f"white pixels: {white_before} -> {crowd.count(WHITE)}")

    # "a" moves the attractor to the pointer: its light blue ring goes with it.
    x.move(wid, 640, 250)
    x.key(wid, "a", delay_ms=0)
    moved_ring = x.wait_shot(wid, lambda s: ring_pixels(s, LIGHT_BLUE, 640, 250, 25) > 40,
                             "the attractor's ring at the pointer", save=path("moved"))
    assert ring_pixels(moved_ring, LIGHT_BLUE, 400, 300, 25) < 10
    # "A" does nothing. The pointer then moves on twice: once the label shows at the second
    # place, a whole frame has run after the key was queued, and the attractor is still where
    # "a" put it.
    x.move(wid, 150, 150)
    x.wait_shot(wid, lambda s: count_in(s, MAGENTA, 150, 150, 400, 170) > 80,
                "the label at the pointer")
    x.key(wid, "shift+a")
    for place in ((300, 110), (560, 140)):
        x.move(wid, *place)
        still = x.wait_shot(wid, lambda s: count_in(s, MAGENTA, place[0], place[1],
                                                    place[0] + 239, place[1] + 20) > 80,
                            "the label at the pointer")
    assert ring_pixels(still, LIGHT_BLUE, 150, 150, 25) < 10
    assert ring_pixels(still, LIGHT_BLUE, 640, 250, 25) > 20

    # Other keys and the close box leave it running; Escape ends it.
    x.key(wid, "space", "Up", "b")
    x.close_window(wid)
    assert still_running(proc, 1.0), "ended on a key other than Escape"
    x.end_with_key(proc, wid, "Escape")
