#!/usr/bin/env python3
"""Writes the web site's pages: a gallery of the demos and one page per demo.

    tools/make-site.py [--out build/web/site] [--manifest programs/programs.json]
                       [--gallery docs/gallery] [--web web]

From the program manifest and the gallery's pictures it writes, under --out:
    index.html                the gallery, linking every demo as <name>/index.html
    <name>/index.html         the demo's page (web/demo.html filled in)
    shared/                   site.css, controls.js, pictures/<name>.png
    sw.js                     the service worker that keeps the site working offline; it sits at
                              the site's root because a worker only serves pages at or below its
                              own folder
The programs' own files (<name>/<name>.js, .wasm, .worker.js), shared/runtime.js and the fonts
are put there by the web build; this script leaves them alone, and lists what is in shared/ when
it runs for the service worker to keep. Standard library only.
"""

import argparse
import hashlib
import html
import json
import os
import re
import shutil
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Files of web/ served once for every page, as shared/<file>.
SHARED_FILES = ("site.css", "controls.js")

PLACEHOLDER = re.compile(r"\{\{(\w+)\}\}")


class SiteError(Exception):
    pass


def fill(template, values, where):
    """The template with each {{key}} replaced; an unknown key is an error, not an empty hole."""
    def one(match):
        key = match.group(1)
        if key not in values:
            raise SiteError(f"{where}: no value for {{{{{key}}}}}")
        return values[key]
    return PLACEHOLDER.sub(one, template)


def png_size(path):
    """(width, height) from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise SiteError(f"{path}: not a PNG picture")
    return struct.unpack(">II", head[16:24])


NAME = re.compile(r"^[a-z0-9_]+$")
FIELDS = ("name", "caption", "shows", "controls", "ends")


def load_programs(manifest):
    """The manifest's programs, checked: every field the pages show, names fit for a folder."""
    try:
        with open(manifest, encoding="utf-8") as f:
            programs = json.load(f)["programs"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        raise SiteError(f"{manifest}: cannot read the programs ({e})") from e
    seen = set()
    for i, p in enumerate(programs):
        for field in FIELDS:
            if not isinstance(p.get(field), str) or not p[field].strip():
                raise SiteError(f"{manifest}: program {i + 1} has no \"{field}\"")
        if not NAME.match(p["name"]):
            raise SiteError(f"{manifest}: \"{p['name']}\" is not a usable name "
                            "(lower-case letters, digits and _)")
        if p["name"] in seen:
            raise SiteError(f"{manifest}: \"{p['name']}\" appears twice")
        seen.add(p["name"])
    if not programs:
        raise SiteError(f"{manifest}: no programs")
    return programs


def ends_key(ends):
    """What ends a program, as the page tells the user: held Escape, Escape, or any key."""
    text = ends.lower()
    if "escape held" in text:
        return "hold Escape"
    if "escape" in text:
        return "press Escape"
    if "fourth key" in text:
        return "press a key during the fourth galaxy kind"
    return "press any key"


def card(p, size):
    e = {k: html.escape(p[k]) for k in FIELDS}
    badge = '<span class="badge">OpenGL</span>' if p.get("opengl") else ""
    return f"""    <li class="card">
      <a href="{e['name']}/index.html">
        <img src="shared/pictures/{e['name']}.png" width="{size[0]}" height="{size[1]}" alt="" decoding="async">
        <span class="card-title"><code>{e['name']}</code>{badge}</span>
        <span class="caption">{e['caption']}</span>
      </a>
      <p class="shows">{e['shows']}</p>
      <p class="controls"><span class="label">Controls</span> {e['controls']}</p>
    </li>"""


def demo_values(p, size, programs):
    e = {k: html.escape(p[k]) for k in FIELDS}
    names = [q["name"] for q in programs]
    i = names.index(p["name"])
    prev_name, next_name = names[i - 1], names[(i + 1) % len(names)]
    config = {"name": p["name"], "script": f"{p['name']}.js", "width": size[0],
              "height": size[1], "opengl": bool(p.get("opengl")), "ends": p["ends"]}
    # JSON inside <script>: "</" would end the element early.
    config_json = json.dumps(config).replace("</", "<\\/")
    return {
        **e,
        "width": str(size[0]),
        "height": str(size[1]),
        "ends_how": html.escape(ends_key(p["ends"])),
        "opengl_note": ('<p class="note">Drawn with OpenGL, through WebGL in the browser.</p>'
                        if p.get("opengl") else ""),
        "prev": html.escape(prev_name),
        "next": html.escape(next_name),
        "config": config_json,
    }


def build_id(parts):
    digest = hashlib.sha256()
    for part in parts:
        digest.update(part if isinstance(part, bytes) else part.encode("utf-8"))
    return digest.hexdigest()[:12]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        raise SiteError(f"{path}: {e.strerror}") from e


def make_site(out, manifest, gallery, web):
    programs = load_programs(manifest)
    sizes = {}
    for p in programs:
        picture = os.path.join(gallery, f"{p['name']}.png")
        if not os.path.isfile(picture):
            raise SiteError(f"{picture}: missing (tools/make-gallery.py makes it)")
        sizes[p["name"]] = png_size(picture)

    index_template = read(os.path.join(web, "index.html"))
    demo_template = read(os.path.join(web, "demo.html"))
    sw_template = read(os.path.join(web, "sw.js"))
    shared = {f: read(os.path.join(web, f)) for f in SHARED_FILES}

    os.makedirs(out, exist_ok=True)
    for name, text in shared.items():
        write(os.path.join(out, "shared", name), text)
    pictures = os.path.join(out, "shared", "pictures")
    os.makedirs(pictures, exist_ok=True)
    for p in programs:
        shutil.copyfile(os.path.join(gallery, f"{p['name']}.png"),
                        os.path.join(pictures, f"{p['name']}.png"))

    cards = "\n".join(card(p, sizes[p["name"]]) for p in programs)
    write(os.path.join(out, "index.html"),
          fill(index_template, {"cards": cards, "count": str(len(programs))},
               "web/index.html"))
    for p in programs:
        write(os.path.join(out, p["name"], "index.html"),
              fill(demo_template, demo_values(p, sizes[p["name"]], programs), "web/demo.html"))

    # The worker's version changes with anything the pages are made of, so a new build
    # replaces the copies kept for offline use.
    version = build_id([manifest_text(manifest), demo_template, index_template, sw_template,
                        *shared.values()])
    shared_urls = ["index.html", *shared_files(out)]
    write(os.path.join(out, "sw.js"),
          fill(sw_template, {"version": version, "shared": json.dumps(shared_urls)}, "web/sw.js"))
    return programs


def shared_files(out):
    """Every file under <out>/shared as a URL relative to the site's root: what all pages use
    (the fonts too, when the web build has put them there before this script runs)."""
    found = []
    for folder, _, files in os.walk(os.path.join(out, "shared")):
        for f in files:
            found.append(os.path.relpath(os.path.join(folder, f), out).replace(os.sep, "/"))
    return sorted(found)


def manifest_text(manifest):
    with open(manifest, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "web", "site"))
    parser.add_argument("--manifest", default=os.path.join(ROOT, "programs", "programs.json"))
    parser.add_argument("--gallery", default=os.path.join(ROOT, "docs", "gallery"))
    parser.add_argument("--web", default=os.path.join(ROOT, "web"),
                        help="the folder of the page templates, styles and scripts")
    args = parser.parse_args()
    try:
        programs = make_site(args.out, args.manifest, args.gallery, args.web)
    except SiteError as e:
        print(f"make-site: {e}", file=sys.stderr)
        return 1
    print(f"make-site: {len(programs)} demo pages and the gallery in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
