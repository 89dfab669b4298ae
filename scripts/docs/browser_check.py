#!/usr/bin/env python3
"""The reference page as a browser shows it: headless Chromium loads the HTML page, the DOM it builds
must name every member the plug-in registers (taken from `zrkhost list --json`), and a screenshot of
it must not be blank. Printed to PDF at 800 and 1280 px, the text `pdftotext` reads back must hold
every member name whole and no word broken in the middle. The Xojo examples must name only
registered members. With --self-test each check is also run on a copy of the page spoilt for it
(one member left out, words allowed to break anywhere, an example naming a member that is not
there), which must fail.

Only the standard library and poppler's pdftotext: the PNG is decoded with zlib.
"""
import argparse
import html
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
ADDED_CHAPTER = "added-to-xojos-application-classes"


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


def dom_faults(page, listing, profile):
    """What the DOM lacks: a member of its chapter, examples of registered members. With its words."""
    faults = []
    dom = run_chromium(page, profile, "--dump-dom")
    parser = CodeWords()
    parser.feed(dom)
    for registration, name in registered_members(listing):
        if name not in parser.words.get(chapter_of(registration), set()):
            faults.append("the page does not name %s.%s" % (registration["name"], name))
    text = Text()
    text.feed(dom)
    faults += example_faults(text.examples, listing)
    return faults, text.words


def screenshot_faults(page, profile):
    faults = []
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


def check(page, listing, profile):
    """The faults found (none when the page passes), and the words of the page."""
    faults, words = dom_faults(page, listing, profile)
    names = {name for _, name in registered_members(listing)}
    faults += layout_faults(page, words, names, profile)
    return faults + screenshot_faults(page, profile), words


class Text(html.parser.HTMLParser):
    """The words of the page as it reads, and the Xojo examples (<pre class="example">)."""

    def __init__(self):
        super().__init__()
        self.skip = 0
        self.words = set()
        self.examples = []
        self.example = None

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "title"):
            self.skip += 1
        if tag == "pre" and ("class", "example") in attrs:
            self.example = ""

    def handle_endtag(self, tag):
        if tag in ("style", "title") and self.skip:
            self.skip -= 1
        if tag == "pre" and self.example is not None:
            self.examples.append(self.example)
            self.example = None

    def handle_data(self, data):
        if not self.skip:
            self.words.update(re.findall(r"\w+", data))
        if self.example is not None:
            self.example += data


WIDTHS = (800, 1280)


# Paper wide enough that nothing on the page needs to be scaled down to fit it.
WIDE = 2560


def printed(text, width, profile):
    """The page printed on paper `width` px wide: its words, and the median height of a word."""
    sized = os.path.join(profile, "print-%d.html" % width)
    with open(sized, "w", encoding="utf-8") as f:
        f.write(text.replace("</style>", "@page{size:%dpx 1600px;margin:0}\n</style>" % width, 1))
    pdf = os.path.join(profile, "print-%d.pdf" % width)
    run_chromium(sized, profile, "--no-pdf-header-footer", "--print-to-pdf=" + pdf)
    if not shutil.which("pdftotext"):
        sys.exit("browser_check: no pdftotext (apt-get install poppler-utils)")
    boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True).stdout.decode("utf-8")
    words, heights = set(), []
    for y_min, y_max, word in re.findall(r'<word [^>]*yMin="([\d.]+)" [^>]*yMax="([\d.]+)">([^<]*)</word>', boxes):
        words.update(re.findall(r"\w+", html.unescape(word)))
        heights.append(float(y_max) - float(y_min))
    heights.sort()
    return words, heights[len(heights) // 2] if heights else 0.0


def layout_faults(page, dom_words, names, profile, widths=WIDTHS, scale=True):
    """Words broken in the middle, member names missing, or the page too wide for the paper (Chromium
    then prints it scaled down), at each width."""
    faults = []
    with open(page, encoding="utf-8") as f:
        text = f.read()
    height = printed(text, WIDE, profile)[1] if scale else 0.0
    for width in widths:
        words, at = printed(text, width, profile)
        if at < 0.97 * height:
            faults.append("at %d px the page is wider than the window: printed scaled down (words %.1f pt high, "
                          "%.1f pt on wide paper)" % (width, at, height))
        broken = sorted(words - dom_words)
        if broken:
            faults.append("at %d px words are broken: %s" % (width, ", ".join(broken[:12])))
        missing = sorted({name for name in names if name not in words})
        if missing:
            faults.append("at %d px the printed page does not name %s" % (width, ", ".join(missing[:12])))
    return faults


def example_faults(examples, listing):
    """Names in the Xojo examples that no registration offers: a member after a dot, a ZRK type."""
    members = {name for _, name in registered_members(listing)}
    types = {registration["name"] for registration in listing["registrations"]}
    faults = []
    if not examples:
        faults.append("the page has no Xojo examples")
    for code in examples:
        for name in re.findall(r"\.(\w+)", code):
            if name not in members:
                faults.append("an example calls %s, which no registration offers" % name)
        for name in re.findall(r"\b\w+ZRK\b", code):
            if name not in types and name not in members:
                faults.append("an example names %s, which is not registered" % name)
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
        faults, words = check(args.page, listing, profile)
    for fault in faults:
        print("browser_check: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("browser_check: %s names all %d members, is drawn, and at %s px keeps every word whole"
          % (args.page, len(registered_members(listing)), " and ".join(str(w) for w in WIDTHS)))
    if args.self_test:
        # Each check on a copy of the page spoilt for it, with only the part of the check it needs.
        with open(args.page, encoding="utf-8") as f:
            page = f.read()
        names = {name for _, name in registered_members(listing)}

        def spoilt_page(text, profile):
            path = os.path.join(profile, "faulty.html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        def without(profile):
            return dom_faults(spoilt_page(without_member(page, args.self_test), profile), listing, profile)[0]

        def broken(profile):
            text = page.replace("</style>", "td{word-break:break-all}\n</style>", 1)
            return layout_faults(spoilt_page(text, profile), words, names, profile, (800,), scale=False)

        def wide(profile):
            text = page.replace("</style>", "table{min-width:1000px}\n</style>", 1)
            return layout_faults(spoilt_page(text, profile), words, names, profile, (800,))

        def example(profile):
            text = Text()
            text.feed(page.replace('<pre class="example"><code>',
                                   '<pre class="example"><code>NSApplicationZRK.notAMember\n', 1))
            return example_faults(text.examples, listing)

        for lack, run, word in [
            (args.self_test, without, args.self_test),
            ("words kept whole", broken, "broken"),
            ("tables as narrow as the window", wide, "scaled down"),
            ("examples of registered members only", example, "notAMember"),
        ]:
            with tempfile.TemporaryDirectory(prefix="zrk-chromium-") as profile:
                faults = run(profile)
            if not any(word in fault for fault in faults):
                print("browser_check: a page without %s passed" % lack, file=sys.stderr)
                return 1
            print("browser_check: a page without %s fails: %s" % (lack, "; ".join(faults)[:200]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
