"""The library's one ordered ending, in real windows: a program that returns from main, calls
exit or calls EaselClose with its window open ends with status 0 and no sanitizer report, flat
or with an OpenGL window context in use; a program whose X server is killed under it ends with
status 74 and says why, whichever thread noticed (the window thread for flat drawing, the
program thread inside an OpenGL call)."""

import subprocess

import pytest
from xhelpers import XServer, build_path

SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "ThreadSanitizer", "runtime error")
DISPLAY_LOST = 74


def exit_paths():
    return build_path("tests", "exit_paths")


def assert_clean(stderr, where):
    assert not any(mark in stderr for mark in SANITIZER_MARKS), where


@pytest.mark.parametrize("flavour", ["flat", "gl"])
@pytest.mark.parametrize("how", ["return", "exit", "close"])
def test_a_window_left_open_is_closed_at_exit(x, how, flavour):
    result = subprocess.run([exit_paths(), how, flavour], env=x.env(EASEL_BACKEND="sdl2"),
                            capture_output=True, text=True, timeout=300)
    where = f"{how} {flavour}: status {result.returncode}\n{result.stderr}"
    assert "open sdl2:x11" in result.stdout, where + result.stdout
    assert result.returncode == 0, where
    assert_clean(result.stderr, where)


@pytest.mark.parametrize("flavour", ["flat", "gl"])
def test_a_killed_display_ends_the_program_with_status_74(flavour):
    server = XServer().start()
    try:
        proc = subprocess.Popen([exit_paths(), "run", flavour],
                                env=server.env(EASEL_BACKEND="sdl2"), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        first = proc.stdout.readline()  # the window is open and has shown a frame
        assert first.startswith("open sdl2:x11"), first + proc.stderr.read()
    finally:
        server.stop()
    try:
        _, err = proc.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
        raise AssertionError(f"{flavour}: still running after its display was killed\n{err}")
    where = f"display killed, {flavour}: status {proc.returncode}\n{err}"
    assert proc.returncode == DISPLAY_LOST, where
    assert "the connection to the display was lost" in err, where
    assert_clean(err, where)
