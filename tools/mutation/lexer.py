"""C++ tokens with their places, for the mutation run.

Comments, string and character literals and preprocessor lines are tokens
of their own, never mutated (character literals only as constants).
"""

import re


class Token:
    __slots__ = ("kind", "text", "start", "end", "line", "col", "active", "closer")

    def __init__(self, kind, text, start, end, line, col):
        self.kind = kind      # ws, comment, pp, string, char, number, ident, punct
        self.text = text
        self.start = start
        self.end = end
        self.line = line
        self.col = col
        self.active = True    # False inside a preprocessor branch this build skips
        self.closer = False   # a '>' or '>>' that closes template arguments

    def __repr__(self):
        return "%s(%r)@%d:%d" % (self.kind, self.text, self.line, self.col)


PUNCTUATORS = sorted("""
<<= >>= <=> ->* ... :: -> ++ -- && || << >> <= >= == != += -= *= /= %= &= |= ^= ## .*
{ } [ ] ( ) ; : ? . , + - * / % ^ & | ~ ! = < > #
""".split(), key=len, reverse=True)
STRING_PREFIXES = ("u8R", "uR", "UR", "LR", "R", "u8", "u", "U", "L")
IDENT_RE = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
NUMBER_RE = re.compile(r"\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.']|)*")


class LexError(Exception):
    pass


def lex(text):
    tokens = []
    i = 0
    line = 1
    line_start = 0
    at_line_start = True  # only blanks since the last newline
    n = len(text)

    def add(kind, start, end):
        nonlocal line, line_start
        tokens.append(Token(kind, text[start:end], start, end, line, start - line_start + 1))
        newlines = text.count("\n", start, end)
        if newlines:
            line += newlines
            line_start = text.rfind("\n", start, end) + 1

    while i < n:
        c = text[i]
        if c in " \t\r\n\f\v":
            j = i
            while j < n and text[j] in " \t\r\n\f\v":
                j += 1
            if "\n" in text[i:j]:
                at_line_start = True
            add("ws", i, j)
            i = j
            continue
        if c == "\\" and text.startswith("\\\n", i):
            add("ws", i, i + 2)
            i += 2
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            add("comment", i, j)
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise LexError("unterminated comment at line %d" % line)
            add("comment", i, j + 2)
            i = j + 2
            continue
        if c == "#" and at_line_start:
            j = i
            while j < n:
                if text[j] == "\n" and text[j - 1] != "\\":
                    break
                if text.startswith("/*", j):  # a block comment may hide a newline
                    k = text.find("*/", j + 2)
                    j = n if k < 0 else k + 2
                    continue
                j += 1
            add("pp", i, j)
            i = j
            continue
        at_line_start = False
        m = IDENT_RE.match(text, i)
        if m:
            word = m.group(0)
            j = m.end()
            if j < n and text[j] in "\"'" and word in STRING_PREFIXES:
                if text[j] == '"' and word.endswith("R"):
                    k = text.find("(", j)
                    delimiter = text[j + 1:k]
                    e = text.find(")" + delimiter + '"', k)
                    if k < 0 or e < 0:
                        raise LexError("unterminated raw string at line %d" % line)
                    add("string", i, e + len(delimiter) + 2)
                    i = e + len(delimiter) + 2
                    continue
                if not word.endswith("R"):
                    i = quoted(text, i, j, add, line)
                    continue
            add("ident", i, j)
            i = j
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            m = NUMBER_RE.match(text, i)
            add("number", i, m.end())
            i = m.end()
            continue
        if c in "\"'":
            i = quoted(text, i, i, add, line)
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                add("punct", i, i + len(p))
                i += len(p)
                break
        else:
            raise LexError("unexpected character %r at line %d" % (c, line))
    return tokens


def quoted(text, start, quote_at, add, line):
    quote = text[quote_at]
    j = quote_at + 1
    while j < len(text) and text[j] != quote:
        if text[j] == "\\":
            j += 1
        elif text[j] == "\n":
            raise LexError("unterminated literal at line %d" % line)
        j += 1
    if j >= len(text):
        raise LexError("unterminated literal at line %d" % line)
    add("string" if quote == '"' else "char", start, j + 1)
    return j + 1
