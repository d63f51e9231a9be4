#!/usr/bin/env python3
"""Replays damaged copies of committed tapes: each must end with status 3 and a message naming
the tape, or replay exactly (every frame's checksum as the intact tape's replay gives it).

    corrupt_tapes.py <build dir> [count]     (default 240: 120 for each of two programs)

The damage is drawn from a fixed seed: truncations, bit flips, byte changes, insertions,
deletions, duplicated runs and header damage. A replay that ends with status 0 and other frames
is a silent mismatch, and so is any other status or a crash; the test fails on the first one
and prints every outcome's count.
"""

import os
import random
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TAPES = os.path.join(ROOT, "tapes")
# Programs whose headless replay takes a fraction of a second.
PROGRAMS = ("blackhole", "binarystars")


def damage(rng, tape):
    """(description, damaged bytes) of one random corruption."""
    data = bytearray(tape)
    n = len(data)
    kind = rng.choice(["truncate", "flip", "byte", "insert", "delete", "duplicate", "header"])
    if kind == "truncate":
        at = rng.randrange(0, n)
        return f"cut to {at} bytes", bytes(data[:at])
    if kind == "flip":
        at, bit = rng.randrange(n), rng.randrange(8)
        data[at] ^= 1 << bit
        return f"bit {bit} of byte {at} flipped", bytes(data)
    if kind == "byte":
        at = rng.randrange(n)
        data[at] = (data[at] + rng.randrange(1, 256)) & 255
        return f"byte {at} changed", bytes(data)
    if kind == "insert":
        at = rng.randrange(n + 1)
        extra = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4)))
        return f"{len(extra)} bytes inserted at {at}", bytes(data[:at] + extra + data[at:])
    if kind == "delete":
        at = rng.randrange(n)
        count = rng.randrange(1, 4)
        return f"{count} bytes deleted at {at}", bytes(data[:at] + data[at + count:])
    if kind == "duplicate":
        at = rng.randrange(n)
        count = rng.randrange(1, 16)
        return f"{count} bytes at {at} repeated", bytes(data[:at + count] + data[at:])
    at = rng.randrange(min(n, 24))
    data[at] ^= 1 << rng.randrange(8)
    return f"header byte {at} damaged", bytes(data)


def replay(build, name, tape, sums):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "EASEL_BACKEND")}
    env.update(EASEL_REPLAY=tape, EASEL_CHECKSUMS=sums)
    result = subprocess.run([os.path.join(build, "programs", name)], env=env,
                            capture_output=True, text=True, errors="replace", timeout=120)
    with open(sums) as f:
        frames = f.read()
    return result.returncode, result.stderr, frames


def main():
    build = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 240
    rng = random.Random(20261213)
    outcomes = {"status 3 with a message": 0, "exact replay": 0}
    silent = []
    with tempfile.TemporaryDirectory() as tmp:
        sums, tape = os.path.join(tmp, "sums"), os.path.join(tmp, "damaged.tape")
        intact = {}
        for name in PROGRAMS:
            status, err, intact[name] = replay(build, name, os.path.join(TAPES, f"{name}.tape"),
                                               sums)
            assert status == 0, f"{name}: the intact tape replays with {status}: {err}"
        for i in range(count):
            name = PROGRAMS[i % len(PROGRAMS)]
            original = open(os.path.join(TAPES, f"{name}.tape"), "rb").read()
            what, damaged = damage(rng, original)
            with open(tape, "wb") as f:
                f.write(damaged)
            status, err, frames = replay(build, name, tape, sums)
            if status == 3 and f'easel: the tape "{tape}"' in err:
                outcomes["status 3 with a message"] += 1
            elif status == 0 and frames == intact[name]:
                outcomes["exact replay"] += 1
            else:
                silent.append(f"{name}, {what}: status {status}, "
                              f"{'same' if frames == intact[name] else 'other'} frames, "
                              f"stderr {err.strip()!r}")
    for outcome, n in outcomes.items():
        print(f"{n:4d} {outcome}")
    print(f"{len(silent):4d} silent mismatches (or crashes)")
    for line in silent[:20]:
        print("  " + line)
    sys.exit(1 if silent else 0)


if __name__ == "__main__":
    main()
