"""galaxies in a real window: caption, the star disc and its label, keys moving on through
the four kinds, a two-code key (an arrow, the close box) moving on by two, the fourth key
ending it, and the same disc on every run."""

import math

from xhelpers import out_path, still_running, wait_exit

CAPTION = "^TIPURI DE GALAXII$"
BLACK = (0, 0, 0)
# Default palette entries 9..15, the star colours; 15 is also the label's.
STARS = [(84, 84, 252), (84, 252, 84), (84, 252, 252), (252, 84, 84), (252, 84, 252),
         (252, 252, 84), (252, 252, 252)]
CENTRE = (399, 299)
LABEL_BOX = (0, 0, 200, 20)


def label(shot):
    """The label box as a tuple of its pixels."""
    x0, y0, x1, y1 = LABEL_BOX
    return tuple(shot.pixel(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))


def star_histogram(shot):
    """Star pixels by colour and by ring of 20 pixels from radius 40 outward. A rigid turn
    moves every star along its ring, so the counts stay nearly the same while the disc turns;
    another disc changes them by tens in every ring."""
    counts = {}
    for y in range(shot.height):
        for x in range(shot.width):
            c = shot.pixel(x, y)
            if c == BLACK:
                continue
            r = math.hypot(x - CENTRE[0], y - CENTRE[1])
            if r < 40 or r >= 240:
                continue
            key = (int(r // 20), c)
            counts[key] = counts.get(key, 0) + 1
    return counts


def difference(a, b):
    return sum(abs(a.get(k, 0) - b.get(k, 0)) for k in set(a) | set(b))


def disc_and_label(shot):
    """(star pixels, star pixels outside the disc, white label pixels) of a picture."""
    stars, outside = 0, 0
    for y in range(shot.height):
        for x_ in range(shot.width):
            if shot.pixel(x_, y) == BLACK or (x_ <= 200 and y <= 20):
                continue
            stars += 1
            outside += math.hypot(x_ - CENTRE[0], y - CENTRE[1]) > 241
    return stars, outside, sum(1 for c in label(shot) if c == STARS[6])


def first_look(x, launch):
    """Starts the program and checks its window and first picture; returns (proc, wid, shot)."""
    proc = launch("galaxies")
    wid = x.wait_sized(CAPTION, (800, 600))
    # More than 3500 star pixels, and "Galaxia 1" in white.
    shot = x.wait_shot(wid, lambda s: (lambda d: d[0] > 3500 and d[2] > 30)(disc_and_label(s)),
                       "the disc and its label")
    colours = shot.colours()
    assert colours <= set(STARS) | {BLACK}, sorted(colours - set(STARS))[:8]
    stars, outside, _ = disc_and_label(shot)
    assert outside == 0, outside
    return proc, wid, shot


def test_keys_move_through_the_four_kinds(x, launch):
    proc, wid, shot = first_look(x, launch)
    shot.save_png(out_path("galaxies-1.png"))
    labels = [label(shot)]

    # Any key: "Galaxia 2", whose stars turn faster the nearer they are.
    x.key(wid, "space")
    shot = x.wait_shot(wid, lambda s: label(s) not in labels, "a new label after a key",
                       save=out_path("galaxies-2.png"))
    labels.append(label(shot))
    assert proc.poll() is None

    # An arrow key queues two codes: "Galaxia 3" runs one step and "Galaxia 4" begins.
    x.key(wid, "Up")
    shot = x.wait_shot(wid, lambda s: label(s) not in labels, "a new label after an arrow",
                       save=out_path("galaxies-4.png"))
    labels.append(label(shot))
    assert proc.poll() is None
    assert len(set(labels)) == 3, "the label did not change with each kind"

    # A key during the fourth kind ends the program.
    x.end_with_key(proc, wid, "b")


def test_every_run_shows_the_same_disc_and_two_close_requests_end_it(x, launch):
    # The generator is never seeded: two runs show the same disc.
    proc, wid, first = first_look(x, launch)
    histogram = star_histogram(first)
    x.key(wid, "space", "Up", "b")
    assert wait_exit(proc) == 0
    proc, wid, again = first_look(x, launch)
    drift = difference(histogram, star_histogram(again))
    total = sum(histogram.values())
    print(f"star pixels by ring and colour: {total}, differing by {drift} on the second run")
    # The same disc turned differs by about 100 (stars sharing pixels change as it turns);
    # another random disc by about 600.
    assert drift < 300, (drift, total)
    # The close box (0, 107) moves on by two kinds, so two of them end it.
    x.close_window(wid)
    assert still_running(proc, 1.0), "one close request ended it"
    x.end_with_close(proc, wid)
