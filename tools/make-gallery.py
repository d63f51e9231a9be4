#!/usr/bin/env python3
"""Makes the README's gallery: docs/gallery/<program>.png, one frame of each program's tape
replayed headless (the OpenGL programs through SDL's off-screen driver), and the README's table
of the programs from programs/programs.json. No display needed.

    tools/make-gallery.py [--build build/release] [program ...]   (default: every program)
    tools/make-gallery.py --readme         writes the table into README.md
    tools/make-gallery.py --check-readme   fails when README.md's table is not the manifest's
"""

import argparse
import os
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "tapes"))
from check_tape import PROGRAMS, TAPES, read_sums, replay  # noqa: E402

GALLERY = os.path.join(ROOT, "docs", "gallery")
README = os.path.join(ROOT, "README.md")
TABLE_BEGIN = "<!-- The table of programs: made from programs/programs.json by tools/make-gallery.py --readme -->"
TABLE_END = "<!-- End of the table of programs -->"


def cell(p):
    name = p["name"]
    return (f'<img src="docs/gallery/{name}.png" width="380" alt="{name}"><br>'
            f'**`{name}`** — "{p["caption"]}": {p["shows"]}<br>*Controls:* {p["controls"]}')


def readme_table():
    """The README's table of the programs, two to a row, in the manifest's order."""
    cells = [cell(p) for p in PROGRAMS.values()]
    if len(cells) % 2:
        cells.append("")
    rows = ["| | |", "|---|---|"]
    rows += [f"| {cells[i]} | {cells[i + 1]} |" for i in range(0, len(cells), 2)]
    return "\n".join(rows)


def readme_with_table(text):
    """README.md's text with the part between the table's marks made anew."""
    begin, end = text.find(TABLE_BEGIN), text.find(TABLE_END)
    if begin < 0 or end < begin:
        raise SystemExit(f"README.md: the marks of the table of programs are missing "
                         f"({TABLE_BEGIN!r} ... {TABLE_END!r})")
    return text[:begin] + TABLE_BEGIN + "\n" + readme_table() + "\n" + text[end:]


def picture(build, name, tmp):
    """The tape's last frame, as docs/gallery/<name>.png."""
    shots = os.path.join(tmp, name)
    os.mkdir(shots)
    result = replay(build, name, os.path.join(TAPES, f"{name}.tape"),
                    os.path.join(tmp, f"{name}.sums"),
                    {"EASEL_CAPTURE_PNG": shots, "EASEL_CAPTURE_FRAMES": "last"})
    if result.returncode != 0:
        raise SystemExit(f"{name}: the replay ended with {result.returncode}: {result.stderr}")
    frames = max(read_sums(os.path.join(tmp, f"{name}.sums")))
    shutil.copy(os.path.join(shots, f"{name}-{frames:06d}.png"),
                os.path.join(GALLERY, f"{name}.png"))
    print(f"{name}: frame {frames} -> docs/gallery/{name}.png")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--readme", action="store_true", help="write the README's table")
    parser.add_argument("--check-readme", action="store_true",
                        help="check that the README's table is the manifest's")
    parser.add_argument("programs", nargs="*", default=list(PROGRAMS))
    args = parser.parse_args()
    if args.readme or args.check_readme:
        with open(README, encoding="utf-8") as f:
            text = f.read()
        wanted = readme_with_table(text)
        if args.check_readme:
            if wanted != text:
                raise SystemExit("README.md: the table of programs differs from "
                                 "programs/programs.json; run tools/make-gallery.py --readme")
            print("README.md: the table of programs is the manifest's")
        else:
            with open(README, "w", encoding="utf-8") as f:
                f.write(wanted)
        return
    unknown = set(args.programs) - set(PROGRAMS)
    if unknown:
        raise SystemExit(f"unknown programs: {' '.join(sorted(unknown))}")
    os.makedirs(GALLERY, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name in args.programs:
            picture(os.path.abspath(args.build), name, tmp)


if __name__ == "__main__":
    main()
