"""tools/mutate as a command: its listing, its usage errors, and a work
tree it leaves as it found it. Nothing here builds a mutant."""

import os
import subprocess
import sys
import unittest

from mutation.cli import ROOT
from mutation.equivalents import read_equivalent_list

TOOL = os.path.join(ROOT, "tools", "mutate")
CACHE = os.path.join(ROOT, "tools", "mutation", "__pycache__")


def cache_state():
    if not os.path.isdir(CACHE):
        return None
    return sorted((name, os.stat(os.path.join(CACHE, name)).st_mtime_ns)
                  for name in os.listdir(CACHE))


def mutate(test, *arguments):
    """Runs tools/mutate: (status, output, errors). The work tree is only
    read: Python would write compiled modules beside the code unless the
    tool says not to, and here the environment does not say it."""
    env = {k: v for k, v in os.environ.items() if k != "PYTHONDONTWRITEBYTECODE"}
    before = cache_state()
    done = subprocess.run([sys.executable, TOOL] + list(arguments), cwd=ROOT, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=120)
    test.assertEqual(cache_state(), before, "tools/mutate wrote compiled modules in " + CACHE)
    return done.returncode, done.stdout, done.stderr


class Listing(unittest.TestCase):
    def test_the_list_marks_each_listed_equivalent_mutant_once(self):
        status, out, err = mutate(self, "--list")
        self.assertEqual((status, err), (0, ""))
        marked = [line for line in out.splitlines() if line.endswith("  (equivalent)")]
        self.assertEqual(len(marked), len(read_equivalent_list(ROOT)))
        mutants = out.split("\n\n")[0].splitlines()
        self.assertIn("\n%d mutants in " % len(mutants), out)

    def test_operators_narrow_the_list(self):
        status, out, err = mutate(self, "--list", "--operators", "bool,not", "cli/usage.cpp")
        self.assertEqual((status, err), (0, ""))
        listed, summary = out.split("\n\n")
        lines = listed.splitlines()
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, r"^cli/usage\.cpp:\d+:\d+  (bool|not)  '")
        counts = summary.splitlines()
        self.assertEqual(counts[0], "%d mutants in 1 files" % len(lines))
        self.assertRegex(counts[1], r"^by operator: (bool \d+|bool \d+, not \d+|not \d+)$")
        self.assertEqual(counts[2], "by file: cli/usage.cpp %d" % len(lines))


class UsageErrors(unittest.TestCase):
    def test_a_wrong_command_line_is_status_2_with_why(self):
        cases = [
            (["--list", "--lines", "1-9", "cli"], "--lines needs exactly one file"),
            (["--list", "--lines", "9-1", "cli/run.cpp"], "the range ends before it begins"),
            (["--list", "--operators", "bool,nosuch"], "unknown operator(s): nosuch"),
            (["--list", "-j", "0"], "-j wants at least 1"),
            (["--list", "cli/run_test.cpp"], "not the tool's code"),
            (["--list", "no/such.cpp"], "no such file or folder: no/such.cpp"),
            (["--list", "/"], "outside the project"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                status, out, err = mutate(self, *arguments)
                self.assertEqual(status, 2)
                self.assertIn(message, err)
                self.assertEqual(out, "")


if __name__ == "__main__":
    unittest.main()
