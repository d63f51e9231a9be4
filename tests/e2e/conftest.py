"""Fixtures of the end-to-end tests: a private X server for each test and the programs started
on it, killed at the end of the test if they are still running, however the test ended."""

import os
import subprocess
import sys
import tempfile

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xhelpers import XServer, program  # noqa: E402


@pytest.fixture
def x():
    """A private Xvfb (1280x1024, 24-bit) for the test."""
    with XServer() as server:
        yield server


@pytest.fixture
def launch(x):
    """Starts a program in a real window on the test's X server: launch("blackhole") for a
    built program, launch(path) for any other; keyword arguments are added to its
    environment, popen= to subprocess.Popen's arguments. With frames=True the program writes
    a line for every frame it shows (EASEL_CHECKSUMS) and proc.frames() counts them: a test
    can wait for the program to have drawn after an input."""
    started, files = [], []

    def start(name, popen=None, frames=False, **env):
        path = name if os.sep in name else program(name)
        env.setdefault("EASEL_BACKEND", "sdl2")
        if frames:
            fd, sums = tempfile.mkstemp(prefix="easel-frames-", suffix=".sums")
            os.close(fd)
            files.append(sums)
            env["EASEL_CHECKSUMS"] = sums
        proc = subprocess.Popen([path], env=x.env(**env), **(popen or {}))
        if frames:
            def count(sums=sums):
                with open(sums, "rb") as f:
                    return f.read().count(b"\n")
            proc.frames = count
        started.append(proc)
        return proc

    yield start
    for proc in started:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    for sums in files:
        os.remove(sums)
