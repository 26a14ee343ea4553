"""Preprocessor branches: code in a branch this build does not compile (the
Windows code, say) gives no mutants. Conditions are read with the
compiler's own predefined macros and the file's #defines; one that cannot
be read counts as compiled, with a warning.
"""

import os
import re
import subprocess
from warnings import catch_warnings, simplefilter


_predefined = None


def predefined_macros():
    global _predefined
    if _predefined is None:
        _predefined = {"NDEBUG": "1"}  # a Release build
        try:
            out = subprocess.run(["c++", "-std=c++20", "-dM", "-E", "-x", "c++", os.devnull],
                                 capture_output=True, text=True, check=True).stdout
            for line in out.splitlines():
                parts = line.split(None, 2)
                if len(parts) >= 2 and parts[0] == "#define" and "(" not in parts[1]:
                    _predefined[parts[1]] = parts[2] if len(parts) > 2 else ""
        except (OSError, subprocess.CalledProcessError):
            _predefined.update({"__linux__": "1", "__unix__": "1", "__GNUC__": "12"})
    return _predefined


def evaluate_condition(expression, macros):
    expression = re.sub(r"//.*|/\*.*?\*/", " ", expression)
    expression = re.sub(r"\bdefined\s*\(\s*(\w+)\s*\)|\bdefined\s+(\w+)",
                        lambda m: " 1 " if (m.group(1) or m.group(2)) in macros else " 0 ",
                        expression)

    def value(m):
        word = m.group(0)
        if word[0].isdigit():
            return str(int(re.sub(r"[uUlL]+$", "", word), 0))
        v = macros.get(word, "0").strip()
        if re.fullmatch(r"\d+[uUlL]*", v):
            return str(int(re.sub(r"[uUlL]+$", "", v)))
        return "1" if word in macros else "0"

    expression = re.sub(r"\b(0[xX][0-9a-fA-F]+|\d+)[uUlL]*\b|[A-Za-z_]\w*", value, expression)
    if "**" in expression:
        raise ValueError(expression)  # not C, and Python's power could run for ever
    expression = expression.replace("&&", " and ").replace("||", " or ")
    expression = expression.replace("/", "//")  # the preprocessor's division is an integer's
    expression = re.sub(r"!(?!=)", " not ", expression)
    if not re.fullmatch(r"[\d\s()<>=!+\-*/%]*|.*\b(and|or|not)\b.*", expression):
        raise ValueError(expression)
    if re.search(r"[A-Za-z_]", re.sub(r"\b(and|or|not)\b", "", expression)):
        raise ValueError(expression)
    # Digits and operators only. A function-like macro leaves a number
    # before a '(' ("0(1)"), which Python would call: a SyntaxWarning at
    # compile time, made an error here, and a TypeError at run time.
    with catch_warnings():
        simplefilter("error", SyntaxWarning)
        return bool(eval(expression, {"__builtins__": {}}, {}))


def mark_inactive(tokens, path, warnings, predefined=None):
    """Marks the tokens of branches this build skips inactive. predefined:
    the macros the compiler defines (by default, this machine's c++)."""
    macros = dict(predefined_macros() if predefined is None else predefined)
    stack = []  # (parent active, a branch already taken, this branch active)
    active = True
    for t in tokens:
        if t.kind != "pp":
            t.active = active
            continue
        body = re.sub(r"\\\n", " ", t.text[1:]).strip()
        m = re.match(r"(\w+)\s*(.*)", body, re.S)
        if not m:
            continue
        directive, rest = m.group(1), m.group(2).strip()

        def test(expression):
            try:
                return evaluate_condition(expression, macros)
            except (ValueError, SyntaxError, TypeError, ZeroDivisionError):
                warnings.append("%s:%d: cannot read '#%s', taken as compiled"
                                % (path, t.line, body))
                return True

        if directive in ("if", "ifdef", "ifndef"):
            if directive == "ifdef":
                taken = rest.split()[0] in macros if rest else False
            elif directive == "ifndef":
                taken = rest.split()[0] not in macros if rest else True
            else:
                taken = test(rest)
            stack.append([active, taken, active and taken])
        elif directive == "elif" and stack:
            parent, done, _ = stack[-1]
            taken = not done and test(rest)
            stack[-1] = [parent, done or taken, parent and taken]
        elif directive == "else" and stack:
            parent, done, _ = stack[-1]
            stack[-1] = [parent, True, parent and not done]
        elif directive == "endif" and stack:
            stack.pop()
        elif directive == "define" and active:
            d = re.match(r"(\w+)(\([^)]*\))?\s*(.*)", rest, re.S)
            if d and not d.group(2):
                macros[d.group(1)] = d.group(3)
        elif directive == "undef" and active:
            macros.pop(rest.split()[0] if rest else "", None)
        active = stack[-1][2] if stack else True
