"""Ending by a key, many times over: troops after a drag and a held right button, blackhole
straight away. Every run must end with status 0 and print nothing: no X error, no abort.

    EASEL_EXIT_RUNS=200 python3 tests/e2e/test_exit_runs.py build/release

runs 200 of each (the suite runs a few)."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from xhelpers import XServer, XError  # noqa: E402

BUILD = os.environ.get("EASEL_BUILD_DIR") or os.path.abspath(sys.argv[1])
RUNS = int(os.environ.get("EASEL_EXIT_RUNS", "8"))
PROGRAMS = {"troops": "^MISCARI DE TRUPE$", "blackhole": "^GAURA NEAGRA$"}


def find_window(x, caption, proc):
    """The program's window; a search can fail while another window is being destroyed."""
    for _ in range(20):
        try:
            return x.wait_window(caption)
        except XError:
            if proc.poll() is not None:
                raise
            time.sleep(0.05)
    raise XError(f"no window {caption}")


def one_run(x, name, caption):
    """(status, stderr) of one run ended by a key."""
    proc = subprocess.Popen([os.path.join(BUILD, "programs", name)],
                            env=x.env(EASEL_BACKEND="sdl2"), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        wid = find_window(x, caption, proc)
        if name == "troops":
            x.press(wid, 100, 40, button=1)
            x.move(wid, 400, 300)
            x.move(wid, 700, 570)
            x.release(wid, 700, 570, button=1)
            x.press(wid, 400, 300, button=3)
            time.sleep(0.1)
        x.key(wid, "a")
        status = proc.wait(timeout=20)
        if name == "troops":
            x.xdotool("mouseup", 3)
        return status, proc.stderr.read()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    failures = []
    with XServer() as x:
        for name, caption in PROGRAMS.items():
            bad = 0
            for run in range(RUNS):
                status, err = one_run(x, name, caption)
                if status != 0 or err.strip():
                    bad += 1
                    failures.append(f"{name} run {run}: status {status}: {err.strip()[:300]}")
            print(f"{name}: {RUNS} runs ended by a key, {bad} with an error or a bad status")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
