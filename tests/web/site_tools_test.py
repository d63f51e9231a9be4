#!/usr/bin/env python3
"""tools/make-site.py and tools/serve-web without a browser: the pages made from the manifest,
text from the manifest shown as text, bad manifests refused with a reason, and the server's
headers.

    python3 tests/web/site_tools_test.py
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.request
import zlib
from html.parser import HTMLParser

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAKE_SITE = os.path.join(ROOT, "tools", "make-site.py")
SERVE_WEB = os.path.join(ROOT, "tools", "serve-web")
MANIFEST = os.path.join(ROOT, "programs", "programs.json")


def make_site(out, *extra):
    return subprocess.run([sys.executable, MAKE_SITE, "--out", out, *extra],
                          capture_output=True, text=True, timeout=60)


def png(path, width, height):
    """A real (black, one-bit) PNG of that size."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes((width + 7) // 8) for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Page(HTMLParser):
    """The links, the text and the demo's configuration of a page."""

    def __init__(self, path):
        super().__init__()
        self.links, self.text, self.tags, self.config, self._in_config = [], [], [], None, False
        with open(path, encoding="utf-8") as f:
            self.feed(f.read())

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        self._in_config = tag == "script" and attrs.get("id") == "demo-config"

    def handle_endtag(self, tag):
        self._in_config = False

    def handle_data(self, data):
        if self._in_config:
            self.config = json.loads(data)
        else:
            self.text.append(data)


class TheSite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="easel-site-")
        cls.out = os.path.join(cls.tmp, "site")
        result = make_site(cls.out)
        assert result.returncode == 0, result.stderr
        with open(MANIFEST, encoding="utf-8") as f:
            cls.programs = json.load(f)["programs"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_the_gallery_links_every_demo_page_relatively(self):
        index = Page(os.path.join(self.out, "index.html"))
        demos = [link for link in index.links if link.endswith("/index.html")]
        self.assertEqual(demos, [f"{p['name']}/index.html" for p in self.programs])
        for link in demos:
            self.assertTrue(os.path.isfile(os.path.join(self.out, link)), link)

    def test_each_page_starts_its_own_program_at_its_pictures_size(self):
        for p in self.programs:
            page = Page(os.path.join(self.out, p["name"], "index.html"))
            size = (640, 480) if p["name"] == "binarystars" else (800, 600)
            self.assertEqual((page.config["name"], page.config["script"]),
                             (p["name"], f"{p['name']}.js"))
            self.assertEqual((page.config["width"], page.config["height"]), size, p["name"])
            self.assertIn(p["controls"], "".join(page.text), p["name"])
            self.assertIn("../index.html", page.links)

    def test_the_offline_worker_keeps_what_every_page_shares(self):
        with open(os.path.join(self.out, "sw.js"), encoding="utf-8") as f:
            worker = f.read()
        self.assertNotIn("{{", worker)
        kept = json.loads(re.search(r"const SHARED = (\[.*?\]);", worker).group(1))
        for url in ["index.html", "shared/site.css", "shared/controls.js",
                    *(f"shared/pictures/{p['name']}.png" for p in self.programs)]:
            self.assertIn(url, kept)
            self.assertTrue(os.path.isfile(os.path.join(self.out, url)), url)


class Manifests(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="easel-site-")
        self.gallery = os.path.join(self.tmp, "gallery")
        os.mkdir(self.gallery)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_with(self, programs, pictures=None):
        manifest = os.path.join(self.tmp, "programs.json")
        with open(manifest, "w", encoding="utf-8") as f:
            json.dump({"programs": programs}, f)
        for name in pictures if pictures is not None else [p.get("name") for p in programs]:
            png(os.path.join(self.gallery, f"{name}.png"), 320, 200)
        out = os.path.join(self.tmp, "site")
        return out, make_site(out, "--manifest", manifest, "--gallery", self.gallery)

    @staticmethod
    def program(**fields):
        return {"name": "demo", "caption": "DEMO", "opengl": False, "shows": "It shows.",
                "controls": "Keys.", "ends": "any key (or the close box)", **fields}

    def test_manifest_text_stays_text(self):
        hostile = 'Drag <b>here</b> & "there" </script><script>alert(1)</script>'
        out, result = self.run_with([self.program(shows=hostile, controls=hostile, ends=hostile)])
        self.assertEqual(result.returncode, 0, result.stderr)
        page = Page(os.path.join(out, "demo", "index.html"))
        self.assertEqual(page.config["ends"], hostile)  # the configuration reads back whole
        self.assertIn(hostile, "".join(page.text))      # and the page shows the words as written
        self.assertNotIn("b", page.tags)
        self.assertEqual(page.tags.count("script"), 3)  # configuration, runtime, controls
        self.assertEqual((page.config["width"], page.config["height"]), (320, 200))
        index = Page(os.path.join(out, "index.html"))
        self.assertIn(hostile, "".join(index.text))

    def test_bad_manifests_are_refused_with_the_reason(self):
        cases = [
            ("no caption", [self.program(caption="")], None, 'program 1 has no "caption"'),
            ("a path for a name", [self.program(name="../up")], None, "not a usable name"),
            ("a name twice", [self.program(), self.program()], None, "appears twice"),
            ("no programs", [], None, "no programs"),
            ("no picture", [self.program()], [], "demo.png: missing"),
        ]
        for what, programs, pictures, message in cases:
            with self.subTest(what):
                out, result = self.run_with(programs, pictures)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "index.html")))
            shutil.rmtree(self.gallery)
            os.mkdir(self.gallery)


class ServeWeb(unittest.TestCase):
    def test_headers_for_isolation_and_webassembly(self):
        with tempfile.TemporaryDirectory() as site:
            for name, data in [("index.html", b"<!doctype html>"), ("a.wasm", b"\0asm\1\0\0\0")]:
                with open(os.path.join(site, name), "wb") as f:
                    f.write(data)
            server = subprocess.Popen([sys.executable, SERVE_WEB, "--port", "0", "--dir", site,
                                       "--quiet"], stdout=subprocess.PIPE, text=True)
            try:
                url = re.search(r"http://127\.0\.0\.1:\d+/", server.stdout.readline()).group(0)
                for name, kind in [("index.html", "text/html"), ("a.wasm", "application/wasm")]:
                    with urllib.request.urlopen(url + name, timeout=10) as response:
                        headers = response.headers
                    self.assertEqual(headers["Content-Type"].split(";")[0], kind)
                    self.assertEqual(headers["Cross-Origin-Opener-Policy"], "same-origin")
                    self.assertEqual(headers["Cross-Origin-Embedder-Policy"], "require-corp")
                    self.assertEqual(headers["Cross-Origin-Resource-Policy"], "same-origin")
            finally:
                server.terminate()
                server.wait(timeout=10)
                server.stdout.close()

    def test_a_folder_without_a_site_is_refused(self):
        with tempfile.TemporaryDirectory() as empty:
            result = subprocess.run([sys.executable, SERVE_WEB, "--dir", empty],
                                    capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertIn("has no index.html", result.stderr)


if __name__ == "__main__":
    unittest.main()
