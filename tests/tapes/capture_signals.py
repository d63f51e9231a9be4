#!/usr/bin/env python3
"""Capture survives the user: a capturing program ended by SIGINT, SIGTERM or SIGHUP completes
its files and ends with that signal's status; write failures and bad settings are reported.

    capture_signals.py <build dir>

blackhole runs headless (it draws until a key that never comes) with EASEL_CHECKSUMS,
EASEL_CAPTURE_GIF and EASEL_CAPTURE_PNG (the "last" frame). Once some frames are written, the
signal is sent; the GIF and the PNG must then be whole for ImageMagick's identify, the GIF's
frames the frames shown, every checksum line complete, and the files made with mode 0644 under
umask 022.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def lines(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def identify(path):
    """identify's frame lines for path; fails on any complaint about the file."""
    result = subprocess.run(["identify", path], capture_output=True, text=True)
    assert result.returncode == 0 and not result.stderr, (path, result.stderr)
    return result.stdout.splitlines()


def env(**extra):
    e = {k: v for k, v in os.environ.items()
         if k not in ("DISPLAY", "WAYLAND_DISPLAY", "EASEL_REPLAY", "EASEL_RECORD")}
    e.update(EASEL_BACKEND="headless", **extra)
    return e


def main():
    program = os.path.join(os.path.abspath(sys.argv[1]), "programs", "blackhole")
    os.umask(0o022)
    with tempfile.TemporaryDirectory() as tmp:
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            out = os.path.join(tmp, sig.name)
            os.mkdir(out)
            sums, gif = os.path.join(out, "sums"), os.path.join(out, "a.gif")
            proc = subprocess.Popen([program], stderr=subprocess.PIPE, text=True, env=env(
                EASEL_CHECKSUMS=sums, EASEL_CAPTURE_GIF=gif, EASEL_CAPTURE_PNG=out))
            wait_for(lambda: len(lines(sums)) >= 30, 60, "30 frames")
            proc.send_signal(sig)
            _, err = proc.communicate(timeout=30)
            assert proc.returncode == -sig, (sig.name, proc.returncode, err)
            assert err == "", err
            written = lines(sums)
            assert all(re.fullmatch(r"\d+ [0-9a-f]{16}", line) for line in written), written[-3:]
            frames = [int(line.split()[0]) for line in written]
            assert frames == list(range(1, len(frames) + 1)), frames[-3:]
            gif_frames = identify(gif)
            assert len(gif_frames) == min(len(frames), 200), (len(gif_frames), len(frames))
            pngs = [f for f in os.listdir(out) if f.endswith(".png")]
            assert pngs == [f"blackhole-{len(frames):06d}.png"], (pngs, len(frames))
            png = identify(os.path.join(out, pngs[0]))
            assert len(png) == 1 and "800x600" in png[0], png
            modes = {f: oct(os.stat(os.path.join(out, f)).st_mode & 0o777) for f in os.listdir(out)}
            assert set(modes.values()) == {"0o644"}, modes
            print(f"{sig.name}: status -{int(sig)}, {len(frames)} checksum lines, a {len(gif_frames)}"
                  f"-frame GIF and {pngs[0]} whole for identify, modes {sorted(set(modes.values()))}")

        # A recording ended by Ctrl+C keeps what it has: its replay draws every frame whose
        # checksum was written (the tape is flushed after the checksums, so it may hold a few
        # more), then says the tape was cut short (status 3).
        tape, rec, rep = (os.path.join(tmp, n) for n in ("r.tape", "rec.sums", "rep.sums"))
        proc = subprocess.Popen([program], env=env(EASEL_RECORD=tape, EASEL_CHECKSUMS=rec))
        wait_for(lambda: len(lines(rec)) >= 40, 60, "40 frames")
        proc.send_signal(signal.SIGINT)
        assert proc.wait(timeout=30) == -signal.SIGINT
        replay_env = env(EASEL_REPLAY=tape, EASEL_CHECKSUMS=rep)
        del replay_env["EASEL_BACKEND"]
        result = subprocess.run([program], env=replay_env, capture_output=True, text=True,
                                timeout=60)
        assert result.returncode == 3 and "is cut short" in result.stderr, result
        assert lines(rep)[:len(lines(rec))] == lines(rec), (len(lines(rep)), len(lines(rec)))
        print(f"recording ended by SIGINT: {len(lines(rec))} frames, all replayed, then: "
              f"{result.stderr.strip()}")

        # A checksum file that cannot be written: said once, and the program runs on.
        tenth = os.path.join(tmp, "blackhole-000010.png")
        proc = subprocess.Popen([program], stderr=subprocess.PIPE, text=True, env=env(
            EASEL_CHECKSUMS="/dev/full", EASEL_CAPTURE_PNG=tmp, EASEL_CAPTURE_FRAMES="10"))
        wait_for(lambda: os.path.exists(tenth), 30, "frame 10")
        proc.send_signal(signal.SIGTERM)
        _, err = proc.communicate(timeout=30)
        os.remove(tenth)
        assert err.count("easel: cannot write /dev/full (EASEL_CHECKSUMS): No space left") == 1, err
        assert err.count("\n") == 1, err
        print(f"/dev/full: {err.strip()}")

        # Every capture setting is checked the same way: a warning naming it and its value.
        bad = {"EASEL_CAPTURE_GIF_FRAMES": ["-5", "0", "12x", "99999999999999999999"],
               "EASEL_CAPTURE_FRAMES": ["-5", "0", "x,3", "99999999999999999999"],
               "EASEL_CAPTURE_PNG": [os.path.join(tmp, "missing"), "/dev/null"],
               "EASEL_CHECKSUMS": [os.path.join(tmp, "missing", "sums")]}
        for name, values in bad.items():
            for value in values:
                extra = {"EASEL_CAPTURE_GIF": os.path.join(tmp, "w.gif"),
                         "EASEL_CAPTURE_PNG": tmp, name: value}
                proc = subprocess.Popen([program], stderr=subprocess.PIPE, text=True,
                                        env=env(**extra))
                wait_for(lambda: os.path.exists(os.path.join(tmp, "w.gif")), 30, "a GIF frame")
                proc.send_signal(signal.SIGTERM)
                _, err = proc.communicate(timeout=30)
                os.remove(os.path.join(tmp, "w.gif"))
                assert err.startswith(f"easel: {name}={value}: "), (name, value, err)
                print(err.strip())
    print("capture_signals: passed")


if __name__ == "__main__":
    main()
