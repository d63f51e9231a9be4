"""Ending by a key, many times over: troops after a drag and a held right button, blackhole
straight away. Every run ends with status 0 and prints nothing: no X error, no abort.

    EASEL_BUILD_DIR=build/release EASEL_EXIT_RUNS=200 \
        python3 -m pytest -q -p no:cacheprovider tests/e2e/test_exit_runs.py

runs 200 of each (the suite runs a few)."""

import os
import subprocess
import time

import pytest

from xhelpers import XError, program, wait_exit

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


def one_run(x, name):
    """(status, stderr) of one run ended by a key."""
    proc = subprocess.Popen([program(name)], env=x.env(EASEL_BACKEND="sdl2"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        wid = find_window(x, PROGRAMS[name], proc)
        if name == "troops":
            x.press(wid, 100, 40, button=1)
            x.move(wid, 400, 300)
            x.move(wid, 700, 570)
            x.release(wid, 700, 570, button=1)
            x.press(wid, 400, 300, button=3)
        x.key(wid, "a")
        status = wait_exit(proc)
        if name == "troops":
            x.xdotool("mouseup", 3)
        return status, proc.stderr.read()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


@pytest.mark.parametrize("name", PROGRAMS)
def test_runs_ended_by_a_key_end_cleanly(x, name):
    failures = []
    for run in range(RUNS):
        status, err = one_run(x, name)
        if status != 0 or err.strip():
            failures.append(f"run {run}: status {status}: {err.strip()[:300]}")
    print(f"{name}: {RUNS} runs ended by a key, {len(failures)} with an error or a bad status")
    assert not failures, "\n".join(failures)
