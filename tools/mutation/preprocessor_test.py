"""The #if branches: which code this build compiles, and so gives mutants."""

import unittest

from mutation.lexer import lex
from mutation.preprocessor import evaluate_condition, mark_inactive


class Conditions(unittest.TestCase):
    def test_a_condition_is_read_as_the_preprocessor_reads_it(self):
        cases = [
            # (condition, macros, value): each beside a neighbour that differs
            ("defined(A)", {"A": ""}, True),
            ("defined(A)", {"B": ""}, False),
            ("defined A && !defined B", {"A": ""}, True),
            ("defined A && !defined B", {"A": "", "B": ""}, False),
            ("!defined(_WIN32)", {}, True),
            ("!defined(_WIN32)", {"_WIN32": "1"}, False),
            ("A || B", {"B": "1"}, True),
            ("A || B", {"B": "0"}, False),
            ("X >= 2", {"X": "2"}, True),
            ("X >= 2", {"X": "1"}, False),
            ("X > 1", {"X": "3u"}, True),
            ("X > 1", {"X": "1L"}, False),
            ("0x10 == 16", {}, True),
            ("0x10 == 17", {}, False),
            ("UNKNOWN", {}, False),
            ("UNKNOWN == 0", {}, True),
            # A macro that is no number counts as defined (1).
            ("FLAG", {"FLAG": "yes please"}, True),
            ("7/2 == 3", {}, True),
            ("7/2 == 4", {}, False),
            ("A /* && 0 */ && B // || 1", {"A": "1", "B": "1"}, True),
            ("A /* || 1 */ && B // || 1", {"A": "1", "B": "0"}, False),
            ("X != 2", {"X": "2"}, False),
            ("X != 2", {"X": "3"}, True),
        ]
        for condition, macros, value in cases:
            with self.subTest(condition=condition, macros=macros):
                self.assertIs(evaluate_condition(condition, macros), value)

    def test_what_it_cannot_read_is_an_error_and_never_run(self):
        for condition in ['__has_include("x.h")', "FOO(1)", "A +", "1 ? 2 : 3",
                          "2 ** 3", "().__class__"]:
            with self.subTest(condition=condition):
                with self.assertRaises((ValueError, SyntaxError, TypeError)):
                    evaluate_condition(condition, {"A": "1"})


BRANCHES = """\
#if defined(_WIN32)
int a;
#elif FOO > 1
int b;
#else
int c;
#if 1
int c2;
#endif
#endif
#define FOO 2
#ifdef FOO
int d;
#endif
#ifndef FOO
int e;
#endif
#undef FOO
#ifdef FOO
int f;
#endif
#if 0
#define BAR
int g;
#endif
#ifdef BAR
int h;
#endif
int i;
"""


def compiled(text, predefined, warnings=None):
    """The names the build compiles: one-letter variables declared above."""
    tokens = lex(text)
    mark_inactive(tokens, "x.cpp", [] if warnings is None else warnings, predefined)
    return "".join(sorted(t.text for t in tokens
                          if t.kind == "ident" and t.active and t.text != "int"))


class Branches(unittest.TestCase):
    def test_code_in_a_branch_this_build_skips_is_marked_inactive(self):
        cases = [
            # (the compiler's macros, what is compiled)
            ({}, "cc2di"),
            ({"_WIN32": "1"}, "adi"),
            # The #elif reads FOO as the compiler defines it, before the
            # file's own #define.
            ({"FOO": "2"}, "bdi"),
            ({"FOO": "1"}, "cc2di"),
        ]
        for predefined, names in cases:
            with self.subTest(predefined=predefined):
                self.assertEqual(compiled(BRANCHES, predefined), names)

    def test_a_condition_it_cannot_read_counts_as_compiled_with_a_warning(self):
        text = "int a;\n#if __has_include(<x.h>)\nint b;\n#else\nint c;\n#endif\n" \
               "#if FN(2)\nint d;\n#endif\n#if 0\nint e;\n#endif\n"
        warnings = []
        self.assertEqual(compiled(text, {}, warnings), "abd")
        self.assertEqual(warnings, [
            "x.cpp:2: cannot read '#if __has_include(<x.h>)', taken as compiled",
            "x.cpp:7: cannot read '#if FN(2)', taken as compiled",
        ])


if __name__ == "__main__":
    unittest.main()
