"""Replay tapes and capture end to end.

Programs are recorded in real windows under Xvfb, driven by xdotool, and replayed headless:
every shown frame's checksum must be the same. A tape replayed against another program is
reported and ends it with status 3. A replay writes a GIF whose colours are the palette's and
PNGs of chosen frames. Print Screen in a real window saves the shown page and the program,
which ends on any key, keeps running.
"""

import os
import struct
import subprocess
import sys
import time

import pytest

from xhelpers import out_path, program, still_running, wait_exit, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tapes"))
from check_tape import read_png  # noqa: E402


def read_gif_structure(path):
    """(global colour table, frame count, frames with a local colour table, delays in cs),
    read from the GIF's blocks without decoding the pixels."""
    data = open(path, "rb").read()
    assert data[:6] == b"GIF89a", data[:6]
    flags = data[10]
    assert flags & 0x80, "no global colour table"
    size = 2 << (flags & 7)
    table = [tuple(data[13 + 3 * i:16 + 3 * i]) for i in range(size)]
    pos, frames, local, delays = 13 + 3 * size, 0, 0, []

    def skip_sub_blocks(p):
        while data[p]:
            p += data[p] + 1
        return p + 1

    while data[pos] != 0x3B:
        if data[pos] == 0x21:  # extension
            if data[pos + 1] == 0xF9:
                delays.append(struct.unpack("<H", data[pos + 4:pos + 6])[0])
            pos = skip_sub_blocks(pos + 2)
        elif data[pos] == 0x2C:  # image
            frames += 1
            packed = data[pos + 9]
            pos += 10
            if packed & 0x80:
                local += 1
                pos += 3 * (2 << (packed & 7))
            pos = skip_sub_blocks(pos + 1)  # after the LZW minimum code size
        else:
            raise AssertionError(f"unexpected GIF block 0x{data[pos]:02X} at {pos}")
    return table, frames, local, delays


def checksums(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def record(x, launch, name, tape, sums, drive, window_title):
    """Runs a program in a real window under a tape recording, drives it, lets it show more
    than 60 frames, ends it with a key and returns its frame checksums."""
    proc = launch(name, EASEL_RECORD=tape, EASEL_CHECKSUMS=sums)
    wid = x.wait_window(window_title)
    drive(x, wid)
    wait_for(lambda: os.path.exists(sums) and len(checksums(sums)) > 60, "60 frames shown")
    x.key(wid, "space")
    assert wait_exit(proc) == 0
    return checksums(sums)


def replay(name, tape, sums, extra=None, binary=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.pop("EASEL_BACKEND", None)  # a replay runs headless by itself
    env.update(EASEL_REPLAY=tape, EASEL_CHECKSUMS=sums, **(extra or {}))
    result = subprocess.run([binary or program(name)], env=env, capture_output=True, timeout=600)
    return result.returncode, result.stderr.decode(errors="replace")


def drive_nothing(x, wid):
    pass


def drive_attractor(x, wid):
    x.press(wid, 400, 300, button=1)
    for i in range(8):
        x.move(wid, 400 + 20 * i, 300 - 10 * i)
    x.release(wid, 560, 220, button=1)
    x.press(wid, 300, 250, button=3)
    time.sleep(0.4)
    x.release(wid, 320, 260, button=3)
    time.sleep(0.3)


def drive_troops(x, wid):
    x.drag(wid, 100, 100, 500, 400)
    x.press(wid, 650, 300, button=3)
    time.sleep(0.8)
    x.release(wid, 650, 300, button=3)


def drive_pursuit(x, wid):
    # Three launches, each button held for a moment (the program polls it once a frame), and
    # the pointer moved away for the missiles to chase.
    for px, py in ((200, 200), (600, 150), (400, 450)):
        x.press(wid, px, py, button=1)
        time.sleep(0.1)
        x.release(wid, px, py, button=1)
        time.sleep(0.3)
    x.move(wid, 700, 500)
    time.sleep(0.5)


CASES = [
    ("blackhole", "^GAURA NEAGRA$", drive_nothing),
    ("attractor", "^ATRACTOR$", drive_attractor),
    ("troops", "^MISCARI DE TRUPE$", drive_troops),
    ("pursuit", "^RACHETE DE URMARIRE$", drive_pursuit),
]


def built(name):
    if not os.path.exists(program(name)):
        pytest.skip(f"{name} is not built")


@pytest.mark.parametrize("name, title, drive", CASES, ids=[c[0] for c in CASES])
def test_recorded_in_a_window_replays_headless_with_the_same_pages(x, launch, tmp_path, name,
                                                                   title, drive):
    built(name)
    tape = str(tmp_path / f"{name}.tape")
    recorded = record(x, launch, name, tape, str(tmp_path / f"{name}.rec"), drive, title)
    start = time.monotonic()
    status, err = replay(name, tape, str(tmp_path / f"{name}.rep"))
    assert status == 0, f"{name}: replay ended with {status}: {err}"
    replayed = checksums(str(tmp_path / f"{name}.rep"))
    assert len(recorded) > 50, f"{name}: only {len(recorded)} frames recorded"
    assert replayed == recorded, (
        f"{name}: first different frame "
        f"{next(i for i, (a, b) in enumerate(zip(recorded, replayed)) if a != b) + 1}"
        if len(replayed) == len(recorded) else
        f"{name}: {len(replayed)} frames replayed, {len(recorded)} recorded")
    distinct = len({s for _, s in recorded})
    print(f"{name}: {len(recorded)} frames ({distinct} different pages), "
          f"tape {os.path.getsize(tape)} bytes, replayed headless in "
          f"{time.monotonic() - start:.2f} s with identical checksums")


@pytest.fixture
def blackhole_tape(x, launch, tmp_path):
    """A tape of blackhole recorded in a real window, and its checksums file."""
    built("blackhole")
    tape, sums = str(tmp_path / "blackhole.tape"), str(tmp_path / "blackhole.rec")
    record(x, launch, "blackhole", tape, sums, drive_nothing, "^GAURA NEAGRA$")
    return tape, sums


def test_a_replay_in_a_window_draws_the_same_pages(x, tmp_path, blackhole_tape):
    tape, sums = blackhole_tape
    window_sums = str(tmp_path / "window.rep")
    proc = subprocess.run([program("blackhole")], timeout=600, capture_output=True,
                          env=x.env(EASEL_BACKEND="sdl2", EASEL_REPLAY=tape,
                                    EASEL_CHECKSUMS=window_sums))
    assert proc.returncode == 0, proc.stderr.decode(errors="replace")
    assert checksums(window_sums) == checksums(sums)
    print("blackhole: replayed in a real window with identical checksums")


def test_a_tape_does_not_fit_another_program(tmp_path, blackhole_tape):
    built("attractor")
    tape, _ = blackhole_tape
    status, err = replay("attractor", tape, str(tmp_path / "x.sums"))
    assert status == 3, (status, err)
    assert "recorded from blackhole, not from attractor" in err, err
    print(f"blackhole tape, attractor binary: status 3: {err.strip()}")
    # The same name over another program: the reads differ, found at the first one.
    changed = tmp_path / "changed"
    changed.mkdir()
    os.symlink(program("attractor"), changed / "blackhole")
    status, err = replay("blackhole", tape, str(tmp_path / "y.sums"),
                         binary=str(changed / "blackhole"))
    assert status == 3, (status, err)
    assert "does not match this program at read " in err and "program asked for" in err, err
    print(f"changed program under the same name: status 3: {err.strip()}")


def test_a_replay_captures_a_gif_and_pngs_in_the_palette(tmp_path, blackhole_tape):
    # A replay writes a GIF of its first 200 frames and PNGs of chosen frames.
    tape, _ = blackhole_tape
    shots = tmp_path / "shots"
    shots.mkdir()
    gif = out_path("blackhole-replay.gif")
    sums = str(tmp_path / "z.sums")
    status, err = replay("blackhole", tape, sums,
                         {"EASEL_CAPTURE_GIF": gif, "EASEL_CAPTURE_PNG": str(shots),
                          "EASEL_CAPTURE_FRAMES": "10,50"})
    assert status == 0, err
    total = len(checksums(sums))
    table, frames, local, delays = read_gif_structure(gif)
    assert frames == min(200, total), (frames, total)
    assert local == 0 and set(delays) == {2}, (local, set(delays))
    width, height, ctype, plte, rows = read_png(str(shots / "blackhole-000050.png"))
    assert (width, height, ctype) == (800, 600, 3), (width, height, ctype)
    assert table == plte, "the GIF's colour table is not the palette"
    # Every frame is coloured by that table alone; ImageMagick's view of the first ten agrees.
    used = subprocess.run(["convert", gif + "[0-9]", "-coalesce", "-unique-colors",
                           "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    colours = {tuple(used[i:i + 3]) for i in range(0, len(used), 3)}
    assert colours == {(0, 0, 0), (252, 252, 252)} and colours <= set(plte), colours
    print(f"replay capture: {frames}-frame GIF ({os.path.getsize(gif)} bytes), its global "
          f"table the 256-entry palette, no local tables, 2 cs a frame; colours "
          f"{sorted(colours)}; PNG frames 10 and 50 indexed with the same palette")


def test_print_screen_saves_the_page_and_the_program_runs_on(x, launch, tmp_path):
    # Print Screen in a real window: a PNG of the page, and the program keeps running.
    built("blackhole")
    shots = tmp_path / "shots"
    shots.mkdir()
    proc = launch("blackhole", EASEL_SCREENSHOT_DIR=str(shots))
    wid = x.wait_window("^GAURA NEAGRA$")
    x.wait_shot(wid, lambda s: s.count((252, 252, 252)) > 500, "the white rings")
    x.key(wid, "Print")
    new = wait_for(lambda: sorted(os.listdir(shots)), "a screenshot file")
    assert len(new) == 1 and new[0].startswith("easel-blackhole-"), new
    assert still_running(proc, 0.5), "Print Screen ended the program"
    width, height, ctype, plte, rows = read_png(str(shots / new[0]))
    used = {plte[i] for row in rows for i in row}
    assert (width, height, ctype) == (800, 600, 3) and used == {(0, 0, 0), (252, 252, 252)}
    os.replace(shots / new[0], out_path("blackhole-printscreen.png"))
    x.key(wid, "space")
    assert wait_exit(proc) == 0
    print(f"Print Screen: {new[0]} ({width}x{height} indexed, colours {sorted(used)}); "
          f"blackhole still running, then ended by a key with 0")
