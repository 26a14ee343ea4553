"""The list of equivalent mutants: its format, and that every entry in
tools/mutate-equivalents.txt names a mutant the tool makes today."""

import os
import unittest

from mutation.cli import DEFAULT_PATHS, ROOT
from mutation.equivalents import parse_equivalent_list, read_equivalent_list
from mutation.mutants import UsageError, collect_files, make_mutants


def parse(text):
    return parse_equivalent_list(text.split("\n"), "list.txt")


class Format(unittest.TestCase):
    def test_keys_in_a_row_share_the_reason_after_them(self):
        text = ("# a comment\n"
                "a.cpp  bool  'true' -> 'false'  in 'x = true;'\n"
                "a.cpp   bool  'false' ->  'true'  in 'y = false;'\n"
                "# a comment between a key and its reason\n"
                "    Neither flag\n"
                "\n"
                "\t  is read.\n"
                "b.cpp  not  '!' -> ''  in 'if (!z)'\n"
                "    z is always 0.\n")
        self.assertEqual(parse(text), {
            "a.cpp bool 'true' -> 'false' in 'x = true;'": "Neither flag is read.",
            # Blanks in a key are squeezed, as a mutant's match is.
            "a.cpp bool 'false' -> 'true' in 'y = false;'": "Neither flag is read.",
            "b.cpp not '!' -> '' in 'if (!z)'": "z is always 0.",
        })

    def test_an_entry_without_its_reason_or_given_twice_is_refused_with_its_line(self):
        cases = [
            ("    a reason\na.cpp  x\n    b\n", "list.txt:1: a reason with no mutant before it"),
            ("a.cpp  x\n    r\nb.cpp  y\n", "list.txt:3: the equivalent mutant has no reason: b.cpp y"),
            ("a.cpp  x\nb.cpp  y\n# no reason\n",
             "list.txt:2: the equivalent mutant has no reason: b.cpp y"),
            ("a.cpp  x\n    r\na.cpp x\n    s\n", "list.txt:3: listed twice: a.cpp x"),
            ("a.cpp  x\na.cpp   x\n    r\n", "list.txt:2: listed twice: a.cpp x"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(UsageError) as caught:
                    parse(text)
                self.assertEqual(str(caught.exception), message)

    def test_comments_and_blank_lines_alone_are_an_empty_list(self):
        self.assertEqual(parse("# only a header\n\n#\n"), {})


class TheList(unittest.TestCase):
    def test_every_entry_names_a_mutant_the_tool_makes_today(self):
        listed = read_equivalent_list(ROOT)
        self.assertTrue(listed, "tools/mutate-equivalents.txt lists no mutant")
        warnings = []
        # The folders a run takes by default, wherever the test runs from.
        folders = [os.path.join(ROOT, p) for p in DEFAULT_PATHS]
        made = {m.match for m in make_mutants(collect_files(folders, ROOT), ROOT,
                                              None, None, warnings)}
        self.assertEqual(warnings, [])
        stale = sorted(key for key in listed if key not in made)
        self.assertEqual(stale, [], "entries that match no mutant: fix their keys from a run's"
                                    " --list or its survivors' keys, or remove them")
        for key, reason in listed.items():
            with self.subTest(key=key):
                self.assertGreaterEqual(len(reason.split()), 5, "a reason of a few words at least")


if __name__ == "__main__":
    unittest.main()
