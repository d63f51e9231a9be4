"""Pause, step and resume in a real window, driven by xdotool: attractor (which ends on any
key) is paused with Scroll Lock, stepped frame by frame with Space and Right, given keys that
would end it, resumed, sped up and slowed down with Scroll Lock held, and ended with a key
after all.

The frames are counted from EASEL_CHECKSUMS (one line per shown frame, written before the
program thread rests), and the library says on stderr at which frame a pause holds."""

import queue
import re
import subprocess
import threading

from xhelpers import PATIENCE, wait_exit, wait_for


def lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\n")
    except FileNotFoundError:
        return 0


class Stderr:
    """The program's stderr lines, read on a thread of their own."""

    def __init__(self, proc):
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(proc,), daemon=True).start()

    def _read(self, proc):
        for raw in proc.stderr:
            line = raw.decode(errors="replace").rstrip("\n")
            print("  stderr:", line)
            self.lines.put(line)

    def wait_paused(self):
        """The frame number of the next "paused at frame N" line."""
        while True:
            line = self.lines.get(timeout=PATIENCE)
            m = re.fullmatch(r"easel: paused at frame (\d+)", line)
            if m:
                return int(m.group(1))

    def pending(self):
        out = []
        while not self.lines.empty():
            out.append(self.lines.get())
        return out


def test_pause_step_and_resume(x, launch, tmp_path):
    sums = str(tmp_path / "timectl.sums")
    proc = launch("attractor", popen={"stderr": subprocess.PIPE}, EASEL_CHECKSUMS=sums,
                  EASEL_FPS="60")
    err = Stderr(proc)
    wid = x.wait_window("^ATRACTOR$")
    wait_for(lambda: lines(sums) >= 5, "the first frames")

    x.key(wid, "Scroll_Lock")
    frame = err.wait_paused()
    assert lines(sums) == frame, (lines(sums), frame)
    print(f"paused at frame {frame}")

    for key in ("space", "Right", "space"):
        x.key(wid, key)
        now = err.wait_paused()
        assert now == frame + 1, (key, frame, now)
        assert lines(sums) == now, (lines(sums), now)
        frame = now
    print(f"three step keys gave three frames: now at {frame}")

    # Keys that end attractor, and the speed keys: none reaches the program, and none
    # gives a frame.
    x.key(wid, "a", "Escape", "Return", "plus", "minus", "shift+x")
    x.key(wid, "Scroll_Lock")
    wait_for(lambda: lines(sums) >= frame + 30 or proc.poll() is not None,
             "frames after resuming")
    assert proc.poll() is None, "a key pressed while paused reached the program"
    assert not [l for l in err.pending() if "paused at" in l]
    print(f"resumed: {lines(sums)} frames, still running")

    # Playing, + and - are the program's; with Scroll Lock held they change the speed, reach
    # nothing, and Scroll Lock's release neither pauses nor plays.
    x.keydown(wid, "Scroll_Lock")
    x.key(wid, "plus", "minus", "plus")
    x.keyup(wid, "Scroll_Lock")
    now = lines(sums)
    wait_for(lambda: lines(sums) >= now + 30 or proc.poll() is not None, "frames after the chord")
    assert proc.poll() is None, "a key pressed with Scroll Lock held reached the program"
    assert not [l for l in err.pending() if "paused at" in l]
    print("Scroll Lock with + and -: still playing, still running")

    x.key(wid, "space")
    assert wait_exit(proc) == 0
    print("a key after resuming ends it as always")
