#!/usr/bin/env python3
"""Frame rates and CPU of demos in real windows, unpaced and with EASEL_FPS, under Xvfb.

    EASEL_BUILD_DIR=build/release python3 bench/pace_rates.py [seconds] [program ...]

For each program and each setting (no EASEL_FPS, then EASEL_FPS=60) the program runs in a
private Xvfb with EASEL_CHECKSUMS (one line per shown frame). After a second of warm-up the
frames are counted over the measured span from the line count of that file, and the CPU time
of the program (both its threads) and of the X server over the same span comes from
/proc/<pid>/stat (utime + stime). Prints a table: frames/s, program CPU %, X server CPU %.

A measurement, not a test: the figures follow the machine and its load."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from xhelpers import XServer, program  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
CAPTIONS = {"attractor": "^ATRACTOR$", "troops": "^MISCARI DE TRUPE$",
            "pursuit": "^RACHETE DE URMARIRE$", "lightning_b": "^FULGER$",
            "blackhole": "^GAURA NEAGRA$", "magnets": "^FUNCTIONAREA MAGNETILOR$"}


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def lines(path):
    with open(path, "rb") as f:
        return f.read().count(b"\n")


def measure(name, seconds, fps):
    with XServer() as x, tempfile.TemporaryDirectory() as tmp:
        sums = os.path.join(tmp, "sums")
        env = {"EASEL_BACKEND": "sdl2", "EASEL_CHECKSUMS": sums}
        if fps:
            env["EASEL_FPS"] = str(fps)
        proc = subprocess.Popen([program(name)], env=x.env(**env))
        try:
            x.wait_window(CAPTIONS[name])
            time.sleep(1.0)
            t0, f0 = time.monotonic(), lines(sums)
            p0, x0 = cpu_seconds(proc.pid), cpu_seconds(x.proc.pid)
            time.sleep(seconds)
            t1, f1 = time.monotonic(), lines(sums)
            p1, x1 = cpu_seconds(proc.pid), cpu_seconds(x.proc.pid)
        finally:
            proc.kill()
            proc.wait()
    span = t1 - t0
    return (f1 - f0) / span, 100 * (p1 - p0) / span, 100 * (x1 - x0) / span


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
    names = sys.argv[2:] or ["attractor", "troops", "pursuit", "lightning_b"]
    print(f"{seconds:.0f} s each; CPU in % of one core")
    print("| program | EASEL_FPS | frames/s | program CPU | X server CPU | total CPU |")
    print("|---|---|---|---|---|---|")
    for name in names:
        for fps in (0, 60):
            rate, cpu, xcpu = measure(name, seconds, fps)
            print(f"| {name} | {fps or 'unset'} | {rate:.1f} | {cpu:.0f} % | {xcpu:.0f} % |"
                  f" {cpu + xcpu:.0f} % |", flush=True)


if __name__ == "__main__":
    main()
