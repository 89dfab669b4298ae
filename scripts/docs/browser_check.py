#!/usr/bin/env python3
"""The reference page as a browser shows it: headless Chromium loads the HTML page, the DOM it builds
must name every member the plug-in registers (taken from `zrkhost list --json`), and a screenshot of
it must not be blank. With --self-test the same check is run on a copy of the page with one member
left out, which must fail.

Only the standard library: the PNG is decoded with zlib.
"""
import argparse
import html.parser
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def registered_members(listing):
    """(registration, member name) for every member of every registration."""
    names = []
    for registration in listing["registrations"]:
        for key in ("properties", "methods", "events", "constants", "sharedProperties", "sharedMethods"):
            for member in registration[key]:
                if "name" in member:
                    name = member["name"]
                else:
                    name = re.split(r"[\s(=]", member["declaration"].strip(), maxsplit=1)[0]
                names.append((registration, name))
    return names


# Where the page shows a registration's members: a class in its own chapter, the extensions and
# the modules that stand in for them in one chapter.
ADDED_CHAPTER = "added-to-the-hosts-application-classes"


def chapter_of(registration):
    return registration["name"].lower() if registration["kind"] == "class" else ADDED_CHAPTER


class CodeWords(html.parser.HTMLParser):
    """The identifiers inside <code> elements, where the page writes declarations, per chapter."""

    def __init__(self):
        super().__init__()
        self.depth = 0
        self.chapter = ""
        self.words = {}

    def handle_starttag(self, tag, attrs):
        if tag == "h2":
            self.chapter = dict(attrs).get("id", "")
        if tag == "code":
            self.depth += 1

    def handle_endtag(self, tag):
        if tag == "code" and self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.words.setdefault(self.chapter, set()).update(re.findall(r"[A-Za-z_]\w*", data))


def chromium_command():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("browser_check: no chromium (apt-get install chromium)")


def run_chromium(page, profile, *args):
    command = [
        chromium_command(),
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--user-data-dir=" + profile,
    ]
    # Chromium's sandbox refuses to start as root; any other user keeps it.
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command += list(args) + ["file://" + os.path.abspath(page)]
    result = subprocess.run(command, capture_output=True, timeout=120)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace"))
        sys.exit("browser_check: chromium failed with exit code %d" % result.returncode)
    return result.stdout.decode("utf-8", errors="replace")


def png_pixels(path):
    """Width, height and rows of RGB(A) tuples of an 8-bit truecolour PNG, as Chromium writes them."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unexpected PNG format (depth %d, colour type %d)" % (depth, colour))
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def check(page, listing, profile):
    """The faults found; empty when the page passes."""
    faults = []
    dom = run_chromium(page, profile, "--dump-dom")
    parser = CodeWords()
    parser.feed(dom)
    for registration, name in registered_members(listing):
        if name not in parser.words.get(chapter_of(registration), set()):
            faults.append("the page does not name %s.%s" % (registration["name"], name))
    shot = os.path.join(profile, "page.png")
    run_chromium(page, profile, "--screenshot=" + shot, "--window-size=1024,768", "--hide-scrollbars")
    width, height, channels, rows = png_pixels(shot)
    background = rows[0][:channels]
    inked = sum(
        1 for row in rows for x in range(0, width * channels, channels) if row[x : x + channels] != background
    )
    colours = len({row[x : x + channels] for row in rows[::8] for x in range(0, width * channels, channels * 8)})
    # Text, headings and table rules cover well over 2 % of the first screen; a blank page none.
    if inked < width * height // 50 or colours < 3:
        faults.append("the screenshot is blank (%d of %d pixels drawn, %d colours)" % (inked, width * height, colours))
    return faults


def without_member(page_text, name):
    """The page with the table row of `name` left out."""
    rows = re.findall(r"<tr><td><code>[^<]*\b%s\b[^<]*</code>.*?</tr>\n" % re.escape(name), page_text)
    if not rows:
        sys.exit("browser_check: the page has no row for %s to leave out" % name)
    return page_text.replace(rows[0], "", 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("page")
    parser.add_argument("--listing", required=True, help="zrkhost list --json of the same host")
    parser.add_argument("--self-test", metavar="MEMBER", help="also show that leaving MEMBER out fails")
    args = parser.parse_args()
    with open(args.listing, encoding="utf-8") as f:
        listing = json.load(f)
    with tempfile.TemporaryDirectory(prefix="zrk-chromium-") as profile:
        faults = check(args.page, listing, profile)
    for fault in faults:
        print("browser_check: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("browser_check: %s names all %d members and is drawn" % (args.page, len(registered_members(listing))))
    if args.self_test:
        with open(args.page, encoding="utf-8") as f:
            faulty = without_member(f.read(), args.self_test)
        with tempfile.TemporaryDirectory(prefix="zrk-chromium-") as profile:
            faulty_page = os.path.join(profile, "faulty.html")
            with open(faulty_page, "w", encoding="utf-8") as f:
                f.write(faulty)
            faults = check(faulty_page, listing, os.path.join(profile, "profile"))
        if not any(args.self_test in fault for fault in faults):
            print("browser_check: a page without %s passed" % args.self_test, file=sys.stderr)
            return 1
        print("browser_check: a page without %s fails: %s" % (args.self_test, "; ".join(faults)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
