"""The lexer: which text becomes which token, and where each one is."""

import unittest

from mutation.lexer import LexError, lex


def significant(text):
    """(kind, text) of each token but blanks."""
    return [(t.kind, t.text) for t in lex(text) if t.kind != "ws"]


class Kinds(unittest.TestCase):
    def test_each_text_is_one_token_of_its_kind(self):
        cases = [
            # (source, the tokens but blanks)
            ("int a = 0x1F;", [("ident", "int"), ("ident", "a"), ("punct", "="),
                               ("number", "0x1F"), ("punct", ";")]),
            ("n = 1'000'000u + .5e-3 + 0x1p+3;",
             [("ident", "n"), ("punct", "="), ("number", "1'000'000u"), ("punct", "+"),
              ("number", ".5e-3"), ("punct", "+"), ("number", "0x1p+3"), ("punct", ";")]),
            # The longest punctuator wins.
            ("a<<=b->*c<=>d...e", [("ident", "a"), ("punct", "<<="), ("ident", "b"),
                                   ("punct", "->*"), ("ident", "c"), ("punct", "<=>"),
                                   ("ident", "d"), ("punct", "..."), ("ident", "e")]),
            ("a<b>c", [("ident", "a"), ("punct", "<"), ("ident", "b"), ("punct", ">"),
                       ("ident", "c")]),
            # A quote inside a literal, escaped, does not end it.
            (r'''s = "a\"b < c"; c = '\'';''',
             [("ident", "s"), ("punct", "="), ("string", r'"a\"b < c"'), ("punct", ";"),
              ("ident", "c"), ("punct", "="), ("char", r"'\''"), ("punct", ";")]),
            # Prefixed literals are literals; a prefix without a quote is a name.
            ('u8"x" L\'y\' u U', [("string", 'u8"x"'), ("char", "L'y'"), ("ident", "u"),
                                  ("ident", "U")]),
            # A raw string ends at its own delimiter only, not at the first )".
            ('R"d(a)" + 1)d" + 2', [("string", 'R"d(a)" + 1)d"'), ("punct", "+"),
                                    ("number", "2")]),
            ("a // b + 1\nc", [("ident", "a"), ("comment", "// b + 1"), ("ident", "c")]),
            ("a /* b\n+ 1 */ c", [("ident", "a"), ("comment", "/* b\n+ 1 */"), ("ident", "c")]),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(significant(source), expected)

    def test_a_hash_starts_a_preprocessor_line_only_at_the_start_of_a_line(self):
        cases = [
            ("#define N (1 + 2)\nx", [("pp", "#define N (1 + 2)"), ("ident", "x")]),
            ("  #  if A\nx", [("pp", "#  if A"), ("ident", "x")]),
            # A continued line and a comment that hides a newline stay in it.
            ("#define N 1 \\\n + 2\nx", [("pp", "#define N 1 \\\n + 2"), ("ident", "x")]),
            ("#if A /* a\nb */ && B\nx", [("pp", "#if A /* a\nb */ && B"), ("ident", "x")]),
            # Not at the start of a line: the punctuator (as in a macro's body).
            ("a # b", [("ident", "a"), ("punct", "#"), ("ident", "b")]),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(significant(source), expected)


class Places(unittest.TestCase):
    def test_lines_and_columns_count_from_one_across_every_kind_of_token(self):
        text = "int a; /* two\nlines */ b = 'c';\n#define X \\\n 1\n  d"
        places = {t.text: (t.line, t.col) for t in lex(text) if t.kind != "ws"}
        self.assertEqual(places["int"], (1, 1))
        self.assertEqual(places["a"], (1, 5))
        self.assertEqual(places["/* two\nlines */"], (1, 8))
        self.assertEqual(places["b"], (2, 10))
        self.assertEqual(places["'c'"], (2, 14))
        self.assertEqual(places["#define X \\\n 1"], (3, 1))
        self.assertEqual(places["d"], (5, 3))

    def test_the_tokens_cover_the_text_exactly(self):
        text = 'x = "y"; // z\n#if 1\n\tw += 2;\n#endif\n'
        tokens = lex(text)
        self.assertEqual("".join(t.text for t in tokens), text)
        for before, after in zip(tokens, tokens[1:]):
            self.assertEqual(before.end, after.start)
            self.assertEqual(text[after.start:after.end], after.text)


class Errors(unittest.TestCase):
    def test_text_that_is_no_cpp_is_refused_with_its_line(self):
        cases = [
            ("a;\nb /* c", "unterminated comment at line 2"),
            ('a;\n\ns = "abc\n";', "unterminated literal at line 3"),
            ("c = 'x", "unterminated literal at line 1"),
            ('s = R"d(abc)e"', "unterminated raw string at line 1"),
            ("a;\nb @ c", "unexpected character '@' at line 2"),
        ]
        for source, message in cases:
            with self.subTest(source=source):
                with self.assertRaises(LexError) as caught:
                    lex(source)
                self.assertEqual(str(caught.exception), message)


if __name__ == "__main__":
    unittest.main()
