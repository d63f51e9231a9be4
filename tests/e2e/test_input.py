"""Real input through a real window: xdotool events reach the key queue, the held-key state and
the mouse getters as the codes and bits programs expect."""

import subprocess
import threading
import time

from xhelpers import PATIENCE, build_path, wait_exit

# Keys (chords) and the codes the key queue hands out for them.
KEY_CASES = [
    ("a", [97]), ("shift+a", [65]), ("Escape", [27]), ("Return", [13]),
    ("Up", [0, 72]), ("F1", [0, 59]), ("ctrl+alt+5", [0, 5, 0, 124]),
    ("alt+x", [0, 45]), ("ctrl+a", [1]), ("BackSpace", [8]), ("Tab", [9]),
    ("ctrl+Up", [0, 141]), ("shift+F1", [0, 84]),
]


class Probe:
    """The input probe's output lines, collected as they come."""

    def __init__(self, launch):
        self.proc = launch(build_path("tests", "input_probe"),
                           popen={"stdout": subprocess.PIPE, "text": True})
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cond:
                self.lines.append(line.strip())
                self.cond.notify_all()

    def wait_line(self, accept, timeout=None):
        """Waits until accept(lines so far) holds or the timeout passes; returns the lines
        collected since the last call (all of them) and forgets them."""
        deadline = time.monotonic() + (PATIENCE if timeout is None else timeout)
        with self.cond:
            while not accept(self.lines) and time.monotonic() < deadline:
                self.cond.wait(0.05)
            out, self.lines = self.lines, []
        return out

    def keys(self, expected):
        """The key codes printed until `expected` codes have come, then any more that follow
        within a short while (a key must not give more codes than it should)."""
        def codes(lines):
            return [int(line.split()[1]) for line in lines if line.startswith("key ")]
        got = codes(self.wait_line(lambda lines: len(codes(lines)) >= expected))
        return got + codes(self.wait_line(lambda lines: False, timeout=0.3))

    def last_mouse(self, expected):
        """The last mouse line once it is the expected one (or the timeout passed)."""
        def last(lines):
            mouse = [line for line in lines if line.startswith("mouse")]
            return mouse[-1] if mouse else None
        return last(self.wait_line(lambda lines: last(lines) == expected))


def test_keys_held_keys_and_mouse(x, launch):
    failures = []

    def check(name, got, expected):
        if got != expected:
            failures.append(f"{name}: got {got}, expected {expected}")

    probe = Probe(launch)
    wid = x.wait_window("^INPUT PROBE$")
    print("probe:", probe.wait_line(lambda lines: any(l.startswith("ready") for l in lines)))
    x.focus(wid)
    for keys, expected in KEY_CASES:
        x.key(wid, keys)
        check(keys, probe.keys(len(expected)), expected)

    # Held keys show in the asynchronous state; released ones do not.
    x.keydown(wid, "Left")
    check("Left held", "held 37 1" in probe.wait_line(lambda lines: "held 37 1" in lines), True)
    x.keyup(wid, "Left")
    check("Left released",
          "held 37 0" in probe.wait_line(lambda lines: "held 37 0" in lines), True)

    # Mouse: positions and button bits, with Shift and Ctrl.
    x.move(wid, 100, 50)
    check("move", probe.last_mouse("mouse 0 100 50"), "mouse 0 100 50")
    x.press(wid, 120, 60, mods=("ctrl",))
    check("ctrl+left press", probe.last_mouse("mouse 17 120 60"), "mouse 17 120 60")
    x.release(wid, 120, 60)
    check("release", probe.last_mouse("mouse 0 120 60"), "mouse 0 120 60")
    x.press(wid, 130, 70, button=3)
    check("right press", probe.last_mouse("mouse 2 130 70"), "mouse 2 130 70")
    x.release(wid, 130, 70, button=3)
    probe.last_mouse("mouse 0 130 70")
    x.move(wid, 140, 80)
    probe.last_mouse("mouse 0 140 80")
    x.keydown(wid, "shift")
    x.move(wid, 150, 90)
    x.keyup(wid, "shift")
    check("shift move", probe.last_mouse("mouse 8 150 90"), "mouse 8 150 90")

    # The close box queues 0, 107 and the probe ends on it.
    x.close_window(wid)
    check("close request", probe.keys(2), [0, 107])
    check("exit status", wait_exit(probe.proc), 0)

    for f in failures:
        print("FAIL", f)
    assert not failures, f"{len(failures)} of the input checks failed: {failures}"
