#!/usr/bin/env python3
"""Packs face files into one file the web runtime unpacks into /fonts before a program starts.

    pack-fonts.py OUT FILE...

Format (little-endian): b"EASELFONTS1\\n", u32 count, then per file: u16 name length, the name
(UTF-8, no directory), u32 size, the bytes."""
import os
import struct
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: pack-fonts.py OUT FILE...")
    out, files = sys.argv[1], sys.argv[2:]
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    parts = [b"EASELFONTS1\n", struct.pack("<I", len(files))]
    for path in files:
        name = os.path.basename(path).encode()
        with open(path, "rb") as f:
            data = f.read()
        parts += [struct.pack("<H", len(name)), name, struct.pack("<I", len(data)), data]
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"".join(parts))
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
