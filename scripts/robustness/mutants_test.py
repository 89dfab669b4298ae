#!/usr/bin/env python3
"""What mutants.py makes of its sources: the rows it reads from a table, the swaps it generates
from them, the listed edits (which must apply to today's tree exactly once each), the operator and
constant mutants of library sources, the lines each target's preprocessor keeps, and the target
each mutant is judged on."""

import contextlib
import io
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mutants  # noqa: E402


class TableElementsTest(unittest.TestCase):
    def test_rows_are_split_at_the_lists_own_commas_only(self):
        cases = [
            ("names", "{kA, kB,   kC};", ["kA", "kB", "kC"]),
            ("rows with a trailing comma", "{\n  {1, 2},\n  {3, 4},\n};", ["{1, 2}", "{3, 4}"]),
            ("a brace and a comma in a text", '{{1, "}, {"}, {2, "x"}};', ['{1, "}, {"}', '{2, "x"}']),
            ("escaped quotes", r"""{{'\'', "\"}"}, {',', 0}};""", [r"""{'\'', "\"}"}""", "{',', 0}"]),
            ("comments between and after rows stay out of them",
             "{a,  // one, two {\n  b /* c, } */, c  // last }\n};", ["a", "b", "c"]),
            ("a row spread over lines", "{{x,\n   y}, {z}};", ["{x,\n   y}", "{z}"]),
        ]
        for name, text, rows in cases:
            with self.subTest(name):
                spans = mutants.table_elements(text, 0)
                self.assertEqual([text[a:b] for a, b in spans], rows)


FIXTURE = """\
constinit const ArrayCheck<ClassDefinition> kRows[] = {
    {offsetof(ClassDefinition, properties), offsetof(ClassDefinition, propertyCount), kPair, 9,
     "P %s %d"},  // properties first
    {offsetof(ClassDefinition, methods), offsetof(ClassDefinition, methodCount), kPair, 9, "M %s %d"},
    {offsetof(ClassDefinition, methods), offsetof(ClassDefinition, methodCount), kPair, 9, "M %s %d"},
};
const int kNotATable[] = {1, 2};
constinit const MemberArray kOrder[] = {kMethods, kEvents};
"""


class SwapMutantsTest(unittest.TestCase):
    def test_each_pair_of_adjacent_different_rows_is_swapped_in_place(self):
        with tempfile.TemporaryDirectory() as folder:
            source = Path(folder)
            (source / "registration").mkdir()
            (source / "registration" / "tables.cpp").write_text(FIXTURE)
            made = {m.name: m for m in mutants.swap_mutants(source)}
        properties = ('{offsetof(ClassDefinition, properties), offsetof(ClassDefinition, propertyCount), '
                      'kPair, 9,\n     "P %s %d"}')
        methods = '{offsetof(ClassDefinition, methods), offsetof(ClassDefinition, methodCount), kPair, 9, "M %s %d"}'
        # Rows 2 and 3 are the same text: their swap changes nothing and is left out; kNotATable is
        # no check table.
        expected = {
            "kRows: rows 1 and 2 swapped (propertyCount, methodCount)":
                FIXTURE.replace(properties + ",  // properties first\n    " + methods,
                                methods + ",  // properties first\n    " + properties),
            "kOrder: rows 1 and 2 swapped (kMethods, kEvents)":
                FIXTURE.replace("{kMethods, kEvents}", "{kEvents, kMethods}"),
        }
        self.assertEqual({name: m.text for name, m in made.items()}, expected)
        for mutant in made.values():
            self.assertEqual(mutant.file, "registration/tables.cpp")

    def test_a_tree_without_tables_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            (Path(folder) / "registration").mkdir()
            with self.assertRaises(SystemExit) as stop, contextlib.redirect_stderr(io.StringIO()):
                mutants.swap_mutants(Path(folder))
            self.assertEqual(stop.exception.code, 2)


class ListedMutantsTest(unittest.TestCase):
    def test_an_edit_applies_only_where_its_text_occurs_once(self):
        cases = [
            ("once", "a < b;\n", None, "a <= b;\n"),
            ("missing", "a > b;\n", "holds its text 0 times", None),
            ("twice", "a < b; a < b;\n", "holds its text 2 times", None),
        ]
        for name, text, refusal, mutated in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                source = Path(folder)
                (source / "f.cpp").write_text(text)
                listing = source / "edits.toml"
                listing.write_text('[[mutation]]\nname = "e"\nfile = "f.cpp"\nfind = "a < b"\nput = "a <= b"\n')
                errors = io.StringIO()
                with contextlib.redirect_stderr(errors):
                    try:
                        made = mutants.listed_mutants(source, listing)
                    except SystemExit as stop:
                        self.assertEqual(stop.code, 2)
                        made = None
                if refusal is None:
                    self.assertEqual([m.text for m in made], [mutated])
                else:
                    self.assertIsNone(made)
                    self.assertIn(refusal, errors.getvalue())

    def test_every_listed_edit_applies_to_the_tree(self):
        # A change of the checked sources that moves a listed text must bring mutations.toml along.
        made = mutants.listed_mutants(mutants.ROOT)
        for mutant in made:
            with self.subTest(mutant.name):
                self.assertNotEqual(mutant.text, (mutants.ROOT / mutant.file).read_text(encoding="utf-8"))


PREPROCESSED = """\
#if (defined(__aarch64__) && !defined(__ARM_BIG_ENDIAN)) || defined(_M_ARM64)
#define KERNEL_NEON 1
#elif defined(__SSE2__) || defined(_M_X64)
#define KERNEL_SSE2 1
#endif
neon_or_sse2
#if KERNEL_NEON
neon
#elif KERNEL_SSE2
sse2
#else
generic
#endif
#ifndef _WIN32
#define LONG_MACRO(x) \\
    (x)
posix
#else
windows
#endif
"""


class ActiveLinesTest(unittest.TestCase):
    def test_each_target_keeps_the_lines_its_preprocessor_keeps(self):
        lines = PREPROCESSED.split("\n")
        kept = {target: {lines[i] for i, on in enumerate(mutants.active_lines(PREPROCESSED, macros))
                         if on and lines[i] and not lines[i].startswith(("#", " "))}
                for target, macros in mutants.TARGETS.items()}
        self.assertEqual(kept, {
            "native": {"neon_or_sse2", "sse2", "posix"},
            "linux-arm64": {"neon_or_sse2", "neon", "posix"},
            "windows-x64": {"neon_or_sse2", "sse2", "windows"},
            "windows-arm64": {"neon_or_sse2", "neon", "windows"},
        })
        self.assertEqual(len(mutants.active_lines(PREPROCESSED, {})), len(lines))

    def test_conditions(self):
        cases = [
            ("defined(A) && !defined(B)", {"A": 1}, True),
            ("defined A || defined(B)", {}, False),
            ("A", {"A": 1}, True),
            ("!A", {}, True),
            ("A >= 2 // a comment", {"A": 1}, False),
            ("(A || B) && C", {"B": 1, "C": 1}, True),
        ]
        for expression, macros, value in cases:
            with self.subTest(expression):
                self.assertEqual(mutants.condition_value(expression, macros), value)


LIBRARY_FIXTURE = """\
#include <vector>  // 64 < 65
// a < b and 7 in a comment
#if defined(_WIN32)
int Windows() { return 0x40; }
#endif
constexpr size_t kLimit = 10000u;
bool Check(size_t length, const char* text, std::vector<int>& v) {
    if (length - 8 <= 8 && text != nullptr) return static_cast<int>(length) > -1;
    const char* label = "a < b, 3";
    return v.size() == 2 * length + 1 && label[0] == 'x' && uint16_t(1e3) != 0x7F;
}
"""


class LibraryMutantsTest(unittest.TestCase):
    def test_operators_and_integers_of_code_only_each_with_its_targets(self):
        with tempfile.TemporaryDirectory() as folder:
            source = Path(folder)
            (source / "bridge").mkdir()
            (source / "bridge" / "f.cpp").write_text(LIBRARY_FIXTURE)
            (source / "bridge" / "notes.txt").write_text("1 + 2\n")
            made = mutants.library_mutants(source, folders=("bridge",))
        names = [m.name.split(": ", 1)[1] for m in made]
        # Not the include, the comments, the texts, the template brackets, the pointer and
        # reference declarators, uint16_t's digits or 1e3; the unary minus stays, its 1 changes.
        self.assertEqual(names, [
            "'0x40' -> '0x41'", "'10000' -> '10001'",
            "'-' -> '+'", "'8' -> '9'", "'<=' -> '<'", "'8' -> '9'", "'&&' -> '||'", "'!=' -> '=='",
            "'>' -> '>='", "'1' -> '2'",
            "'==' -> '!='", "'2' -> '3'", "'*' -> '+'", "'+' -> '-'", "'1' -> '2'", "'&&' -> '||'",
            "'0' -> '1'", "'==' -> '!='", "'&&' -> '||'", "'!=' -> '=='", "'0x7F' -> '0x80'",
        ])
        self.assertEqual(made[0].name, "bridge/f.cpp:4:24: '0x40' -> '0x41'")
        self.assertEqual(made[0].targets, ("windows-x64", "windows-arm64"))
        self.assertEqual(made[1].targets, tuple(mutants.TARGETS))
        self.assertEqual(made[1].text, LIBRARY_FIXTURE.replace("10000u", "10001u"))
        for mutant in made:
            self.assertEqual(mutant.file, "bridge/f.cpp")

    def test_each_mutant_is_judged_on_the_first_chosen_target_that_compiles_it(self):
        neon = mutants.LibraryMutant("n", "f.cpp", "", ("linux-arm64", "windows-arm64"))
        windows = mutants.LibraryMutant("w", "f.cpp", "", ("windows-x64", "windows-arm64"))
        everywhere = mutants.LibraryMutant("e", "f.cpp", "", tuple(mutants.TARGETS))
        generic = mutants.LibraryMutant("g", "f.cpp", "", ())
        cases = [
            (list(mutants.TARGETS), ["linux-arm64", "windows-x64", "native", None]),
            (["windows-arm64"], ["windows-arm64", "windows-arm64", "windows-arm64", None]),
            (["native"], [None, None, "native", None]),
        ]
        for chosen, expected in cases:
            with self.subTest(chosen):
                self.assertEqual([mutants.judging_target(m, chosen) for m in (neon, windows, everywhere, generic)],
                                 expected)

    def test_the_reference_hosts_floors_have_mutants_natively_and_under_windows(self):
        made = mutants.library_mutants(mutants.ROOT, mutants.SIMHOST)
        files = {m.file.split("/")[1] for m in made}
        self.assertEqual(files, {"text", "image", "model", "load", "render", "cli"})
        # zrkhost.exe's child process is code only the Windows builds compile.
        windows = [m for m in made if m.file == "simhost/cli/isolated.cpp" and m.targets and "native" not in m.targets]
        self.assertTrue(windows and all(m.targets == ("windows-x64", "windows-arm64") for m in windows))

    def test_the_library_has_mutants_on_every_target(self):
        made = mutants.library_mutants(mutants.ROOT)
        judged = {mutants.judging_target(m, list(mutants.TARGETS)) for m in made}
        self.assertTrue({"native", "linux-arm64", "windows-x64"} <= judged, judged)
        # The NEON kernels are code no x86 build compiles.
        neon = [m for m in made if m.file == "bridge/utf32_to_utf16.cpp" and "native" not in m.targets]
        self.assertTrue(neon and all("linux-arm64" in m.targets for m in neon))


class EquivalentsTest(unittest.TestCase):
    def test_named_only_under_their_heading(self):
        with tempfile.TemporaryDirectory() as folder:
            readme = Path(folder) / "README.md"
            readme.write_text("# Runs\n- `a.cpp:1:2: '<' -> '<='`: not this one\n## Equivalent mutants\n\n"
                              "- `b.cpp:3:4: '8' -> '9'`: the same bytes are read\n## Later\n- `c`: no\n")
            self.assertEqual(mutants.equivalents(readme), {"b.cpp:3:4: '8' -> '9'": "the same bytes are read"})

    def test_every_named_equivalent_is_a_mutant_of_todays_tree(self):
        # A change of a source that moves a named mutant must bring the README along.
        made = {m.name for m in mutants.library_mutants(mutants.ROOT, mutants.LIBRARY + mutants.SIMHOST)}
        for name in mutants.equivalents():
            with self.subTest(name):
                self.assertIn(name, made)


if __name__ == "__main__":
    unittest.main()
