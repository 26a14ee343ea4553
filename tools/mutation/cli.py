"""The command line: what to mutate, and either the list of mutants or a
run over them."""

import argparse
import collections
import os
import re
import sys
import tempfile
import time

from .equivalents import EQUIVALENT_LIST, read_equivalent_list
from .mutants import OPERATORS, UsageError, collect_files, make_mutants
from .runner import run_mutants

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_PATHS = ["cli", "stat", "engine"]


def parse_lines(text):
    m = re.fullmatch(r"(\d+)(?:-(\d+))?", text)
    if not m:
        raise argparse.ArgumentTypeError("expected A-B, as 40-60")
    a = int(m.group(1))
    b = int(m.group(2) or a)
    if b < a:
        raise argparse.ArgumentTypeError("the range ends before it begins")
    return a, b


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="tools/mutate",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Mutation run over filepeek's code: makes small faults in cli/, stat/ "
                    "and engine/, one at a time, builds each in a copy of the sources and "
                    "runs the fast tests (those CTest labels quick: unit, stand-in and end-to-end; not the packages or "
                    "Windows legs). The work tree is only read.",
        epilog="operators:\n" + "\n".join("  %-11s %s" % kv for kv in OPERATORS.items()) + """

Each mutant is reported on a line of its own:
  KILLED|SURVIVED|NO-BUILD|TIMEOUT|EQUIVALENT  file:line:col  operator  'orig' -> 'new'
TIMEOUT counts as killed. EQUIVALENT is a mutant in the list of equivalent
mutants, """ + EQUIVALENT_LIST + """, or one whose programs are byte for byte
the unchanged ones.

exit status: 0 no survivor outside the list of equivalent mutants, 1 survivors,
2 a usage error or sources that do not build or pass unchanged.""")
    parser.add_argument("paths", nargs="*", metavar="PATH",
                        help="files or folders to mutate (default: cli stat engine)")
    parser.add_argument("--lines", type=parse_lines, metavar="A-B",
                        help="only mutants on lines A to B (one file only)")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1, metavar="N",
                        help="workers in parallel (default: the number of cores, %(default)s)")
    parser.add_argument("--operators", metavar="LIST",
                        help="only these operators, comma-separated (see below)")
    parser.add_argument("--list", action="store_true",
                        help="list the mutants and their count, build nothing")
    parser.add_argument("--timeout", type=float, metavar="SECONDS",
                        help="longest run of one test program on a mutant (default: 10 s more "
                             "than ten times its run on the unchanged build)")
    parser.add_argument("--report", metavar="FILE",
                        default=os.path.join(tempfile.gettempdir(), "filepeek-mutate.tsv"),
                        help="where to write every mutant's outcome, tab-separated "
                             "(default: %(default)s)")
    parser.add_argument("-v", "--verbose", action="store_true",
                        help="show why each mutant was killed or did not build")
    options = parser.parse_args(argv)
    if options.jobs < 1:
        parser.error("-j wants at least 1")
    if options.operators:
        chosen = [o.strip() for o in options.operators.split(",") if o.strip()]
        unknown = [o for o in chosen if o not in OPERATORS]
        if unknown:
            parser.error("unknown operator(s): %s (known: %s)"
                         % (", ".join(unknown), ", ".join(OPERATORS)))
        options.operators = set(chosen)
    return options


def main(argv):
    options = parse_arguments(argv)
    try:
        return run(options)
    except UsageError as e:
        print("mutate: %s" % e, file=sys.stderr)
        return 2


def run(options):
    began = time.monotonic()
    paths = options.paths or DEFAULT_PATHS
    files = collect_files(paths, ROOT)
    if options.lines and len(files) != 1:
        raise UsageError("--lines needs exactly one file")
    warnings = []
    mutants = make_mutants(files, ROOT, options.lines, options.operators, warnings)
    for w in warnings:
        print("mutate: warning: %s" % w, file=sys.stderr)
    equivalent = read_equivalent_list(ROOT)

    if options.list:
        for m in mutants:
            mark = "  (equivalent)" if m.match in equivalent else ""
            print(m.describe() + mark)
        by_op = collections.Counter(m.op for m in mutants)
        by_file = collections.Counter(m.path for m in mutants)
        print("\n%d mutants in %d files" % (len(mutants), len(by_file)))
        print("by operator: " + ", ".join("%s %d" % kv for kv in sorted(by_op.items())))
        print("by file: " + ", ".join("%s %d" % kv for kv in by_file.items()))
        return 0
    return run_mutants(options, ROOT, files, mutants, equivalent, began)
