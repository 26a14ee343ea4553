"""Mutants: the operators, each a kind of small edit of one file, made over
a file's tokens as the compiler of this build sees them, and each mutant's
key (the file, the operator, the edit and the code of its line), by which
the list of equivalent mutants names it.
"""

import collections
import os
import re

from .lexer import LexError, lex
from .preprocessor import mark_inactive

SOURCE_SUFFIXES = (".cpp", ".h")
# Not the tool's code: its tests and their helpers.
SKIPPED_NAMES = ("test_bytes.h",)

OPERATORS = {
    "relational": "< <= > >= == != swapped for a neighbour or the opposite",
    "arithmetic": "+ - * / % (and their compound forms) swapped",
    "bitwise": "& | ^ (and their compound forms) swapped",
    "shift": "<< >> (and their compound forms) swapped",
    "logical": "&& <-> ||; a && b to a, and to b",
    "constant": "an integer or character constant moved by one",
    "bit": "a one-bit hexadecimal constant moved to the neighbouring bit",
    "negate": "an if, while, for or ?: condition negated",
    "not": "a ! removed",
    "sign": "a unary - removed",
    "incdec": "a ++ or -- removed",
    "remove": "an expression statement (a call, an assignment) or a break/continue removed",
    "stream": "stdout <-> stderr, printf( -> fprintf(stderr, ",
    "bool": "true <-> false",
}


class UsageError(Exception):
    """What the command line reports as a usage error (status 2)."""


class Mutant:
    __slots__ = ("path", "start", "end", "new", "op", "line", "col", "orig_shown",
                 "new_shown", "line_text", "occurrence", "key", "match")

    def __init__(self, path, start, end, new, op, line, col, orig_shown, new_shown):
        self.path = path
        self.start = start
        self.end = end
        self.new = new
        self.op = op
        self.line = line
        self.col = col
        self.orig_shown = orig_shown
        self.new_shown = new_shown
        self.line_text = ""
        self.occurrence = 1
        self.key = ""    # as the report shows it
        self.match = ""  # as it is looked up in the list: blanks squeezed

    def where(self):
        return "%s:%d:%d" % (self.path, self.line, self.col)

    def describe(self):
        return "%s  %s  '%s' -> '%s'" % (self.where(), self.op, self.orig_shown, self.new_shown)


def squeeze(text):
    return " ".join(text.split())


KEYWORDS_BEFORE_OPERAND = {
    "return", "case", "else", "do", "throw", "co_return", "co_yield", "new", "delete",
    "sizeof", "alignof", "typeid", "decltype", "noexcept", "and", "or", "not", "goto",
    "if", "while", "for", "switch", "const", "constexpr", "static", "unsigned", "signed",
    "int", "char", "bool", "void", "long", "short", "float", "double", "auto", "volatile",
}
CASTS = {"static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "bit_cast"}
STATEMENT_KEYWORDS = {
    "if", "for", "while", "do", "switch", "return", "case", "default", "else", "goto",
    "namespace", "using", "typedef", "template", "struct", "class", "enum", "union",
    "static_assert", "extern", "static", "const", "constexpr", "consteval", "constinit",
    "inline", "public", "private", "protected", "friend", "virtual", "unsigned", "signed",
    "int", "char", "bool", "void", "long", "short", "float", "double", "auto", "volatile",
    "operator", "thread_local", "try", "catch", "throw", "co_return", "register",
}
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
SWAPS = {
    # relational: the neighbour on the boundary, then the opposite
    "<": [("relational", "<="), ("relational", ">=")],
    "<=": [("relational", "<"), ("relational", ">")],
    ">": [("relational", ">="), ("relational", "<=")],
    ">=": [("relational", ">"), ("relational", "<")],
    "==": [("relational", "!=")],
    "!=": [("relational", "==")],
    "+": [("arithmetic", "-")],
    "-": [("arithmetic", "+")],
    "*": [("arithmetic", "/")],
    "/": [("arithmetic", "*")],
    "%": [("arithmetic", "/")],
    "+=": [("arithmetic", "-=")],
    "-=": [("arithmetic", "+=")],
    "*=": [("arithmetic", "/=")],
    "/=": [("arithmetic", "*=")],
    "%=": [("arithmetic", "/=")],
    "&": [("bitwise", "|")],
    "|": [("bitwise", "&")],
    "^": [("bitwise", "|")],
    "&=": [("bitwise", "|=")],
    "|=": [("bitwise", "&=")],
    "^=": [("bitwise", "|=")],
    "<<": [("shift", ">>")],
    ">>": [("shift", "<<")],
    "<<=": [("shift", ">>=")],
    ">>=": [("shift", "<<=")],
    "&&": [("logical", "||")],
    "||": [("logical", "&&")],
}
INTEGER_RE = re.compile(r"(0[xX][0-9a-fA-F']+|0[bB][01']+|0[0-7']*|[1-9][0-9']*)([uUlLzZ]*)")
SIMPLE_ESCAPES = {"n": 10, "t": 9, "r": 13, "0": 0, "\\": 92, "'": 39, '"': 34, "a": 7,
                  "b": 8, "f": 12, "v": 11}


class Source:
    """One file's tokens, as the compiler of this build sees them."""

    def __init__(self, path, text, warnings, predefined=None):
        self.path = path
        self.text = text
        self.tokens = lex(text)
        mark_inactive(self.tokens, path, warnings, predefined)
        # The significant tokens: what the compiler reads.
        self.sig = [t for t in self.tokens
                    if t.active and t.kind not in ("ws", "comment", "pp")]
        self.match = {}
        stack = []
        for i, t in enumerate(self.sig):
            if t.kind != "punct":
                continue
            if t.text in "([{":
                stack.append(i)
            elif t.text in ")]}" and stack:
                j = stack.pop()
                self.match[i] = j
                self.match[j] = i
        self._mark_template_brackets()
        # The significant text of each line, comments left out: part of a
        # mutant's key.
        plain = "".join(re.sub(r"[^\n]", " ", t.text) if t.kind == "comment" else t.text
                        for t in self.tokens)
        self.line_texts = {n: squeeze(line)
                           for n, line in enumerate(plain.split("\n"), start=1)}

    def context(self, line):
        """The mutant's line as its key gives it: the line's code, and the
        code lines before it as far as needed to tell it from a line of the
        same text elsewhere in the file (up to three lines)."""
        if not hasattr(self, "_code_lines"):
            self._code_lines = [(n, t) for n, t in sorted(self.line_texts.items()) if t]
            self._code_index = {n: k for k, (n, _) in enumerate(self._code_lines)}
        k = self._code_index.get(line)
        if k is None:
            return ""
        texts = [t for _, t in self._code_lines]
        for depth in range(1, 4):
            if depth > k + 1:
                break
            window = texts[k - depth + 1:k + 1]
            same = sum(1 for j in range(depth - 1, len(texts))
                       if texts[j - depth + 1:j + 1] == window)
            if same == 1:
                break
        return " / ".join(window)

    def _mark_template_brackets(self):
        sig = self.sig
        self.template_open = set()
        for i, t in enumerate(sig):
            if t.text != "<" or t.kind != "punct" or i == 0:
                continue
            prev = sig[i - 1]
            tight = prev.end == t.start
            if not (prev.text in CASTS or prev.text == "template"
                    or (prev.kind == "ident" and tight)):
                continue
            depth = 1
            closers = []
            j = i + 1
            while j < len(sig) and depth > 0:
                u = sig[j]
                if u.text == "<":
                    depth += 1
                elif u.text == ">":
                    depth -= 1
                    closers.append(j)
                elif u.text == ">>":
                    depth -= 2
                    closers.append(j)
                elif u.text == "(" and j in self.match:
                    j = self.match[j]
                elif not (u.kind in ("ident", "number")
                          or u.text in ("::", "*", "&", ",", "...", "[", "]")):
                    break
                j += 1
            if depth == 0 or (depth < 0 and sig[j - 1].text == ">>"):
                self.template_open.add(i)
                for k in closers:
                    sig[k].closer = True

    # -- helpers over the significant tokens

    def operand_before(self, i):
        """True when the token before sig[i] ends an operand, so that sig[i]
        is a binary operator."""
        if i == 0:
            return False
        p = self.sig[i - 1]
        if p.kind in ("number", "string", "char"):
            return True
        if p.kind == "ident":
            return p.text not in KEYWORDS_BEFORE_OPERAND
        return p.text in (")", "]") or (p.text in (">", ">>") and p.closer)

    def spaced(self, i):
        t = self.sig[i]
        return (t.start > 0 and self.text[t.start - 1] in " \t\n"
                and t.end < len(self.text) and self.text[t.end] in " \t\n")

    def postfix_end(self, i, limit):
        """The index after a postfix expression (a name, its calls, members
        and subscripts, or a parenthesised expression) starting at i."""
        sig = self.sig
        if i >= limit:
            return i
        if sig[i].text == "(":
            return self.match.get(i, limit) + 1
        if sig[i].text == "::":
            i += 1
        if i >= limit or sig[i].kind != "ident":
            return i
        i += 1
        while i < limit:
            t = sig[i].text
            if t in ("::", ".", "->") and i + 1 < limit and sig[i + 1].kind == "ident":
                i += 2
            elif t in ("(", "[") and i in self.match:
                i = self.match[i] + 1
            elif t == "<" and i in self.template_open:
                while i < limit and not sig[i].closer:
                    i += 1
                i += 1
            else:
                break
        return i

    def looks_like_declaration(self, i, limit):
        """A declaration starts here: a type name, then maybe * or &, then
        a name (int x; const char* p = ...; Entry e = ...)."""
        sig = self.sig
        while i < limit and sig[i].text in ("const", "static", "constexpr", "volatile",
                                            "unsigned", "signed", "struct", "enum",
                                            "thread_local", "register"):
            i += 1
        if i >= limit or sig[i].kind != "ident":
            return False
        i += 1
        while i + 1 < limit and sig[i].text == "::" and sig[i + 1].kind == "ident":
            i += 2
        if i < limit and sig[i].text == "<" and i in self.template_open:
            while i < limit and not sig[i].closer:
                i += 1
            i += 1
        while i < limit and sig[i].text in ("*", "&", "&&", "const"):
            i += 1
        return i < limit and sig[i].kind == "ident"

    def span(self, a, b):
        """The source text of significant tokens a..b-1."""
        return self.text[self.sig[a].start:self.sig[b - 1].end]

    # -- mutant makers

    def mutants(self):
        out = []
        sig = self.sig

        def add(op, a, b, new, orig_shown=None, new_shown=None):
            """Replace the source of sig[a..b-1] with new."""
            start, end = sig[a].start, sig[b - 1].end
            orig = self.text[start:end]
            if new == orig:
                return
            out.append(Mutant(self.path, start, end, new, op, sig[a].line, sig[a].col,
                              squeeze(orig if orig_shown is None else orig_shown),
                              squeeze(new if new_shown is None else new_shown)))

        statement_starts = self._statement_starts()
        for i, t in enumerate(sig):
            if t.kind == "punct":
                self._operator_mutants(i, t, add)
            elif t.kind == "number":
                self._number_mutants(i, t, add)
            elif t.kind == "char":
                self._char_mutants(i, t, add)
            elif t.kind == "ident":
                if t.text in ("stdout", "stderr"):
                    add("stream", i, i + 1, "stderr" if t.text == "stdout" else "stdout")
                elif (t.text == "printf" and i + 1 < len(sig) and sig[i + 1].text == "("
                      and not (i > 0 and sig[i - 1].text in (".", "->"))):
                    add("stream", i, i + 2, "fprintf(stderr, ")
                elif t.text in ("true", "false"):
                    add("bool", i, i + 1, "false" if t.text == "true" else "true")
                elif t.text in ("if", "while") and i + 1 < len(sig) and sig[i + 1].text == "(":
                    close = self.match.get(i + 1)
                    if close is not None:
                        self._negate(i + 2, close, add)
                elif t.text == "for" and i + 1 < len(sig) and sig[i + 1].text == "(":
                    self._for_condition(i + 1, add)
        for s in statement_starts:
            self._statement_mutant(s, add)
        return out

    def _operator_mutants(self, i, t, add):
        sig = self.sig
        text = t.text
        if text == "?":
            self._ternary(i, add)
            return
        if text == "!":
            add("not", i, i + 1, "")
            return
        if text in ("++", "--"):
            add("incdec", i, i + 1, "")
            return
        if text == "-" and not self.operand_before(i):
            add("sign", i, i + 1, "")
            return
        if text not in SWAPS:
            return
        if text in ("<", ">", ">>") and (i in self.template_open or t.closer):
            return
        if text in ("+", "-") and not self.operand_before(i):
            return
        if text in ("*", "&", "&&") and not (self.operand_before(i) and self.spaced(i)):
            return
        if text in ("/", "%", "|", "^", "<<", ">>") and not self.operand_before(i):
            return
        for op, new in SWAPS[text]:
            add(op, i, i + 1, new)
        if text == "&&":
            self._logical_sides(i, add)

    def _logical_sides(self, i, add):
        """a && b to a, and to b: one of two conditions dropped, a fault
        that swapping && for || does not make. The operands reach as far as
        nothing that binds more loosely than && (||, ?:, an assignment, a
        comma) and no bracket opened or closed outside them; a chain a && b
        && c loses one of its conditions at a time."""
        sig = self.sig
        stops = {"&&", "||", "?", ":", ",", ";"} | ASSIGNMENTS
        a = i - 1
        while a >= 0:
            t = sig[a].text
            if t in (")", "]", "}") and a in self.match:
                a = self.match[a] - 1
                continue
            if t in stops or t in ("(", "[", "{", "return"):
                break
            a -= 1
        b = i + 1
        while b < len(sig):
            t = sig[b].text
            if t in ("(", "[", "{") and b in self.match:
                b = self.match[b] + 1
                continue
            if t in stops or t in (")", "]", "}"):
                break
            b += 1
        if a + 1 < i and i + 1 < b:
            both = self.span(a + 1, b)
            add("logical", i, b, "", orig_shown=both, new_shown=self.span(a + 1, i))
            add("logical", a + 1, i + 1, "", orig_shown=both, new_shown=self.span(i + 1, b))

    def _number_mutants(self, i, t, add):
        m = INTEGER_RE.fullmatch(t.text)
        if not m:
            return  # a floating constant, or a suffix of a user's own
        sig = self.sig
        # The size in an array declaration (char label[32];): a larger one
        # changes nothing observable, a smaller one does not build.
        if (i >= 3 and i + 1 < len(sig) and sig[i - 1].text == "[" and sig[i + 1].text == "]"
                and sig[i - 2].kind == "ident"
                and ((sig[i - 3].kind == "ident"
                      and sig[i - 3].text not in ("return", "case", "sizeof", "else", "do"))
                     or (sig[i - 3].text in ("*", "&") and not self.spaced(i - 3)))):
            return
        digits, suffix = m.group(1), m.group(2)
        clean = digits.replace("'", "")
        if clean[:2] in ("0x", "0X"):
            value, width, base = int(clean, 16), len(clean) - 2, 16
        elif clean[:2] in ("0b", "0B"):
            value, width, base = int(clean[2:], 2), len(clean) - 2, 2
        elif len(clean) > 1 and clean[0] == "0":
            value, width, base = int(clean, 8), 0, 8
        else:
            value, width, base = int(clean), 0, 10

        def spell(v):
            if base == 16:
                digits_text = "%0*X" % (width, v)
                if clean[2:] == clean[2:].lower():
                    digits_text = digits_text.lower()
                return clean[:2] + digits_text + suffix
            if base == 2:
                return clean[:2] + format(v, "0%db" % width) + suffix
            if base == 8:
                return ("0%o" % v if v else "0") + suffix
            return str(v) + suffix

        for v in (value + 1, value - 1):
            if v >= 0:
                add("constant", i, i + 1, spell(v))
        if base == 16 and value > 0 and value & (value - 1) == 0:
            for v in (value << 1, value >> 1):
                if v and v not in (value + 1, value - 1):
                    add("bit", i, i + 1, spell(v))

    def _char_mutants(self, i, t, add):
        body = t.text[1:-1]
        if t.text[0] != "'" or not body:
            return  # prefixed (u'x', L'x') or empty
        if len(body) == 1 and body != "\\":
            code = ord(body)
        elif len(body) == 2 and body[0] == "\\" and body[1] in SIMPLE_ESCAPES:
            code = SIMPLE_ESCAPES[body[1]]
        else:
            return
        for v in (code + 1, code - 1):
            if not 0 <= v < 128:
                continue
            ch = chr(v)
            if 32 <= v < 127 and ch not in "'\\":
                new = "'%s'" % ch
            else:
                new = "'\\x%02x'" % v
            add("constant", i, i + 1, new)

    def _negate(self, a, b, add):
        """Negates the condition sig[a..b-1]."""
        sig = self.sig
        if a >= b:
            return
        texts = [t.text for t in sig[a:b]]
        if ";" in texts or self.looks_like_declaration(a, b):
            return  # an init-statement or a declaration: no condition to negate
        # "!x" negated would read as "x": the removed ! says that already.
        if sig[a].text == "!" and self.postfix_end(a + 1, b) == b:
            return
        inner = self.span(a, b)
        add("negate", a, b, "!(" + inner + ")")

    def _for_condition(self, open_index, add):
        close = self.match.get(open_index)
        if close is None:
            return
        semicolons = [j for j in range(open_index + 1, close) if self.sig[j].text == ";"
                      and self._depth_between(open_index + 1, j) == 0]
        if len(semicolons) == 2 and semicolons[1] > semicolons[0] + 1:
            self._negate(semicolons[0] + 1, semicolons[1], add)

    def _depth_between(self, a, b):
        depth = 0
        for t in self.sig[a:b]:
            if t.text in ("(", "[", "{"):
                depth += 1
            elif t.text in (")", "]", "}"):
                depth -= 1
        return depth

    def _ternary(self, q, add):
        sig = self.sig
        j = q - 1
        while j >= 0:
            t = sig[j]
            if t.text in (")", "]", "}") and j in self.match:
                j = self.match[j] - 1
                continue
            if (t.text in ("(", "[", "{", ",", ";", "?", ":", "return", "case")
                    or t.text in ASSIGNMENTS):
                break
            j -= 1
        self._negate(j + 1, q, add)

    def _statement_starts(self):
        """Indexes of significant tokens that begin a statement."""
        sig = self.sig
        starts = []
        control_close = set()
        for i, t in enumerate(sig):
            if t.text in ("if", "while", "for", "switch") and i + 1 < len(sig) \
                    and sig[i + 1].text == "(" and (i + 1) in self.match:
                control_close.add(self.match[i + 1])
        # Parentheses open within the innermost braces: a ';' among them
        # parts a for header, it ends no statement (a lambda's braces
        # start afresh).
        depths = [0]
        in_parens = []
        for t in sig:
            in_parens.append(depths[-1] > 0)
            if t.text == "{":
                depths.append(0)
            elif t.text == "}" and len(depths) > 1:
                depths.pop()
            elif t.text in ("(", "["):
                depths[-1] += 1
            elif t.text in (")", "]"):
                depths[-1] = max(0, depths[-1] - 1)
        for i in range(1, len(sig)):
            p = sig[i - 1]
            if p.text in (";", "{", "}", "else") or (i - 1) in control_close:
                if p.text == ";" and in_parens[i - 1]:
                    continue
                starts.append(i)
            elif p.text == ":" and self._is_label_colon(i - 1):
                starts.append(i)
        return starts

    def _is_label_colon(self, i):
        j = i - 1
        while j >= 0 and self.sig[j].text not in (";", "{", "}"):
            if self.sig[j].text in ("case", "default") and j > 0 \
                    and self.sig[j - 1].text in (";", "{", "}", ":"):
                return True
            if self.sig[j].text in ("?",):
                return False
            j -= 1
        return False

    def _statement_mutant(self, s, add):
        sig = self.sig
        t = sig[s]
        if t.text in ("break", "continue"):
            if s + 1 < len(sig) and sig[s + 1].text == ";":
                add("remove", s, s + 2, ";")
            return
        if t.kind == "punct" and t.text not in ("++", "--", "*", "(", "::"):
            return
        if t.kind not in ("ident", "punct") or t.text in STATEMENT_KEYWORDS:
            return
        # Find its end: the ';' at this level.
        j = s
        while j < len(sig):
            u = sig[j].text
            if u in ("(", "[") and j in self.match:
                j = self.match[j] + 1
                continue
            if u in ("{", "}", ","):
                return  # an initialiser list or a definition, not a statement
            if u == ";":
                break
            j += 1
        else:
            return
        if j == s or self.looks_like_declaration(s, j):
            return
        texts = [u.text for u in sig[s:j]]
        if not ("(" in texts or "++" in texts or "--" in texts
                or any(u in ASSIGNMENTS for u in texts)):
            return
        # "++x;" loses its effect in the incdec mutant already.
        if len(texts) == 2 and ("++" in texts or "--" in texts):
            return
        add("remove", s, j + 1, ";")


def collect_files(paths, root):
    files = []
    for p in paths:
        full = p if os.path.isabs(p) else os.path.join(os.getcwd(), p)
        if not os.path.exists(full):
            full = os.path.join(root, p)
        full = os.path.normpath(full)
        if not os.path.exists(full):
            raise UsageError("no such file or folder: %s" % p)
        rel = os.path.relpath(full, root)
        if rel.startswith(".."):
            raise UsageError("%s is outside the project (%s)" % (p, root))
        if os.path.isdir(full):
            for folder, dirs, names in os.walk(full):
                dirs.sort()
                for name in sorted(names):
                    if wanted_source(name):
                        files.append(os.path.relpath(os.path.join(folder, name), root))
        else:
            if not wanted_source(os.path.basename(full)):
                raise UsageError("%s is not the tool's code (a .cpp or .h, not a test)" % p)
            files.append(rel)
    seen = set()
    return [f for f in files if not (f in seen or seen.add(f))]


def wanted_source(name):
    return (name.endswith(SOURCE_SUFFIXES) and not name.endswith("_test.cpp")
            and name not in SKIPPED_NAMES)


def make_mutants(files, root, line_range, operators, warnings):
    mutants = []
    for path in files:
        try:
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
        except UnicodeDecodeError:
            raise UsageError("%s is not UTF-8 text" % path)
        try:
            unique = file_mutants(path, text, warnings)
        except LexError as e:
            raise UsageError("%s: %s" % (path, e))
        for m in unique:
            if line_range and not line_range[0] <= m.line <= line_range[1]:
                continue
            if operators and m.op not in operators:
                continue
            mutants.append(m)
    return mutants


def file_mutants(path, text, warnings, predefined=None):
    """One file's mutants in the order of their places, each edit once,
    with their keys."""
    source = Source(path, text, warnings, predefined)
    made = source.mutants()
    seen = set()
    unique = []
    for m in sorted(made, key=lambda m: (m.start, m.end, m.op, m.new)):
        edit = (m.start, m.end, m.new)
        if edit in seen:
            continue
        seen.add(edit)
        m.line_text = source.context(m.line)
        unique.append(m)
    counts = collections.Counter()
    for m in unique:
        base = "%s  %s  '%s' -> '%s'  in '%s'" % (m.path, m.op, m.orig_shown,
                                                 m.new_shown, m.line_text)
        counts[base] += 1
        m.occurrence = counts[base]
        m.key = base + ("  #%d" % m.occurrence if m.occurrence > 1 else "")
        m.match = squeeze(m.key)
    return unique
