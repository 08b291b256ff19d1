"""The machinery every row family of the benchmark shares: the report, the builds, the databases, the timing.

bench/run.py is the entry point; bench/rows/ holds the row families.
"""
import importlib
import os
import random
import shutil
import signal
import statistics
import sys
import time
from pathlib import Path

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
if HERE not in sys.path:
    sys.path.insert(0, HERE)
import gen_db  # noqa: E402

KIB = 1024
SEED = 1                        # one seed for every generated database

# The addresses of the rows for every address: the benchmark's own, and
# addresses whose second half has no pair that begins with a digit from 2 to
# 9 or is made of the maker's own digits (00A0C9...), the worst cases of a
# search that filters on a pair of the address; three random ones of the
# same maker are drawn from SEED.
BENCHMARK_ADDRESS = "0012AB34CD56"
ONE_MAKER = "00A0C9"
HARD_ADDRESSES = ["00A0C90A0B0C", "00A0C9A0B0C0", "00A0C9F0F0F0", "0000E810000A"]


def log(text):
    print(text, file=sys.stderr, flush=True)


def lines_text(lines):
    return format(lines, ",") + (" line" if lines == 1 else " lines")


class Report:
    """The table, printed as it is measured: a figure, today's value, now's, the goal, and whether now meets it."""

    FORMAT = "  %-54s %-23s %-23s %-10s %s"

    def __init__(self, baseline):
        self.baseline = baseline
        self.missed = []

    def header(self):
        print(self.FORMAT % ("figure", "today", "now", "goal", ""), flush=True)

    def add(self, figure, values, goal="", met=None):
        """values: now's text and, with a baseline, today's; met: whether now's value meets the goal."""
        verdict = "" if met is None else ("ok" if met else "MISSED")
        if met is False:
            self.missed.append("%s: %s, goal %s" % (figure.strip(), values["now"], goal))
        print((self.FORMAT % (figure, values.get("today", "-") if self.baseline else "-", values["now"], goal,
                              verdict)).rstrip(), flush=True)


class Build:
    """One build of onbname: its source, its folder, and the programs the rows take from it."""

    def __init__(self, label, source, folder):
        self.label = label
        self.source = source
        self.folder = folder
        self.dos = False

    def host(self, *parts):
        return os.path.join(self.folder, *parts)

    def dos_file(self, name):
        return Path(self.folder, name)


class Databases:
    """Every generated database once a run, kept in the work folder: (path, name on its last line, that address)."""

    def __init__(self, work):
        self.folder = os.path.join(work, "db")
        os.makedirs(self.folder)
        self.made = {}

    def get(self, lines):
        if lines not in self.made:
            data, name, address = gen_db.generate(lines, seed=SEED)
            path = os.path.join(self.folder, "%d.db" % lines)
            write(path, data)
            self.made[lines] = (path, name, address)
        return self.made[lines]

    def one_maker(self, lines, address):
        """A file of lines whose addresses are all ONE_MAKER's, but for the address on its last line."""
        key = (lines, address)
        if key not in self.made:
            data, name, _ = gen_db.generate(lines, seed=SEED, makers=[ONE_MAKER], last_address=address)
            if data.upper().count(address.encode()) != 1:
                raise RuntimeError("%s is not on one line of its file alone" % address)
            path = os.path.join(self.folder, "%d-%s.db" % key)
            write(path, data)
            self.made[key] = (path, name, address)
        return self.made[key]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def place(source, target):
    """The same file under another name (a hard link where the file system allows it)."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)


class Timed:
    """One command to time: argv, environment, a file for standard input, whether it ends in a halt (on the host
    a halt is SIGSTOP), and a (source, target) copy made before each run, outside its time."""

    def __init__(self, argv, env, stdin=os.devnull, halts=False, fresh=None):
        self.argv, self.env, self.stdin, self.halts, self.fresh = argv, env, stdin, halts, fresh

    def run(self, out=os.devnull, err=os.devnull):
        """One run: its wall time in ns, from the start to the exit or the halt; fails on a non-zero status or on a
        halt where none belongs (and on an exit where a halt does)."""
        if self.fresh:
            shutil.copyfile(*self.fresh)
            # Written back before the time starts: a run must not wait for the copy's writeback.
            os.sync()
        actions = [(os.POSIX_SPAWN_OPEN, 0, self.stdin, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
                   (os.POSIX_SPAWN_OPEN, 2, err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(self.argv[0], self.argv, self.env, file_actions=actions)
        _, status = os.waitpid(pid, os.WUNTRACED)
        elapsed = time.perf_counter_ns() - start
        if os.WIFSTOPPED(status):
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            if not self.halts:
                raise RuntimeError("%s halted" % self.argv)
        elif self.halts or os.waitstatus_to_exitcode(status) != 0:
            raise RuntimeError("%s ended with %r" % (self.argv, os.waitstatus_to_exitcode(status)))
        return elapsed

    def output(self, work):
        """One run with its standard output and standard error kept: (stdout, stderr)."""
        out, err = os.path.join(work, "check.out"), os.path.join(work, "check.err")
        self.run(out, err)
        with open(out, "rb") as f, open(err, "rb") as g:
            return f.read(), g.read()


def side_by_side(commands, rounds):
    """Wall times (ns) of commands whose runs alternate, a round one run of each, after a warm-up run of each.

    Every run goes on the same CPU (the lowest this process may use), so the
    commands share its caches and clock alike. Returns one list a command.
    """
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(allowed)})
    try:
        for command in commands:
            command.run()
        times = [[] for _ in commands]
        for _ in range(rounds):
            for command, t in zip(commands, times):
                t.append(command.run())
    finally:
        os.sched_setaffinity(0, allowed)
    return times


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def ratio_text(a, b):
    """The median of the ratios a[k] / b[k] of one round each, with their interquartile range: (text, median)."""
    ratios = [x / y for x, y in zip(a, b)]
    median = statistics.median(ratios)
    low, high = quartiles(ratios)
    return "%.2fx (%.2f-%.2f)" % (median, low, high), median


def ms(times):
    return statistics.median(times) / 1e6


def host_drives(folder, build):
    """Drive C: (TEMP in it, and a Registry Editor on the DOS PATH for the boot to find before the import: the
    no-op program, which the no-op interpreter never runs) and a drive B: that holds the no-op interpreter, for
    a timed host run."""
    drive_c, drive_b = os.path.join(folder, "c"), os.path.join(folder, "b")
    os.makedirs(os.path.join(drive_c, "TEMP"))
    os.makedirs(os.path.join(drive_c, "WINDOWS"))
    os.makedirs(drive_b)
    os.symlink(build.host("bench", "bench_noop"), os.path.join(drive_b, "NOOP.COM"))
    os.symlink(build.host("bench", "bench_noop"), os.path.join(drive_c, "WINDOWS", "REGEDIT.EXE"))
    return drive_c, {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "ONBNAME_DRIVE_C": drive_c, "ONBNAME_DRIVE_B": drive_b,
                     "TEMP": "C:\\TEMP", "WINDIR": "C:\\WINDOWS", "COMSPEC": "B:\\NOOP.COM",
                     "ONBNAME_DOS_PATH": "C:\\WINDOWS"}


def test_module(folder, name):
    """A module of the tests' own, from tests/FOLDER."""
    path = os.path.join(ROOT, "tests", folder)
    if path not in sys.path:
        sys.path.insert(0, path)
    return importlib.import_module(name)


def dosbox_module():
    return test_module("dos", "dosbox")


def net_report(address, full=True):
    head = "Computer name             \\\\OLDNAME\r\nUser name                 STUDENT\r\n" if full else ""
    return (head + "Network card address      \\\\%s\r\n" % address).encode("ascii")


DOS_BOOT_GOALS = {5000: 0.25, 20000: 1.0}  # seconds


def boot_addresses():
    rng = random.Random(SEED)
    return [BENCHMARK_ADDRESS] + HARD_ADDRESSES + ["%s%06X" % (ONE_MAKER, rng.getrandbits(24)) for _ in range(3)]


class Run:
    """What a row family's measure(run) gets: the report, the work folder, the databases, the builds (now's
    first, then today's), whether they hold the DOS programs, and the counts of runs for this run's length."""

    def __init__(self, report, work, builds, quick):
        self.report, self.work, self.builds = report, work, builds
        self.dbs = Databases(work)
        self.dos = builds[0].dos
        self.runs = 11 if quick else 61
        self.rounds = 5 if quick else 15
        self.passes = 3 if quick else 5
        self.dos_runs = 3 if quick else 7
        self.address_runs = 1 if quick else 3

    def section(self, what, row, *args):
        """Runs one part of a family, row(*args), logging on standard error what it measures and how long it took."""
        log(what + " ...")
        start = time.monotonic()
        row(*args)
        log("  %s: %.0f s" % (what, time.monotonic() - start))
