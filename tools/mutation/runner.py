"""Running the mutants: workers, each with its own copy of the sources and
its own build, try one mutant at a time against the fast tests, and the run
ends with a summary and a tab-separated report of every mutant's outcome.

The work tree is only read: the sources are copied into a temporary folder
per worker, built there, and the folder is removed at the end, on an error
and on Ctrl-C or SIGTERM.
"""

import collections
import hashlib
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The fast tests are the ones CTest labels quick (tests/CMakeLists.txt):
# the same set under one name. Each program that runs them is run once
# against a mutant, in this order for a .cpp file: the cheap in-process tests
# first, so that most mutants are killed before the end-to-end runs (a
# header's go the other way round); a program not named here comes last.
# A quick test that runs no program of the build (the layering check, a
# CMake script over the #include lines, and this tool's own tests, which no
# mutant touches) is not run.
QUICK_LABEL = "quick"
STAGE_ORDER = ["unit_tests", "query_tests", "e2e_tests"]
# What a mutant must change for a program's tests to be run again: the
# end-to-end tests run the built tool. The stand-in's tests take nothing of
# the tool's code, so no mutant changes them.
TESTED_PROGRAM = {"e2e_tests": "filepeek"}
# No file a build or a test writes may grow past this: a mutant that loops
# writing its output is stopped (SIGXFSZ) long before it fills the disk.
FILE_SIZE_LIMIT = 64 << 20
OUTPUT_SHOWN = 256 << 10
# Settings the end-to-end tests read in place of their built-in paths, and
# GoogleTest's own: a worker's tests must run its own build, all of it.
SCRUBBED_ENVIRONMENT = ("FILEPEEK_PROGRAM", "FILEPEEK_FIXTURES", "FILEPEEK_NO_BTRVEX_DIR",
                        "FILEPEEK_LAUNCHER", "STANDIN_CALL_LOG", "TEST_TMPDIR")


class Stopped(Exception):
    pass


class Interrupted(Exception):
    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


class Processes:
    """Every child runs in a process group of its own, so that a timeout or
    an interruption ends it with all it started (a test's filepeek)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = set()
        self.stopping = False

    def run(self, command, cwd, log, env=None, timeout=None):
        """Runs command with its output going to the file log, and returns
        (status, the output's first OUTPUT_SHOWN bytes, whether it ran out
        of time). A file, not a pipe: a mutant that loops printing fills
        at most FILE_SIZE_LIMIT of it, never this process's memory."""
        with self.lock:
            if self.stopping:
                raise Stopped()
            with open(log, "wb") as out:
                p = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=out, stderr=subprocess.STDOUT,
                                     start_new_session=True)
            self.running.add(p)
        timed_out = False
        try:
            try:
                p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                timed_out = True
                self._kill(p)
                p.wait()
        finally:
            with self.lock:
                self.running.discard(p)
        if self.stopping:
            raise Stopped()
        with open(log, "rb") as f:
            output = f.read(OUTPUT_SHOWN)
        return p.returncode, output.decode("utf-8", "replace"), timed_out

    @staticmethod
    def _kill(p, signum=signal.SIGKILL):
        try:
            os.killpg(p.pid, signum)
        except (ProcessLookupError, PermissionError):
            pass

    def stop(self, patience=20):
        """Ends every child. Ninja runs each compiler in a process group of
        its own, so it is asked to stop first: on SIGTERM it stops its
        compilers and waits for them."""
        with self.lock:
            self.stopping = True
            for p in self.running:
                self._kill(p, signal.SIGTERM)
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            with self.lock:
                if not self.running:
                    return
            time.sleep(0.1)
        with self.lock:
            for p in self.running:
                self._kill(p)


def project_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True, check=True).stdout
        names = [n for n in out.decode("utf-8", "surrogateescape").split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(root):
            rel = os.path.relpath(folder, root)
            dirs[:] = [d for d in dirs if not (d.startswith("build") and rel == ".")
                       and d != ".git"]
            names.extend(os.path.normpath(os.path.join(rel, f)) for f in files)
    return sorted(n for n in names if os.path.lexists(os.path.join(root, n)))


def copy_sources(root, names, destination):
    for name in names:
        source = os.path.join(root, name)
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(source):
            os.symlink(os.readlink(source), target)
        elif os.path.isfile(source):
            shutil.copy2(source, target)


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def quick_stages(build):
    """The programs that run the tests labelled quick in the build folder,
    as (what a mutant must change, the program) in the order to run them."""
    listed = subprocess.run(["ctest", "--test-dir", build, "-L", QUICK_LABEL,
                             "--show-only=json-v1"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if listed.returncode != 0:
        raise BaselineError("ctest cannot list the %s tests:\n%s"
                            % (QUICK_LABEL, listed.stderr.decode("utf-8", "replace")))
    programs = []
    for test in json.loads(listed.stdout)["tests"]:
        command = test.get("command") or []
        if not command or (os.path.dirname(os.path.realpath(command[0]))
                           != os.path.realpath(build)):
            continue
        name = os.path.basename(command[0])
        if name not in programs:
            programs.append(name)
    if not programs:
        raise BaselineError("no test is labelled %s in %s" % (QUICK_LABEL, build))
    programs.sort(key=lambda name: STAGE_ORDER.index(name) if name in STAGE_ORDER
                  else len(STAGE_ORDER))
    return [(TESTED_PROGRAM.get(name, name), name) for name in programs]


class Worker:
    def __init__(self, number, temp_root, processes, jobs, options):
        self.number = number
        self.folder = os.path.join(temp_root, "w%d" % number)
        self.src = os.path.join(self.folder, "src")
        self.build = os.path.join(self.folder, "build")
        self.scratch = os.path.join(self.folder, "tmp")
        self.log = os.path.join(self.folder, "output")
        self.processes = processes
        self.jobs = jobs
        self.options = options
        self.baseline = {}
        self.test_seconds = {}
        self.current = None    # the file that holds a mutant, relative
        self.env = {k: v for k, v in os.environ.items()
                    if k not in SCRUBBED_ENVIRONMENT and not k.startswith("GTEST_")}
        self.env["TEST_TMPDIR"] = self.scratch
        self.env["GTEST_COLOR"] = "no"

    def prepare(self, root, names):
        os.makedirs(self.folder)
        copy_sources(root, names, self.src)
        os.makedirs(self.scratch, exist_ok=True)
        rc, out, _ = self.processes.run(
            ["cmake", "-S", self.src, "-B", self.build, "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release", "-DFILEPEEK_WERROR=OFF",
             "-DFILEPEEK_WINDOWS_LEG=OFF", "-DFILEPEEK_BUILD_TESTS=ON",
             # Listing the tests after each link is CTest's business, not ours.
             "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST"], cwd=self.folder,
            log=self.log)
        if rc != 0:
            raise BaselineError("configuring the build failed:\n" + out)
        rc, out, _ = self.ninja([])
        if rc != 0:
            raise BaselineError("the unchanged sources do not build:\n" + out)
        self.stages = quick_stages(self.build)
        for target, test in self.stages:
            self.baseline[target] = file_digest(os.path.join(self.build, target))
            began = time.monotonic()
            rc, out, timed_out = self.run_test(test, timeout=600)
            self.test_seconds[test] = time.monotonic() - began
            if rc != 0 or timed_out:
                raise BaselineError("the unchanged sources fail %s:\n%s" % (test, out))

    def ninja(self, targets):
        return self.processes.run(["ninja", "-C", self.build, "-j", str(self.jobs)] + targets,
                                  cwd=self.folder, log=self.log)

    def run_test(self, test, timeout):
        shutil.rmtree(self.scratch, ignore_errors=True)
        os.makedirs(self.scratch, exist_ok=True)
        return self.processes.run([os.path.join(self.build, test), "--gtest_brief=1",
                                   "--gtest_fail_fast"],
                                  cwd=os.path.join(self.build, "tests"), log=self.log,
                                  env=self.env, timeout=timeout)

    def timeout_for(self, test):
        if self.options.timeout:
            return self.options.timeout
        return 10 + 10 * self.test_seconds[test]

    def write(self, path, text):
        full = os.path.join(self.src, path)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
        # Newer than anything built so far, whatever the file system's clock
        # granularity: Ninja rebuilds on a newer input.
        now = time.time_ns()
        os.utime(full, ns=(now, now))

    def restore(self, originals):
        if self.current is not None:
            self.write(self.current, originals[self.current])
            self.current = None

    def try_mutant(self, mutant, originals):
        """Returns (status, detail)."""
        text = originals[mutant.path]
        if self.current not in (None, mutant.path):
            self.restore(originals)
        self.current = mutant.path
        self.write(mutant.path, text[:mutant.start] + mutant.new + text[mutant.end:])
        changed = False
        # A header's mutant rebuilds every test that includes it: the
        # end-to-end runs, which need the tool alone rebuilt, go first.
        stages = self.stages[::-1] if mutant.path.endswith(".h") else self.stages
        for target, test in stages:
            rc, out, _ = self.ninja([target])
            if rc != 0:
                return "NO-BUILD", out
            if file_digest(os.path.join(self.build, target)) == self.baseline[target]:
                continue  # this program is as it was: its tests pass as they did
            changed = True
            rc, out, timed_out = self.run_test(test, self.timeout_for(test))
            if timed_out:
                return "TIMEOUT", "%s ran past %.0f s" % (test, self.timeout_for(test))
            if rc != 0:
                return "KILLED", out
        return ("SURVIVED" if changed else "SAME-CODE"), ""


class BaselineError(Exception):
    pass


class Schedule:
    """Hands out mutants one at a time, a worker staying on one file as long
    as it has mutants left, so that each file is rebuilt as seldom as
    possible. A worker whose file is done takes the file nobody works on with
    the most work left (a header's mutant rebuilds more than a .cpp's), and
    at the end helps with the one with most left."""

    def __init__(self, mutants):
        self.lock = threading.Lock()
        self.left = collections.OrderedDict()
        for m in mutants:
            self.left.setdefault(m.path, collections.deque()).append(m)
        self.workers_on = collections.Counter()
        self.assigned = {}

    def next(self, worker):
        with self.lock:
            path = self.assigned.get(worker.number)
            if path is None or not self.left[path]:
                if path is not None:
                    self.workers_on[path] -= 1
                    del self.assigned[worker.number]
                candidates = [p for p, q in self.left.items() if q]
                if not candidates:
                    return None

                def weight(p):
                    cost = len(self.left[p]) * (5 if p.endswith(".h") else 1)
                    return (self.workers_on[p] == 0, cost)

                path = max(candidates, key=weight)
                self.workers_on[path] += 1
                self.assigned[worker.number] = path
            return self.left[path].popleft()


def format_seconds(seconds):
    seconds = int(round(seconds))
    if seconds < 60:
        return "%d s" % seconds
    if seconds < 3600:
        return "%d min %02d s" % (seconds // 60, seconds % 60)
    return "%d h %02d min" % (seconds // 3600, seconds % 3600 // 60)


def run_mutants(options, root, files, mutants, equivalent, began):
    """Tries every mutant and returns the exit status."""
    if not mutants:
        print("mutate: no mutants to try")
        return 0

    originals = {}
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            originals[path] = f.read()
    names = project_files(root)

    processes = Processes()
    workers = []
    threads = []
    outcomes = []
    failure = []
    print_lock = threading.Lock()
    temp_root = tempfile.mkdtemp(prefix="filepeek-mutate-")
    previous_handlers = {}

    def on_signal(signum, frame):
        raise Interrupted(signum)

    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        previous_handlers[s] = signal.signal(s, on_signal)
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    if hard == resource.RLIM_INFINITY or hard > FILE_SIZE_LIMIT:
        resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, hard))
    try:
        count = max(1, min(options.jobs, len(mutants)))
        cores = os.cpu_count() or 1
        jobs = max(1, cores // count)
        workers = [Worker(n, temp_root, processes, jobs, options) for n in range(count)]
        print("mutate: %d mutants in %d files, %d workers; building the unchanged sources"
              % (len(mutants), len(set(m.path for m in mutants)), count), flush=True)

        def prepare(worker):
            try:
                worker.prepare(root, names)
            except Stopped:
                pass
            except BaselineError as e:
                failure.append(str(e))
                processes.stop()
            except Exception as e:  # noqa: BLE001 - reported, and the run stops
                failure.append("worker %d: %r" % (worker.number, e))
                processes.stop()

        threads = [threading.Thread(target=prepare, args=(w,), daemon=True) for w in workers]
        for t in threads:
            t.start()
        wait_for(threads)
        if failure:
            print("mutate: %s" % failure[0].rstrip(), file=sys.stderr)
            return 2
        baseline_seconds = max(sum(w.test_seconds.values()) for w in workers)
        print("mutate: the unchanged sources build and pass (%.1f s of tests); trying mutants"
              % baseline_seconds, flush=True)

        schedule = Schedule(mutants)
        total = len(mutants)

        def work(worker):
            try:
                while True:
                    m = schedule.next(worker)
                    if m is None:
                        break
                    t0 = time.monotonic()
                    status, detail = worker.try_mutant(m, originals)
                    reason = ""
                    if status in ("SURVIVED", "SAME-CODE") and m.match in equivalent:
                        reason = equivalent[m.match]
                        status = "EQUIVALENT"
                    elif status == "SAME-CODE":
                        reason = "the same programs as the unchanged sources"
                        status = "EQUIVALENT"
                    with print_lock:
                        outcomes.append((m, status, reason, time.monotonic() - t0))
                        line = "%-10s  %s" % (status, m.describe())
                        if status == "EQUIVALENT":
                            line += "  # " + (reason if len(reason) < 80 else reason[:77] + "...")
                        print(line, flush=True)
                        if options.verbose and detail:
                            print(indent(why(status, detail)))
                        if len(outcomes) % 50 == 0 and len(outcomes) < total:
                            spent = time.monotonic() - began
                            print("mutate: %d of %d done, %s so far" % (
                                len(outcomes), total, format_seconds(spent)),
                                file=sys.stderr, flush=True)
                worker.restore(originals)
            except Stopped:
                pass
            except Exception as e:  # noqa: BLE001 - reported, and the run stops
                failure.append("worker %d: %r" % (worker.number, e))
                processes.stop()

        threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
        for t in threads:
            t.start()
        wait_for(threads)
        if failure:
            print("mutate: %s" % failure[0], file=sys.stderr)
            return 2
        return summarise(options, mutants, outcomes, equivalent, time.monotonic() - began)
    except Interrupted as e:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        print("\nmutate: interrupted; %d mutants tried, removing %s"
              % (len(outcomes), temp_root), file=sys.stderr)
        return 128 + e.signum
    finally:
        # No second signal may cut the clean-up short.
        for s in previous_handlers:
            signal.signal(s, signal.SIG_IGN)
        processes.stop()
        wait_for(threads, patience=30)
        shutil.rmtree(temp_root, ignore_errors=True)
        for s, handler in previous_handlers.items():
            signal.signal(s, handler)


def why(status, detail):
    """The lines of a build's or a test's output that say why."""
    lines = [l if len(l) <= 200 else l[:200] + "..." for l in detail.splitlines() if l.strip()]
    if status == "NO-BUILD":
        errors = [l for l in lines if " error: " in l or l.startswith("FAILED:")]
        return "\n".join((errors or lines)[:6])
    # After a failure, --gtest_fail_fast reports every test left as skipped.
    lines = [l for l in lines if not l.endswith(": Skipped")
             and not l.startswith(("[  SKIPPED ]", "[  PASSED  ]", "[==========]",
                                   "Running main()"))]
    return "\n".join(lines[:15])


def indent(text):
    return "\n".join("    " + l for l in text.splitlines())


def wait_for(threads, patience=None):
    deadline = None if patience is None else time.monotonic() + patience
    for t in threads:
        while t.is_alive():
            t.join(0.2)
            if deadline is not None and time.monotonic() > deadline:
                return


def summarise(options, mutants, outcomes, equivalent, seconds):
    order = {id(m): n for n, m in enumerate(mutants)}
    outcomes.sort(key=lambda o: order[id(o[0])])
    counts = collections.Counter(status for _, status, _, _ in outcomes)
    listed = sum(1 for m, s, r, _ in outcomes if s == "EQUIVALENT" and m.match in equivalent)
    same = counts["EQUIVALENT"] - listed
    with open(options.report, "w", encoding="utf-8") as f:
        f.write("status\tfile\tline\tcolumn\toperator\toriginal\tmutant\tseconds\tkey\treason\n")
        for m, status, reason, took in outcomes:
            f.write("\t".join([status, m.path, str(m.line), str(m.col), m.op, m.orig_shown,
                               m.new_shown, "%.2f" % took, m.key, reason]) + "\n")
    survivors = [m for m, s, _, _ in outcomes if s == "SURVIVED"]
    if survivors:
        print("\nSurvivors, each with its key for the list of equivalent mutants:")
        for m in survivors:
            print("  %s  %s  '%s' -> '%s'" % (m.where(), m.op, m.orig_shown, m.new_shown))
            print("      key: %s" % m.key)
    tried = {m.match for m in mutants}
    whole_files = not options.lines and not options.operators
    run_files = {m.path for m in mutants}
    stale = [k for k in equivalent if whole_files and k.split()[0] in run_files
             and k not in tried]
    for k in stale:
        print("mutate: warning: a listed equivalent mutant no longer exists: %s" % k,
              file=sys.stderr)
    killed_listed = [m for m, s, _, _ in outcomes
                     if s in ("KILLED", "TIMEOUT") and m.match in equivalent]
    for m in killed_listed:
        print("mutate: warning: a listed equivalent mutant is killed now: %s" % m.key,
              file=sys.stderr)
    killed = counts["KILLED"] + counts["TIMEOUT"]
    print("\nmutants: %d  killed: %d (%d by timeout)  survived: %d  did not build: %d  "
          "equivalent: %d (%d listed, %d the same programs)  time: %s"
          % (len(outcomes), killed, counts["TIMEOUT"], counts["SURVIVED"],
             counts["NO-BUILD"], counts["EQUIVALENT"], listed, same, format_seconds(seconds)))
    print("report: %s" % options.report)
    return 1 if survivors else 0
