#!/usr/bin/env python3
"""Runs the suite against mutants of the library and prints the ones it does not catch.

    scripts/robustness/mutants.py [--library [--simhost] [--seed S --sample N]] [--targets T,...] [--file-tests]
                                  [--only REGEX] [--list] [--tests REGEX] [--jobs N] [--work DIR]

Without --library the mutants are the edits in mutations.toml (beside this script) and every swap
of two adjacent rows of the record-check tables and member-check orders (the `constinit` ArrayCheck
and MemberArray tables in registration/, found by their declarations), judged natively. With
--library they are the operators and integer constants of every source of the library, each one
changed alone, and each judged on the first target, in the order native, linux-arm64, windows-x64,
windows-arm64, whose preprocessor keeps its line: NEON code on linux-arm64 under qemu, Windows code
under Wine (--targets runs only some of these groups; --on judges them on one target instead, as
the product's windows-arm64 suite); a mutant no target compiles is counted, not run. --simhost
takes the sources of the reference host's floors (simhost/text ... simhost/cli) instead of the
library's, judged the same way.

Each mutant is applied to a copy of the source tree in build/mutants/src, built incrementally in
one build folder per target (build/mutants/build natively with the default preset's settings,
build/mutants/TARGET as scripts/cross/run-all.sh builds that target) and run against the whole
suite, which stops at its first failing test. The copy is restored after every mutant, also when
the run is interrupted, and brought back in line with the working tree at every start: the working
tree itself is never edited.

Prints one line per mutant (killed, with the tests that failed; survived; equivalent, as the
README names it; or refused by the build), the survivors again, and a summary line per target.
Exit status 0 when the suite kills every mutant that is not named equivalent (and, without
--library, every mutant builds), 1 otherwise, 2 when the run could not be made (the unmutated
suite fails, an edit no longer applies, run-all.sh cannot build a cross target, which it does once
for a target it never built). Each
mutant's build and test output is kept in build/mutants/logs.
"""

import argparse
import os
import random
import re
import signal
import subprocess
import sys
import time
import tomllib
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TABLE_FOLDER = "registration"
# A check table's declaration up to its opening brace: the row type and the table's name.
TABLE_DECLARATION = re.compile(r"constinit\s+const\s+(ArrayCheck<\w+>|MemberArray)\s+(\w+)\[\]\s*=\s*\{")
# A row of an array table is known by the count it checks.
ROW_COUNT = re.compile(r"offsetof\(\w+,\s*\w+\),\s*offsetof\(\w+,\s*(\w+)\)")
LISTED = Path(__file__).resolve().parent / "mutations.toml"
README = Path(__file__).resolve().parent / "README.md"
LIBRARY = ("host", "diagnostics", "registration", "bridge", "classes", "entry")
# The reference host's floors, mutated the same way with --simhost: the suite that judges the library
# judges the host that checks it, and a host that misreads a boundary passes a faulty plug-in.
SIMHOST = tuple(f"simhost/{floor}" for floor in ("text", "image", "model", "load", "render", "cli"))

# The targets in the order a mutant is judged: the first whose preprocessor keeps its line. Each
# target's macros are those of its compiler that the library's conditions test (`-dM -E` of g++
# 12, aarch64 g++ 12, mingw-w64 g++ 12 and Zig 0.11's clang for aarch64-windows-gnu); every other
# name is 0, as for the preprocessor.
TARGETS = {
    "native": {"__x86_64__": 1, "__SSE2__": 1, "__linux__": 1, "__unix__": 1, "__GNUC__": 12},
    "linux-arm64": {"__aarch64__": 1, "__ARM_NEON": 1, "__linux__": 1, "__unix__": 1, "__GNUC__": 12},
    "windows-x64": {"_WIN32": 1, "_WIN64": 1, "__x86_64__": 1, "__SSE2__": 1, "__MINGW32__": 1,
                    "__MINGW64__": 1, "__GNUC__": 12},
    "windows-arm64": {"_WIN32": 1, "_WIN64": 1, "__aarch64__": 1, "__ARM_NEON": 1, "__MINGW32__": 1,
                      "__MINGW64__": 1, "__clang__": 1, "__GNUC__": 4},
}
# The toolchain file run-all.sh builds each cross target with.
TOOLCHAINS = {"linux-arm64": "aarch64-linux-gnu", "windows-x64": "mingw-w64-x86_64",
              "windows-arm64": "zig-aarch64-windows"}
# With --file-tests, an emulated target runs for a mutant of these files only the tests that reach
# them (all that convert or scan text); a mutant of any other file, and every native one, meets the
# whole suite.
FILE_TESTS = [
    (re.compile(r"bridge/(ascii_scan|utf32_to_utf16|build_utf32|build_utf16|build_unicode_string|"
                r"cstring_to_host)\.|bridge/host_string\.h"),
     "AsciiScan|Utf32|Utf16|UTF32|UTF16|String|Ascii|Latin|Unicode|Fuzz|Corpus"),
]

# Binary operators as the formatter writes them, a space on each side (so no template bracket,
# pointer or reference declarator, unary sign or include is one), and what each becomes.
OPERATORS = {
    "<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "==", "&&": "||", "||": "&&",
    "+": "-", "-": "+", "*": "+", "/": "*", "%": "/", "&": "|", "|": "&", "^": "|", "<<": ">>",
    ">>": "<<", "+=": "-=", "-=": "+=", "|=": "&=", "&=": "|=",
}
OPERATOR = re.compile(r"(?<= )(" + "|".join(re.escape(o) for o in sorted(OPERATORS, key=len, reverse=True))
                      + r")(?= )")
# An integer literal (decimal or hexadecimal, with its suffix), not part of a name or a decimal
# number; it becomes one more.
INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|[0-9]+)([uUlL]*)(?![\w.'])")
DIRECTIVE = re.compile(r"^\s*#\s*(\w+)\s*(.*)$")
EQUIVALENT = re.compile(r"^- `([^`]+)`: (.+)$")


@dataclass
class Mutant:
    name: str
    file: str  # relative to the source tree
    text: str  # the whole mutated file


class Interrupted(Exception):
    pass


def on_signal(signum, _frame):
    raise Interrupted(signal.Signals(signum).name)


def fail(message):
    print(f"mutants.py: {message}", file=sys.stderr)
    sys.exit(2)


def tracked_files():
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True).stdout
    return sorted({name for name in listed.decode().split("\0") if name and (ROOT / name).is_file()})


def sync_copy(source):
    """Makes `source` hold the working tree's files: changed ones copied, others left with their
    times, so the build stays incremental; also undoes a mutant left by a killed run."""
    wanted = set(tracked_files())
    for name in wanted:
        original, copy = ROOT / name, source / name
        data = original.read_bytes()
        if not copy.is_file() or copy.read_bytes() != data:
            copy.parent.mkdir(parents=True, exist_ok=True)
            copy.write_bytes(data)
        copy.chmod(original.stat().st_mode & 0o7777)
    for path in sorted(source.rglob("*"), reverse=True):
        name = path.relative_to(source).as_posix()
        if path.is_file() and name not in wanted:
            path.unlink()
        elif path.is_dir() and not any(path.iterdir()):
            path.rmdir()


def table_elements(text, start):
    """The elements of the brace list opening at text[start] as (begin, end) spans: commas split
    only at the list's own level, never inside a row, a literal or a comment; comments between
    rows stay where they are."""
    spans, depth, begin, last, i = [], 0, None, None, start
    while i < len(text):
        c = text[i]
        if text.startswith("//", i) or text.startswith("/*", i):
            i = text.index("\n" if text[i + 1] == "/" else "*/", i + 2) + (1 if text[i + 1] == "/" else 2)
            continue
        if c.isspace():
            i += 1
            continue
        if depth == 1 and begin is None and c not in ",}":
            begin = i
        if c in "\"'":
            i += 1
            while text[i] != c:
                i += 2 if text[i] == "\\" else 1
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                if begin is not None:
                    spans.append((begin, last))
                return spans
        elif c == "," and depth == 1:
            spans.append((begin, last))
            begin = None
        i += 1
        if depth >= 1 and c != "," or depth > 1:
            last = i
    raise ValueError("unterminated table")


def row_label(row):
    count = ROW_COUNT.search(row)
    return count.group(1) if count else " ".join(row.split())


def swap_mutants(source):
    mutants = []
    for path in sorted((source / TABLE_FOLDER).glob("*.[ch]*")):
        text = path.read_text(encoding="utf-8")
        name = path.relative_to(source).as_posix()
        for declaration in TABLE_DECLARATION.finditer(text):
            table = declaration.group(2)
            spans = table_elements(text, declaration.end() - 1)
            for i in range(len(spans) - 1):
                (a0, a1), (b0, b1) = spans[i], spans[i + 1]
                first, second = text[a0:a1], text[b0:b1]
                if first == second:
                    continue
                mutated = text[:a0] + second + text[a1:b0] + first + text[b1:]
                label = f"{table}: rows {i + 1} and {i + 2} swapped ({row_label(first)}, {row_label(second)})"
                mutants.append(Mutant(label, name, mutated))
    if not mutants:
        fail(f"no check table found in {TABLE_FOLDER}/ (their declarations changed?)")
    return mutants


def listed_mutants(source, listing=LISTED):
    mutants, stale = [], []
    for entry in tomllib.loads(listing.read_text(encoding="utf-8"))["mutation"]:
        path = source / entry["file"]
        text = path.read_text(encoding="utf-8") if path.is_file() else ""
        if text.count(entry["find"]) != 1:
            stale.append(f"{entry['name']}: {entry['file']} holds its text {text.count(entry['find'])} times, not once")
            continue
        mutants.append(Mutant(entry["name"], entry["file"], text.replace(entry["find"], entry["put"])))
    if stale:
        fail(f"edits that no longer apply ({listing.name}):\n  " + "\n  ".join(stale))
    return mutants


def masked(text):
    """`text` with comments, string and character literals and preprocessor lines (with their
    continuations) blanked out, every position and line end kept: what is left is code."""
    out, i, n = list(text), 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and text[i:].lstrip(" \t").startswith("#"):
            end = i
            while True:
                end = text.find("\n", end)
                if end == -1:
                    end = n
                    break
                if text[end - 1] != "\\":
                    break
                end += 1
            for k in range(i, end):
                if out[k] != "\n":
                    out[k] = " "
            i = end
            continue
        line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end == -1 else end
        elif text.startswith("/*", i):
            end = text.index("*/", i + 2) + 2
        elif c in "\"'":
            end = i + 1
            while text[end] != c:
                end += 2 if text[end] == "\\" else 1
            end += 1
        else:
            if c == "\n":
                line_start = True
            i += 1
            continue
        for k in range(i, end):
            if out[k] != "\n":
                out[k] = " "
        i = end
    return "".join(out)


def condition_value(expression, macros):
    """The value of a preprocessor condition for a target's macros."""
    expression = re.sub(r"//.*|/\*.*?\*/", "", expression)
    expression = re.sub(r"defined\s*\(\s*(\w+)\s*\)|defined\s+(\w+)",
                        lambda m: "1" if (m.group(1) or m.group(2)) in macros else "0", expression)
    expression = re.sub(r"\b([A-Za-z_]\w*)\b", lambda m: str(int(macros.get(m.group(1), 0))), expression)
    expression = re.sub(r"\b(\d+)[uUlL]+\b", r"\1", expression)
    expression = expression.replace("&&", " and ").replace("||", " or ")
    expression = re.sub(r"!(?!=)", " not ", expression)
    return bool(eval(expression, {"__builtins__": {}}))  # digits and operators only by now


def active_lines(text, macros):
    """For each line of `text`, whether the preprocessor keeps it for a target with `macros`
    (which the file's own #define and #undef lines extend as it goes)."""
    macros = dict(macros)
    stack = []  # per open #if: (enclosing block active, a branch already taken, this branch active)
    active, result = True, []
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        line = lines[number]
        logical = line
        while logical.endswith("\\") and number + 1 < len(lines):
            number += 1
            logical = logical[:-1] + lines[number]
            result.append(active)
        directive = DIRECTIVE.match(logical)
        if directive:
            word, rest = directive.groups()
            if word in ("if", "ifdef", "ifndef"):
                if word == "if":
                    value = active and condition_value(rest, macros)
                else:
                    value = active and ((rest.split()[0] in macros) == (word == "ifdef"))
                stack.append((active, value))
                active = value
            elif word == "elif":
                outer, taken = stack[-1]
                value = outer and not taken and condition_value(rest, macros)
                stack[-1] = (outer, taken or value)
                active = value
            elif word == "else":
                outer, taken = stack[-1]
                active = outer and not taken
                stack[-1] = (outer, True)
            elif word == "endif":
                active = stack.pop()[0]
            elif word == "define" and active:
                name = re.match(r"(\w+)(\()?\s*(.*)", rest)
                if not name.group(2):
                    value = name.group(3).strip()
                    macros[name.group(1)] = int(value) if value.isdigit() else 1
            elif word == "undef" and active:
                macros.pop(rest.split()[0], None)
        result.append(active)
        number += 1
    return result


def plus_one(literal):
    digits = literal[2:] if literal[:2].lower() == "0x" else literal
    if literal[:2].lower() == "0x":
        value = format(int(digits, 16) + 1, "x").rjust(len(digits), "0")
        return literal[:2] + (value.upper() if digits.isupper() or digits.isdigit() and value.isdigit() else value)
    return str(int(literal) + 1)


@dataclass
class LibraryMutant(Mutant):
    targets: tuple = ()  # the targets whose preprocessor keeps the mutated line


def library_mutants(source, folders=LIBRARY):
    """Every operator and integer constant of the library's sources changed alone, with the
    targets that compile it; named `file:line:column: 'old' -> 'new'`."""
    mutants = []
    for folder in folders:
        for path in sorted((source / folder).glob("*.[ch]*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            text = path.read_text(encoding="utf-8")
            name = path.relative_to(source).as_posix()
            code = masked(text)
            kept = {target: active_lines(text, macros) for target, macros in TARGETS.items()}
            starts = [0] + [m.end() for m in re.finditer("\n", text)]
            found = [(m.start(1), m.group(1), OPERATORS[m.group(1)]) for m in OPERATOR.finditer(code)]
            found += [(m.start(1), m.group(1), plus_one(m.group(1))) for m in INTEGER.finditer(code)]
            for at, old, new in sorted(found):
                line = next(k for k in range(len(starts) - 1, -1, -1) if starts[k] <= at)
                targets = tuple(t for t in TARGETS if kept[t][line])
                label = f"{name}:{line + 1}:{at - starts[line] + 1}: '{old}' -> '{new}'"
                mutants.append(LibraryMutant(label, name, text[:at] + new + text[at + len(old):], targets))
    return mutants


def equivalents(readme=README):
    """The mutants the README names as equivalent, each with its reason."""
    named, inside = {}, False
    for line in readme.read_text(encoding="utf-8").split("\n"):
        if line.startswith("#"):
            inside = line.lstrip("# ").lower().startswith("equivalent mutants")
        elif inside and (entry := EQUIVALENT.match(line)):
            named[entry.group(1)] = entry.group(2)
    return named


def judging_target(mutant, chosen):
    """The first chosen target that compiles the mutant, or None."""
    return next((t for t in TARGETS if t in chosen and t in mutant.targets), None)


def run(command, log, append=False, **options):
    with open(log, "a" if append else "w") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, **options).returncode


def failed_tests(build):
    failed = build / "Testing" / "Temporary" / "LastTestsFailed.log"
    if not failed.is_file():
        return []
    return [line.split(":", 1)[-1] for line in failed.read_text().split()]


def setup_target(target, source, build, logs, jobs):
    """Configures the target's build folder once; gives the environment its programs run in."""
    environment = dict(os.environ)
    if target == "windows-arm64":
        # The arm64 Wine tree sees only folders bound into it: the copy and its builds.
        environment["ZRK_ARM64_BIND"] = str(source.parent)
    # CMake leaves a cache behind when configuring fails; only a build file says it succeeded.
    if (build / "build.ninja").is_file():
        return environment
    if target == "native":
        command = ["cmake", "-S", str(source), "--preset", "default", "-B", str(build)]
    else:
        toolchain = TOOLCHAINS[target]
        cross = Path(os.environ.get("ZRK_CROSS_DIR", ROOT / "build" / "cross"))
        gtest = cross / f"gtest-{toolchain}" / "prefix" / "lib" / "cmake" / "GTest"
        if not (gtest / "GTestConfig.cmake").is_file():
            # GoogleTest and zlib for the target are what run-all.sh builds first: a fresh clone has
            # neither, so the target is built and tested once by the script that knows how.
            log = logs / f"{target}-run-all.log"
            print(f"--- {target}: no GoogleTest for it in {cross} yet: scripts/cross/run-all.sh {target}", flush=True)
            if run(["bash", str(ROOT / "scripts/cross/run-all.sh"), target], log) or \
                    not (gtest / "GTestConfig.cmake").is_file():
                fail(f"scripts/cross/run-all.sh {target} did not make GoogleTest for it, see {log}")
        command = ["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja", "--log-level=WARNING",
                   f"-DCMAKE_TOOLCHAIN_FILE={source}/cmake/{toolchain}.cmake", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                   "-DZRK_WERROR=ON", f"-DGTest_DIR={gtest}"]
        if target != "windows-x64":
            zlib = cross / f"zlib-{toolchain}" / "prefix"
            command += [f"-DZLIB_INCLUDE_DIR={zlib}/include", f"-DZLIB_LIBRARY={zlib}/lib/libz.a"]
    if target == "windows-arm64" and run([str(source / "scripts/cross/arm64-wine.sh"), "--prepare"],
                                         logs / f"{target}-prepare.log", env=environment):
        fail(f"the arm64 Wine tree could not be made, see {logs / f'{target}-prepare.log'}")
    if run(command, logs / f"{target}-configure.log", env=environment):
        fail(f"configuring {target} failed, see {logs / f'{target}-configure.log'}")
    return environment


def file_tests(name):
    return next((tests for pattern, tests in FILE_TESTS if pattern.search(name)), None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", action="store_true",
                        help="mutate the operators and integer constants of every library source instead")
    parser.add_argument("--simhost", action="store_true",
                        help="with --library, mutate the reference host's floors instead of the library")
    parser.add_argument("--targets", default=",".join(TARGETS),
                        help="with --library, run the mutants judged on these targets (default: all four)")
    parser.add_argument("--on", choices=list(TARGETS),
                        help="with --library, judge the chosen mutants that this target compiles on it instead")
    parser.add_argument("--seed", type=int, help="with --sample, the seed of the random choice")
    parser.add_argument("--sample", type=int, help="with --library, run only this many mutants per target, "
                        "chosen at random (--seed)")
    parser.add_argument("--file-tests", action="store_true",
                        help="on an emulated target, run for a mutant of the text code only its tests")
    parser.add_argument("--only", help="run only the mutants whose name matches this regular expression")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--tests", help="run only the tests matching this regular expression (a quicker "
                        "look: the verdicts are that part's, not the suite's)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="build and test jobs (default: the processors this process may use)")
    parser.add_argument("--work", type=Path, default=ROOT / "build" / "mutants",
                        help="folder of the source copy, the builds and the logs (default: build/mutants)")
    args = parser.parse_args()
    chosen = [t for t in args.targets.split(",") if t]
    for target in chosen:
        if target not in TARGETS:
            fail(f"unknown target {target} ({', '.join(TARGETS)})")
    if not args.library:
        chosen = ["native"]
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, on_signal)

    started = time.monotonic()
    args.work = args.work.resolve()
    source, logs = args.work / "src", args.work / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    sync_copy(source)
    if args.library:
        mutants = library_mutants(source, SIMHOST if args.simhost else LIBRARY)
        uncompiled = [m for m in mutants if judging_target(m, list(TARGETS)) is None]
        by_target = {t: [m for m in mutants if judging_target(m, list(TARGETS)) == t] for t in chosen}
    else:
        mutants = listed_mutants(source) + swap_mutants(source)
        uncompiled = []
        by_target = {"native": mutants}
    if args.only:
        uncompiled = [m for m in uncompiled if re.search(args.only, m.name)]
    for target in chosen:
        if args.only:
            by_target[target] = [m for m in by_target[target] if re.search(args.only, m.name)]
        if args.sample is not None and len(by_target[target]) > args.sample:
            picked = random.Random(f"{args.seed}-{target}").sample(range(len(by_target[target])), args.sample)
            by_target[target] = [by_target[target][i] for i in sorted(picked)]
    if args.library and args.on:
        moved = [m for t in chosen for m in by_target[t] if args.on in m.targets]
        by_target = {args.on: moved}
        chosen = [args.on]
    if args.list:
        for target in chosen:
            for mutant in by_target[target]:
                print(f"{target:<13}  {mutant.name if mutant.name.startswith(mutant.file) else f'{mutant.file}: {mutant.name}'}")
        for mutant in uncompiled:
            print(f"{'(no target)':<13}  {mutant.name}")
        return 0
    named = equivalents()

    summaries, survivors, failing = [], [], False
    for target in chosen:
        chosen_mutants = by_target[target]
        if not chosen_mutants:
            continue
        # Mutants that make the same file but for spacing (a listed edit that is also a swap) are
        # run once.
        runs = {}
        for mutant in chosen_mutants:
            key = (mutant.file, " ".join(mutant.text.split()))
            runs.setdefault(key, (mutant.text, []))[1].append(mutant.name)
        build = args.work / ("build" if target == "native" else target)
        environment = setup_target(target, source, build, logs, args.jobs)
        build_command = ["ninja", "-C", str(build), f"-j{args.jobs}"]
        test_command = ["ctest", "--test-dir", str(build), f"-j{args.jobs}", "--timeout",
                        "60" if target == "native" else "120"]
        print(f"--- {target}: unmutated build and suite ({args.jobs} jobs)", flush=True)
        if run(build_command, logs / f"{target}-build.log", env=environment):
            fail(f"the unmutated tree does not build for {target}, see {logs / f'{target}-build.log'}")
        # The verdicts mean something only if the unmutated suite passes; its failures are shown whole.
        suite_command = test_command + (["--tests-regex", args.tests] if args.tests else [])
        if run(suite_command + ["--output-on-failure"], logs / f"{target}-suite.log", env=environment):
            sys.stdout.write((logs / f"{target}-suite.log").read_text(encoding="utf-8", errors="replace"))
            fail(f"the unmutated suite fails on {target}")
        print(f"passes ({time.monotonic() - started:.0f} s); {len(chosen_mutants)} mutants, {len(runs)} distinct",
              flush=True)

        survived, equivalent, refused, killed = [], [], [], 0
        for number, ((name, _), (mutated, labels)) in enumerate(runs.items(), 1):
            path = source / name
            original = path.read_bytes()
            log = logs / f"{target}-{number:03d}.log"
            detail = ""
            tests = args.tests or (file_tests(name) if args.file_tests and target != "native" else None)
            try:
                path.write_bytes(mutated.encode("utf-8"))
                if run(build_command, log, env=environment):
                    verdict = "refused"
                    detail = f"  (by the build, {log})"
                    refused.extend(labels)
                elif run(test_command + ["--stop-on-failure"] + (["--tests-regex", tests] if tests else []),
                         log, append=True, env=environment):
                    verdict = "killed"
                    failed = failed_tests(build) or ["the suite"]
                    detail = f"  (by {', '.join(failed[:2])}{' ...' if len(failed) > 2 else ''})"
                    killed += len(labels)
                elif all(label in named for label in labels):
                    verdict = "equivalent"
                    detail = f"  ({named[labels[0]]})"
                    equivalent.extend(labels)
                else:
                    verdict = "SURVIVED"
                    survived.extend(labels)
            finally:
                path.write_bytes(original)
            for label in labels:
                print(f"{verdict:<10}  {target:<13}  {label}{detail}", flush=True)
        survivors += [f"{target}: {label}" for label in survived]
        failing = failing or bool(survived) or (bool(refused) and not args.library)
        summaries.append(f"{target}: {len(chosen_mutants)} mutants, killed {killed}, survived {len(survived)}, "
                         f"equivalent {len(equivalent)}, did not build {len(refused)}")
        # A listed equivalent that the suite kills is no longer one.
        for label in labels_killed_but_named(chosen_mutants, survived, equivalent, refused, named):
            print(f"note: {label} is named equivalent in the README but was killed or refused", flush=True)

    if survivors:
        print("\nsurvivors:")
        for label in survivors:
            print(f"  {label}")
    part = f", only the tests matching {args.tests!r}" if args.tests else ""
    print()
    for line in summaries:
        print(line)
    if uncompiled:
        print(f"compiled by no target, not run: {len(uncompiled)} mutants")
    print(f"({time.monotonic() - started:.0f} s, {args.jobs} jobs{part})")
    return 1 if failing else 0


def labels_killed_but_named(mutants, survived, equivalent, refused, named):
    judged_alive = set(survived) | set(equivalent)
    return [m.name for m in mutants if m.name in named and m.name not in judged_alive]


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Interrupted as stop:
        # The mutated file was restored on the way out; the next start checks the whole copy.
        print(f"mutants.py: interrupted ({stop}), the source copy restored", file=sys.stderr)
        sys.exit(130)
