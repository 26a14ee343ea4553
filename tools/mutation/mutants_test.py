"""The operators: what each makes of a small piece of code, what it must
leave alone, and the keys by which the list of equivalent mutants names a
mutant."""

import os
import unittest

from mutation.mutants import (OPERATORS, UsageError, collect_files, file_mutants,
                              make_mutants)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def edits(code, operator=None):
    """(original, mutant) of each mutant the operator makes of code, as the
    run shows them, sorted. No compiler macros: only the file's own."""
    return sorted((m.orig_shown, m.new_shown) for m in file_mutants("x.cpp", code, [], {})
                  if operator is None or m.op == operator)


# (operator, code, the edits it makes). Each operator has a case of what it
# mutates and cases of what it must leave alone, which gives no edit.
CASES = [
    ("relational", "void f() { r = a < b; r = a <= b; r = a > b; r = a >= b; }",
     [("<", "<="), ("<", ">="), ("<=", "<"), ("<=", ">"),
      (">", "<="), (">", ">="), (">=", "<"), (">=", ">")]),
    ("relational", "void f() { r = a == b; r = a != b; }", [("!=", "=="), ("==", "!=")]),
    # Template brackets are no comparisons; the comparison beside them is.
    ("relational", "std::vector<std::vector<int>> v; auto p = static_cast<int>(y);"
                   " template <typename T> struct S; bool b = sizeof(a) < 4;",
     [("<", "<="), ("<", ">=")]),

    ("arithmetic", "void f() { x = a + b * c / d % e; }",
     [("%", "/"), ("*", "/"), ("+", "-"), ("/", "*")]),
    ("arithmetic", "void f() { a += 1; b -= 1; c *= 2; d /= 2; e %= 2; }",
     [("%=", "/="), ("*=", "/="), ("+=", "-="), ("-=", "+="), ("/=", "*=")]),
    # Unary signs, a pointer's star, and a product written tight (as a
    # declaration "Entry* e" is) are left alone.
    ("arithmetic", "void f() { z = -a; w = +a; q = a*b; int* p; g(*p); }", []),

    ("bitwise", "void f() { x = a & b | c ^ d; x &= 1; x |= 2; x ^= 3; }",
     [("&", "|"), ("&=", "|="), ("^", "|"), ("^=", "|="), ("|", "&"), ("|=", "&=")]),
    ("bitwise", "void f() { int& r = a; g(&a); T& t = u; }", []),

    ("shift", "void f() { x = a << 2; y >>= 1; z = a >> b; w <<= 3; }",
     [("<<", ">>"), ("<<=", ">>="), (">>", "<<"), (">>=", "<<=")]),
    ("shift", "std::vector<std::vector<int>> v; A<B<C>> w;", []),

    # a && b: swapped for ||, and each side alone; a chain loses one
    # condition at a time; an operand reaches no further than a ?: or a
    # bracket around it.
    ("logical", "void f() { if (a && b) g(); if (a || b) g(); }",
     [("&&", "||"), ("a && b", "a"), ("a && b", "b"), ("||", "&&")]),
    ("logical", "void f() { x = p && q(r, s) && t; y = u ? v && w : z; }",
     [("&&", "||"), ("&&", "||"), ("&&", "||"),
      ("p && q(r, s)", "p"), ("p && q(r, s)", "q(r, s)"),
      ("q(r, s) && t", "q(r, s)"), ("q(r, s) && t", "t"),
      ("v && w", "v"), ("v && w", "w")]),
    ("logical", "void g(T&& t); auto h = [](int&& x) {};", []),

    # Moved by one either way, never below 0.
    ("constant", "void f() { x = 10; n = 1; y = 0; s = 7u; q = 1'000; }",
     [("0", "1"), ("1", "0"), ("1", "2"), ("10", "11"), ("10", "9"), ("1'000", "1001"),
      ("1'000", "999"), ("7u", "6u"), ("7u", "8u")]),
    # Each base spelt in its own way, the case of its digits kept.
    ("constant", "void f() { z = 0x0f; w = 0XFF; o = 010; b = 0b101; }",
     [("010", "011"), ("010", "07"), ("0XFF", "0X100"), ("0XFF", "0XFE"),
      ("0b101", "0b100"), ("0b101", "0b110"), ("0x0f", "0x0e"), ("0x0f", "0x10")]),
    ("constant", r"void f() { c = 'a'; d = '\n'; e = '\''; g = ' '; j = '\0'; }",
     [("' '", "'!'"), ("' '", r"'\x1f'"), ("'\\''", "'&'"), ("'\\''", "'('"),
      (r"'\0'", r"'\x01'"), (r"'\n'", r"'\x09'"), (r"'\n'", r"'\x0b'"),
      ("'a'", "'`'"), ("'a'", "'b'")]),
    # An array's size where it is declared, a floating constant, a prefixed
    # or hexadecimal-escaped character: left alone. An index is mutated.
    ("constant", r"char label[32]; int *p[4]; void f() { x = buf[8]; y = 1.5; i = u'x';"
                 r" h = '\x41'; }",
     [("8", "7"), ("8", "9")]),

    # A one-bit hexadecimal constant moves a bit either way, unless that is
    # the constant's own move by one.
    ("bit", "void f() { a = 0x10; b = 0x1; c = 0x2; d = 0x30; e = 16; g = 0x0; }",
     [("0x10", "0x08"), ("0x10", "0x20"), ("0x2", "0x4")]),

    ("negate", "void f() { if (ok) g(); while (n > 0) n--; for (int i = 0; i < n; ++i) g();"
               " x = a ? b : c; }",
     [("a", "!(a)"), ("i < n", "!(i < n)"), ("n > 0", "!(n > 0)"), ("ok", "!(ok)")]),
    # "!x" negated is the removed ! already; a declaration or an empty for
    # condition has nothing to negate. "!a && b" is more than its !.
    ("negate", "void f() { if (!ok) g(); if (!(a && b)) g(); if (int n = h()) g();"
               " if (auto* p = h()) g(); for (;;) g(); for (int i = 0; ; ++i) g();"
               " if (!a && b) g(); }",
     [("!a && b", "!(!a && b)")]),

    ("not", "void f() { if (!ok) g(); r = a != b; }", [("!", "")]),

    ("sign", "void f() { x = -1; y = a - 1; return -n; }", [("-", ""), ("-", "")]),
    ("sign", "void f() { g(-1, a - b); z = (c) - d; w = e[0] - 1; }", [("-", "")]),

    ("incdec", "void f() { ++i; j--; a[i]++; }", [("++", ""), ("++", ""), ("--", "")]),

    # A call, an assignment, an increment that is more than "++x;", a
    # break or continue: removed. Declarations, returns and expressions
    # with no effect are not statements to remove.
    ("remove", "void f() { g(x); x = 1; for (;;) { break; } while (1) { continue; }"
               " int y = 1; return g(); x; ++i; a[i]++; const char* p = s; T v{1}; o.m(); }",
     [("a[i]++;", ";"), ("break;", ";"), ("continue;", ";"), ("g(x);", ";"),
      ("o.m();", ";"), ("x = 1;", ";")]),
    ("remove", "int a = 1; struct S { int b = 2; };", []),

    ("stream", "void f() { fprintf(stdout, \"x\"); fprintf(stderr, \"y\"); printf(\"z\");"
               " o.printf(\"w\"); p->printf(\"v\"); }",
     [("printf(", "fprintf(stderr,"), ("stderr", "stdout"), ("stdout", "stderr")]),

    ("bool", "void f() { ok = true; no = false; }", [("false", "true"), ("true", "false")]),
]


class Operators(unittest.TestCase):
    def test_each_operator_makes_its_edits_and_no_other(self):
        for operator, code, expected in CASES:
            with self.subTest(operator=operator, code=code):
                self.assertEqual(edits(code, operator), sorted(expected))

    def test_every_operator_has_cases(self):
        self.assertEqual({c[0] for c in CASES}, set(OPERATORS))

    def test_strings_comments_preprocessor_lines_and_skipped_branches_are_left_alone(self):
        code = ('const char* s = "a < b + 1 && c ? stdout : true";\n'
                "// x = y + 1; if (a < b) g(!c);\n"
                "/* x = y - 1; */\n"
                "#define N (1 + 2 - -3)\n"
                "#if defined(ELSEWHERE)\n"
                "void f() { x = a + 1; }\n"
                "#endif\n")
        self.assertEqual(edits(code), [])
        # The same function compiled: mutants, so the branch alone kept it out.
        active = code.replace("defined(ELSEWHERE)", "!defined(ELSEWHERE)")
        self.assertEqual(edits(active), [("+", "-"), ("1", "0"), ("1", "2"),
                                         ("x = a + 1;", ";")])

    def test_a_mutant_places_its_edit_where_it_says(self):
        code = "void f() {\n  if (a < b)\n    x = 10;\n}\n"
        lines = code.split("\n")
        for m in file_mutants("x.cpp", code, [], {}):
            with self.subTest(mutant=m.describe()):
                offset = sum(len(line) + 1 for line in lines[:m.line - 1]) + m.col - 1
                self.assertEqual(offset, m.start)
                self.assertEqual(" ".join(code[m.start:m.end].split()), m.orig_shown)
        changed = [code[:m.start] + m.new + code[m.end:]
                   for m in file_mutants("x.cpp", code, [], {}) if m.op == "constant"]
        self.assertEqual(changed, [code.replace("10", "11"), code.replace("10", "9")])


class Keys(unittest.TestCase):
    def test_a_key_names_its_line_by_code_and_tells_repeats_apart(self):
        code = "void f() {\n  x = 1;\n  y = 1;\n  x = 1;\n  z = 1 + 1;\n}\n"
        keys = [m.key for m in file_mutants("a/x.cpp", code, [], {}) if m.op == "constant"
                and m.new_shown == "2"]
        self.assertEqual(keys, [
            # The same code on two lines: the lines before it tell them apart.
            "a/x.cpp  constant  '1' -> '2'  in 'void f() { / x = 1;'",
            "a/x.cpp  constant  '1' -> '2'  in 'y = 1;'",
            "a/x.cpp  constant  '1' -> '2'  in 'y = 1; / x = 1;'",
            # The same edit twice on one line: numbered from the second.
            "a/x.cpp  constant  '1' -> '2'  in 'z = 1 + 1;'",
            "a/x.cpp  constant  '1' -> '2'  in 'z = 1 + 1;'  #2",
        ])

    def test_a_key_survives_edits_elsewhere_in_the_file(self):
        code = "void f() {\n  x = 1;\n  y = 2;\n}\n"
        moved = "// a comment\n\nvoid f() {\n  x = 1;\n  w = 3;\n  y = 2;\n}\n"
        before = {m.key for m in file_mutants("x.cpp", code, [], {})}
        after = {m.key for m in file_mutants("x.cpp", moved, [], {})}
        self.assertTrue(before)
        self.assertEqual(before - after, set())

    def test_each_edit_is_made_once(self):
        # "a && b" dropped to one side by two rules at once would be the
        # same edit twice; every (place, new text) is one mutant.
        code = "void f() { if (!a && b) g(); x = y ? -1 : 1; }"
        made = [(m.start, m.end, m.new) for m in file_mutants("x.cpp", code, [], {})]
        self.assertEqual(len(made), len(set(made)))


class Files(unittest.TestCase):
    def test_the_tools_code_is_mutated_and_its_tests_are_not(self):
        # Paths as a user in another folder gives them: absolute.
        files = collect_files([os.path.join(ROOT, "cli")], ROOT)
        self.assertIn(os.path.join("cli", "arguments.cpp"), files)
        self.assertIn(os.path.join("cli", "arguments.h"), files)
        self.assertFalse([f for f in files if f.endswith("_test.cpp")])
        for refused in [os.path.join(ROOT, "cli", "arguments_test.cpp"),
                        os.path.join(ROOT, "tests", "e2e_test.cpp"),
                        os.path.join(ROOT, "no", "such.cpp"), os.path.dirname(ROOT)]:
            with self.subTest(path=refused):
                with self.assertRaises(UsageError):
                    collect_files([refused], ROOT)

    def test_lines_and_operators_narrow_the_mutants_of_a_file(self):
        path = os.path.join("cli", "usage.cpp")
        everything = make_mutants([path], ROOT, None, None, [])
        lines = sorted({m.line for m in everything})
        first = lines[0]
        on_first = make_mutants([path], ROOT, (first, first), None, [])
        self.assertEqual(on_first, [m for m in on_first if m.line == first])
        self.assertEqual(len(on_first), len([m for m in everything if m.line == first]))
        bools = make_mutants([path], ROOT, None, {"bool"}, [])
        self.assertTrue(bools)
        self.assertEqual({m.op for m in bools}, {"bool"})
        self.assertEqual([m.key for m in bools],
                         [m.key for m in everything if m.op == "bool"])


if __name__ == "__main__":
    unittest.main()
