#!/usr/bin/env python3
"""Runs the suite against mutants of the library and prints the ones it does not catch.

    scripts/robustness/mutants.py [--only REGEX] [--list] [--tests REGEX] [--jobs N] [--work DIR]

The mutants are the edits in mutations.toml (beside this script) and every swap of two adjacent rows
of the record-check tables and member-check orders (the `constinit` ArrayCheck and MemberArray
tables in registration/, found by their declarations). Each mutant is applied to a copy of the
source tree in build/mutants/src, built incrementally in build/mutants/build (the default preset's
settings) and run against the whole suite, which stops at its first failing test. The copy is
restored after every mutant, also when the run is interrupted, and brought back in line with the
working tree at every start: the working tree itself is never edited.

Prints one line per mutant (killed, with the tests that failed; survived; or refused by the build),
the survivors again, and a summary line. Exit status 0 when the suite kills every mutant, 1 when
some survive or do not build, 2 when the run could not be made (the unmutated suite fails, an edit
no longer applies). Each mutant's build and test output is kept in build/mutants/logs.
"""

import argparse
import os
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


def run(command, log, append=False, **options):
    with open(log, "a" if append else "w") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, **options).returncode


def failed_tests(build):
    failed = build / "Testing" / "Temporary" / "LastTestsFailed.log"
    if not failed.is_file():
        return []
    return [line.split(":", 1)[-1] for line in failed.read_text().split()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", help="run only the mutants whose name matches this regular expression")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--tests", help="run only the tests matching this regular expression (a quicker "
                        "look: the verdicts are that part's, not the suite's)")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)),
                        help="build and test jobs (default: the processors this process may use)")
    parser.add_argument("--work", type=Path, default=ROOT / "build" / "mutants",
                        help="folder of the source copy, the build and the logs (default: build/mutants)")
    args = parser.parse_args()
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, on_signal)

    started = time.monotonic()
    source, build, logs = args.work / "src", args.work / "build", args.work / "logs"
    logs.mkdir(parents=True, exist_ok=True)
    sync_copy(source)
    mutants = listed_mutants(source) + swap_mutants(source)
    if args.only:
        mutants = [m for m in mutants if re.search(args.only, m.name)]
    if args.list:
        for mutant in mutants:
            print(f"{mutant.file}: {mutant.name}")
        return 0

    # Mutants that make the same file but for spacing (a listed edit that is also a swap) are run
    # once.
    runs = {}
    for mutant in mutants:
        key = (mutant.file, " ".join(mutant.text.split()))
        runs.setdefault(key, (mutant.text, []))[1].append(mutant.name)

    build_command = ["ninja", "-C", str(build), f"-j{args.jobs}"]
    test_command = ["ctest", "--test-dir", str(build), f"-j{args.jobs}", "--timeout", "60"]
    if args.tests:
        test_command += ["--tests-regex", args.tests]
    # CMake leaves a cache behind when configuring fails; only a build file says it succeeded.
    if not (build / "build.ninja").is_file():
        if run(["cmake", "-S", str(source), "--preset", "default", "-B", str(build)], logs / "configure.log"):
            fail(f"configuring failed, see {logs / 'configure.log'}")
    print(f"--- unmutated build and suite ({args.jobs} jobs)", flush=True)
    if run(build_command, logs / "build.log"):
        fail(f"the unmutated tree does not build, see {logs / 'build.log'}")
    # The verdicts mean something only if the unmutated suite passes; its failures are shown whole.
    if run(test_command + ["--output-on-failure"], logs / "suite.log"):
        sys.stdout.write((logs / "suite.log").read_text(encoding="utf-8", errors="replace"))
        fail("the unmutated suite fails")
    print(f"passes ({time.monotonic() - started:.0f} s); {len(mutants)} mutants, {len(runs)} distinct", flush=True)

    survived, refused, killed = [], [], 0
    for number, ((name, _), (mutated, labels)) in enumerate(runs.items(), 1):
        path = source / name
        original = path.read_bytes()
        log = logs / f"{number:02d}.log"
        detail = ""
        try:
            path.write_bytes(mutated.encode("utf-8"))
            if run(build_command, log):
                verdict = "refused"
                detail = f"  (by the build, {log})"
                refused.extend(labels)
            elif run(test_command + ["--stop-on-failure"], log, append=True):
                verdict = "killed"
                tests = failed_tests(build) or ["the suite"]
                detail = f"  (by {', '.join(tests[:2])}{' ...' if len(tests) > 2 else ''})"
                killed += len(labels)
            else:
                verdict = "SURVIVED"
                survived.extend(labels)
        finally:
            path.write_bytes(original)
        for label in labels:
            print(f"{verdict:<8}  {label}{detail}", flush=True)

    if survived:
        print("\nsurvivors:")
        for label in survived:
            print(f"  {label}")
    part = f", only the tests matching {args.tests!r}" if args.tests else ""
    print(f"\nmutants: {len(mutants)}, killed {killed}, survived {len(survived)}, refused by the build "
          f"{len(refused)} ({time.monotonic() - started:.0f} s, {args.jobs} jobs{part})")
    return 1 if survived or refused else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Interrupted as stop:
        # The mutated file was restored on the way out; the next start checks the whole copy.
        print(f"mutants.py: interrupted ({stop}), the source copy restored", file=sys.stderr)
        sys.exit(130)
