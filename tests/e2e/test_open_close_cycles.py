"""200 open/close cycles of a real SDL window in one process leave no thread, file descriptor
or memory behind."""

import subprocess

from xhelpers import build_path


def test_open_close_cycles_leave_nothing_behind(x):
    result = subprocess.run([build_path("tests", "open_close_cycles"), "200"],
                            env=x.env(EASEL_BACKEND="sdl2"), capture_output=True, text=True,
                            timeout=600)
    print(result.stdout.strip())
    assert "sdl2" in result.stdout, result.stdout + result.stderr
    assert result.returncode == 0, result.stderr
