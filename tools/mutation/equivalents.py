"""The list of equivalent mutants, tools/mutate-equivalents.txt: mutants
that change nothing anyone can observe, each with its reason. An entry is a
mutant's key on a line of its own (as the report gives it), then its reason
on the indented lines after it; key lines in a row share the reason that
follows them. Lines that start with # are comments.
"""

import os

from .mutants import UsageError, squeeze

EQUIVALENT_LIST = os.path.join("tools", "mutate-equivalents.txt")


def read_equivalent_list(root):
    """Maps each listed key, blanks squeezed, to its reason."""
    path = os.path.join(root, EQUIVALENT_LIST)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise UsageError("cannot read the list of equivalent mutants, %s: %s"
                         % (EQUIVALENT_LIST, e.strerror or e))
    except UnicodeDecodeError:
        raise UsageError("%s is not UTF-8 text" % EQUIVALENT_LIST)
    return parse_equivalent_list(lines, EQUIVALENT_LIST)


def parse_equivalent_list(lines, name):
    """The entries of the list's lines; name is the file's, for errors."""
    reasons = {}
    pending = []      # (line number, key) waiting for their reason
    reason = None     # the reason lines of the group being read
    for number, line in enumerate(lines, start=1):
        if not line.strip() or line.startswith("#"):
            continue
        if line[0] in " \t":
            if not pending:
                raise UsageError("%s:%d: a reason with no mutant before it" % (name, number))
            reason.append(line.strip())
            continue
        if reason:
            for _, key in pending:
                reasons[key] = " ".join(reason)
            pending, reason = [], None
        key = squeeze(line)
        if key in reasons or key in (k for _, k in pending):
            raise UsageError("%s:%d: listed twice: %s" % (name, number, key))
        pending.append((number, key))
        reason = []
    if pending and not reason:
        raise UsageError("%s:%d: the equivalent mutant has no reason: %s"
                         % (name, pending[-1][0], pending[-1][1]))
    for _, key in pending:
        reasons[key] = " ".join(reason)
    return reasons
