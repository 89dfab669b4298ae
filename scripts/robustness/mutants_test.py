#!/usr/bin/env python3
"""What mutants.py makes of its sources: the rows it reads from a table, the swaps it generates
from them, and the listed edits, which must apply to today's tree exactly once each."""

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


if __name__ == "__main__":
    unittest.main()
