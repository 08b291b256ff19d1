#!/usr/bin/env python3
"""Builds what it needs and prints every performance and footprint figure of onbname beside today's figure and its goal.

"Now" is the build of this checkout; "today" is a baseline build of an
earlier commit, given with --baseline REV (a commit, a branch, a tag):
checked out into a temporary folder outside the checkout, built there,
measured in the same run row for row, and removed at the end. Without
--baseline there is no today column. Each host time is a median of runs
taken side by side: the runs of both builds and of what they are compared
with alternate, on one CPU, so a busy machine slows them alike. A ratio is
the median of the ratios of the runs of one round, its interquartile range
beside it. Instruction counts come from valgrind's callgrind and do not
depend on the machine's load. The DOS figures come from DOSBox at a fixed
cycle count, in emulated time, from a walk of the memory control blocks
while a child runs, and from the DOS link map.

The rows, in the order printed:
- DOS boot of a listed PC on the last of 5,000 and 20,000 lines (the
  generator's mixed makers), and beyond a one-line file.
- DOS boot for each of a set of addresses, on the last of 5,000 and 20,000
  lines of one maker's addresses (00A0C9...): the benchmark's 0012AB34CD56,
  00A0C90A0B0C, 00A0C9A0B0C0, 00A0C9F0F0F0, 0000E810000A and three random
  00A0C9 addresses from the fixed seed; the slowest boot, slowest / fastest,
  the benchmark's address, and each address's boot. Every (build, address)
  is a DOSBox session of its own, eight at a time (the time is emulated).
- The host lookup against grep, 100,000 and 1,000,000 lines.
- The numbering scan against the lookup's read, in process.
- A numbering run against a lookup run, 100,000 lines, for each address of
  a set (the boot set and 0000E8000001, whose second half has no pair that
  begins with a digit from 2 to 9): the numbering PC has that address,
  which the file does not hold; the worst ratio is the row's figure.
- The first boot: 200 unlisted PCs at once, numbering themselves from one
  new prefix over the slow share (libslowshare.so: 1 ms a 512-byte block
  read or written, 1 ms an open, close or lock call), on 2,000 and 20,000
  lines: how many were named within 60 s, no name twice, no gap, every
  entry whole (tests/host/firstboot.py). Each build runs its dynamic
  onbname (onbname_dyn; an earlier commit without one gets it through
  bench/baseline.cmake) under this checkout's shim; the four runs go at
  once, as the PCs mostly wait on the share.
- The memory held during EXEC and the size of ONBNAME.COM; callgrind's
  instructions per line.

A --quick run (about two minutes with a baseline whose boots are slow)
takes fewer rounds, and one boot for each address instead of three.

Usage: python3 bench/run.py [--build DIR] [--quick] [--baseline REV]
"""
import argparse
import concurrent.futures
import contextlib
import importlib
import os
import platform
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_db  # noqa: E402

KIB = 1024
DOS_CYCLES = 3000               # instructions per emulated millisecond: see dos_boots
DOS_TICK_MS = 65536 / 1193.182  # the BIOS clock's tick: 54.925 ms
SEED = 1                        # one seed for every generated database

# The addresses of the rows for every address: the benchmark's own, and
# addresses whose second half has no pair that begins with a digit from 2 to
# 9 or is made of the maker's own digits (00A0C9...), the worst cases of a
# search that filters on a pair of the address; three random ones of the
# same maker are drawn from SEED.
BENCHMARK_ADDRESS = "0012AB34CD56"
ONE_MAKER = "00A0C9"
HARD_ADDRESSES = ["00A0C90A0B0C", "00A0C9A0B0C0", "00A0C9F0F0F0", "0000E810000A"]

HOST_TARGETS = ["onbname", "onbname_dyn", "bench_core", "bench_noop"]
DOS_TARGETS = ["onbname_com", "bench_dos", "net_com", "regedit_com", "errcap_com"]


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


def quiet(argv, what):
    """Runs a build step; on failure shows the end of what it printed."""
    done = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (what, (done.stdout + done.stderr)[-3000:]))
    return done.stdout


def build(b, dos=None, extra=(), host_extra=(), include=None):
    """Configures b's folder with the benchmark programs and builds only what the rows run.

    dos: None keeps the folder's own setting; extra: more DOS targets; host_extra: more host targets;
    include: a CMake file for the top level to include after its project() (CMAKE_PROJECT_INCLUDE)."""
    args = ["cmake", "-S", b.source, "-B", b.folder, "-DONBNAME_BENCH=ON"]
    if include:
        args.append("-DCMAKE_PROJECT_INCLUDE=%s" % include)
    if not os.path.exists(os.path.join(b.folder, "CMakeCache.txt")):
        args += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
    if dos is not None:
        args.append("-DONBNAME_DOS=%s" % ("ON" if dos else "OFF"))
    quiet(args, "configuring %s" % b.folder)
    with open(os.path.join(b.folder, "CMakeCache.txt")) as f:
        b.dos = re.search(r"^ONBNAME_DOS:BOOL=ON$", f.read(), re.M) is not None
    targets = HOST_TARGETS + list(host_extra) + (DOS_TARGETS + list(extra) if b.dos else [])
    quiet(["ninja", "-C", b.folder] + targets, "building %s" % b.folder)


def git(*args):
    return quiet(["git", "-C", ROOT] + list(args), "git " + " ".join(args)).strip()


@contextlib.contextmanager
def baseline_build(rev, dos):
    """Checks rev out with `git worktree add --detach` into a temporary folder outside the checkout and builds
    there what the rows run; the worktree and its build go away at the end, also when a row fails. The build
    includes bench/baseline.cmake, which gives it the dynamic onbname if its own tree has none."""
    commit = git("rev-parse", "--verify", rev + "^{commit}")
    top = tempfile.mkdtemp(prefix="onbname-baseline-")
    source = os.path.join(top, "src")
    try:
        git("worktree", "add", "--detach", source, commit)
        b = Build("today", source, os.path.join(top, "build"))
        log("building %s (%s) in %s ..." % (rev, commit[:12], b.folder))
        build(b, dos, include=os.path.join(HERE, "baseline.cmake"))
        yield b
    finally:
        subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", source], capture_output=True)
        shutil.rmtree(top, ignore_errors=True)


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
    """Drive C: (TEMP in it) and a drive B: that holds the no-op interpreter, for a timed host run."""
    drive_c, drive_b = os.path.join(folder, "c"), os.path.join(folder, "b")
    os.makedirs(os.path.join(drive_c, "TEMP"))
    os.makedirs(drive_b)
    os.symlink(build.host("bench", "bench_noop"), os.path.join(drive_b, "NOOP.COM"))
    return drive_c, {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "ONBNAME_DRIVE_C": drive_c, "ONBNAME_DRIVE_B": drive_b,
                     "TEMP": "C:\\TEMP", "WINDIR": "C:\\WINDOWS", "COMSPEC": "B:\\NOOP.COM"}


def host_lookup(report, work, dbs, builds, lines, goal, runs):
    """The host onbname for the PC on the last line of a database, against grep on the same file.

    HWA is set and CHN unset, so the run is the title, the read check, the
    lookup over the whole file, the registry script with its one outside
    command, and the batch file. COMSPEC names bench_noop behind a drive of
    its own: a static program that exits at its first instruction, so the
    outside command costs onbname's own fork and exec and nothing more. The
    same run with CHN set, which skips the database, is timed alongside: the
    part of onbname's time that is not the lookup. What is left, over the
    file's bytes, is the lookup's cost a byte, beside grep's whole run a byte.
    One round is a run of grep, then of each build's lookup, then of each
    build's run with CHN set.
    """
    path, name, address = dbs.get(lines)
    drive_c, env = host_drives(os.path.join(work, "lookup%d" % lines), builds[0])
    place(path, os.path.join(drive_c, "NETNAMES.DB"))
    env["HWA"] = address
    grep = Timed([shutil.which("grep"), "-F", "-i", "-m1", address, path], env)
    if not grep.output(work)[0].startswith(name.encode()):
        raise RuntimeError("grep did not find %s" % address)
    lookups, fixed = [], []
    for b in builds:
        lookup = Timed([b.host("onbname"), "C:\\NETNAMES.DB"], env)
        stdout, stderr = lookup.output(work)
        if ("ComputerName is %s\r\n" % name).encode() not in stdout:
            raise RuntimeError("%s onbname did not find %s: %r %r" % (b.label, name, stdout[-300:], stderr[-300:]))
        lookups.append(lookup)
        fixed.append(Timed(lookup.argv, dict(env, CHN=name)))
    times = side_by_side([grep] + lookups + fixed, runs)
    t_grep, t_lookup, t_fixed = times[0], times[1:1 + len(builds)], times[1 + len(builds):]
    size = os.path.getsize(path)
    ratio, runs_ms, rest, per_byte = {}, {}, {}, {}
    for b, t, f in zip(builds, t_lookup, t_fixed):
        ratio[b.label], ratio[b.label + " median"] = ratio_text(t, t_grep)
        runs_ms[b.label] = "%.2f / %.2f ms" % (ms(t), ms(t_grep))
        rest[b.label] = "%.2f ms" % ms(f)
        per_byte[b.label] = "%.2f / %.2f ns" % ((ms(t) - ms(f)) * 1e6 / size, ms(t_grep) * 1e6 / size)
    report.add("host, last of %s, against grep -F -i -m1" % lines_text(lines), ratio, "<= %.1fx" % goal,
               ratio["now median"] <= goal)
    report.add("  onbname's run / grep's run", runs_ms)
    report.add("  of which not the lookup (the same run, CHN set)", rest)
    report.add("  a byte: the lookup's part / grep's whole run", per_byte)


NUMBERING_GOAL = 1.5


def numbering_addresses(data):
    """The numbering PC's addresses: 0000E8000001, whose second half has no pair that begins with a digit from 2
    to 9, and the boot rows' set; none of them may be in the file, in any case."""
    addresses = ["0000E8000001"] + boot_addresses()
    text = data.upper()
    listed = [a for a in addresses if a.encode() in text]
    if listed:
        raise RuntimeError("addresses for an unlisted PC that the file holds: %s" % listed)
    return addresses


def numbering_vs_lookup(report, work, dbs, builds, runs):
    """A numbering run against a lookup run, whole processes, on one database of 100,000 lines, for each address.

    The numbering run is the host onbname for a PC whose address is nowhere
    in the file, with CHNPREFIX=LAB and SERVER, SHARE and DRIVE set, and the
    database writable: the lookup reads the whole file and finds nothing, the
    update process opens the file for appending, the numbering scan reads it
    (and finds where its data ends), the new line is appended, the program
    reads Enter from standard input and halts. On the host a halt is SIGSTOP:
    a run's time ends at the stop, and the stopped process is killed then.
    Every numbering run gets a fresh copy of the database, made before its
    time starts. The numbering PC's address is each of numbering_addresses
    in turn: a lookup whose cost depends on the address makes some of them
    dear. The lookup run is the listed PC of the lookup rows on the same data
    (HWA the address on its last line, CHN unset, COMSPEC the no-op). One
    round is a numbering run for each address and a lookup run, of each
    build; the row's figure is the worst address's ratio.
    """
    lines = 100000
    path, name, listed = dbs.get(lines)
    with open(path, "rb") as f:
        addresses = numbering_addresses(f.read())
    folder = os.path.join(work, "numbering")
    drive_c, env = host_drives(folder, builds[0])
    place(path, os.path.join(drive_c, "NETNAMES.DB"))
    enter = os.path.join(folder, "enter.txt")
    write(enter, b"\n")
    commands, added = [], {}
    for b in builds:
        copy = "NUMBER%s.DB" % b.label[0].upper()
        for address in addresses:
            numbered_env = dict(env, HWA=address, CHNPREFIX=gen_db.LAB_PREFIX, SERVER="LABSRV", SHARE="NETNAMES",
                                DRIVE="H:")
            numbering = Timed([b.host("onbname"), "C:\\" + copy], numbered_env, stdin=enter, halts=True,
                              fresh=(path, os.path.join(drive_c, copy)))
            stdout, stderr = numbering.output(folder)
            with open(os.path.join(drive_c, copy), "rb") as f:
                tail = f.read()[os.path.getsize(path):]
            m = re.fullmatch((r"(%s\d+)\t\t%s\r\n" % (gen_db.LAB_PREFIX, address)).encode(), tail)
            if not m or b"successfully added" not in stderr:
                raise RuntimeError("%s numbering run for %s: appended %r, stdout %r, stderr %r"
                                   % (b.label, address, tail, stdout[-300:], stderr[-300:]))
            added.setdefault(m.group(1), []).append((b.label, address))
            commands.append(numbering)
        lookup = Timed([b.host("onbname"), "C:\\NETNAMES.DB"], dict(env, HWA=listed))
        if ("ComputerName is %s\r\n" % name).encode() not in lookup.output(folder)[0]:
            raise RuntimeError("%s onbname did not find %s" % (b.label, name))
        commands.append(lookup)
    if len(added) != 1:
        raise RuntimeError("the runs numbered the PC differently: %r" % added)
    times = side_by_side(commands, runs)
    per = len(addresses) + 1
    worst, each = {}, {a: {} for a in addresses}
    ratio, runs_ms, worst_address = {}, {}, {}
    for k, b in enumerate(builds):
        t_lookup = times[per * k + len(addresses)]
        for j, address in enumerate(addresses):
            t_numbering = times[per * k + j]
            text, median = ratio_text(t_numbering, t_lookup)
            each[address][b.label] = text
            if b.label not in worst or median > worst[b.label][0]:
                worst[b.label] = (median, text, address, "%.2f / %.2f ms" % (ms(t_numbering), ms(t_lookup)))
    for label, (median, text, address, both) in worst.items():
        ratio[label], ratio[label + " median"] = text, median
        worst_address[label], runs_ms[label] = address, both
    report.add("numbering run / lookup run, %s, worst of %d" % (lines_text(lines), len(addresses)), ratio,
               "<= %gx" % NUMBERING_GOAL, ratio["now median"] <= NUMBERING_GOAL)
    report.add("  the worst's address", worst_address)
    report.add("  its numbering run (to its halt) / the lookup run", runs_ms)
    for address in addresses:
        report.add("    HWA=%s" % address, each[address])


def core_time(b, path, address, rounds):
    out = subprocess.run([b.host("bench", "bench_core"), "time", path, address, gen_db.LAB_PREFIX, str(rounds)],
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
    if out.returncode != 0:
        raise RuntimeError("%s bench_core: %s" % (b.label, out.stderr.strip()))
    return dict(line.split(" ", 1) for line in out.stdout.splitlines())


def core_scan(report, dbs, builds, rounds, passes):
    """The numbering scan against the lookup's read and the plain definition, inside one process.

    bench_core times, over the same file, find_computer_name for the address
    on its last line, the program's own numbering scan and the plain
    511-candidate scan (a median of rounds each), after it has checked that
    both scans mark the same numbers. The builds' bench_core runs alternate,
    a few passes each; a ratio is the median of the passes' ratios.
    """
    lines = 20000
    path, _, address = dbs.get(lines)
    got = {b.label: [] for b in builds}
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(allowed)})
    try:
        for _ in range(passes):
            for b in builds:
                got[b.label].append(core_time(b, path, address, rounds))
    finally:
        os.sched_setaffinity(0, allowed)
    ratio, both, speed_up = {}, {}, {}
    for label, passes_got in got.items():
        read, scan, plain = ([int(g[k]) for g in passes_got] for k in ("read_ns", "scan_ns", "plain_ns"))
        ratio[label], ratio[label + " median"] = ratio_text(scan, read)
        both[label] = "%.2f / %.2f ms" % (ms(scan), ms(read))
        speed_up[label] = "%.0fx (%s used)" % (statistics.median(plain) / statistics.median(scan),
                                               passes_got[0]["used"])
    report.add("numbering scan / lookup read, in-process, %s" % lines_text(lines), ratio, "<= 1.5x",
               ratio["now median"] <= 1.5)
    report.add("  the scan / the read", both)
    report.add("  the scan's speed-up over the plain 511 candidates", speed_up)


FIRST_BOOT_PCS = 200
FIRST_BOOT_DEADLINE = 60  # seconds from the first start
FIRST_BOOT_LINES = (2000, 20000)


def test_module(folder, name):
    """A module of the tests' own, from tests/FOLDER."""
    path = os.path.join(ROOT, "tests", folder)
    if path not in sys.path:
        sys.path.insert(0, path)
    return importlib.import_module(name)


def first_boots(report, dbs, builds):
    """A lab's first boot: FIRST_BOOT_PCS unlisted PCs at once over the slow share, on 2,000 and 20,000 lines.

    Each PC is a build's onbname_dyn with an address of its own, the same new
    CHNPREFIX (NEWLAB) and the file on drive H:, under this checkout's
    libslowshare.so (1 ms a 512-byte block read or written, 1 ms an open,
    close or lock call) on that drive alone; tests/host/firstboot.py starts
    them, stops those still running at the deadline and checks the file: no
    name twice, no gap (the names given are NEWLAB01 to NEWLABk), every entry
    whole and each one a PC that halted. The runs of both builds on both
    files go at once: the PCs mostly wait on the share.
    """
    firstboot = test_module("host", "firstboot")
    shim = builds[0].host("libslowshare.so")
    data = {}
    for lines in FIRST_BOOT_LINES:
        with open(dbs.get(lines)[0], "rb") as f:
            data[lines] = f.read()
    with concurrent.futures.ThreadPoolExecutor(len(builds) * len(FIRST_BOOT_LINES)) as pool:
        jobs = {(b.label, lines): pool.submit(firstboot.run, data[lines], FIRST_BOOT_PCS, FIRST_BOOT_DEADLINE,
                                              program=b.host("onbname_dyn"), shim=shim)
                for b in builds for lines in FIRST_BOOT_LINES}
        boots = {key: job.result() for key, job in jobs.items()}
    for lines in FIRST_BOOT_LINES:
        at = {label: boot for (label, n), boot in boots.items() if n == lines}
        for label, boot in at.items():
            log("first boot, %s, %s: %s (started within %.2f s)" % (lines_text(lines), label, boot.summary(),
                                                                   boot.spread))
        report.add("first boot, %d PCs at once, slow share, %s" % (FIRST_BOOT_PCS, lines_text(lines)),
                   {label: "%d named" % boot.named for label, boot in at.items()},
                   "%d in %d s" % (FIRST_BOOT_PCS, FIRST_BOOT_DEADLINE),
                   at["now"].named == FIRST_BOOT_PCS and not at["now"].problems)
        report.add("  the last named at",
                   {label: "%.1f s" % boot.last_named if boot.named else "-" for label, boot in at.items()})
        report.add("  the others", {label: ", ".join("%d %s" % (n, why.split(":")[0])
                                                      for why, n in boot.ended.items()) or "none"
                                    for label, boot in at.items()})
        report.add("  no name twice, no gap, every entry whole",
                   {label: "yes" if not boot.problems else "NO: %d problems" % len(boot.problems)
                    for label, boot in at.items()})


def callgrind_count(argv):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
    m = re.search(r"Collected : (\d+)", out.stderr)
    if out.returncode != 0 or not m:
        raise RuntimeError("callgrind on %s: %s" % (argv, out.stderr[-500:]))
    return int(m.group(1))


def instruction_counts(report, dbs, builds):
    """Instructions per database line: the difference between a small and a large file, so start-up cancels."""
    if not shutil.which("valgrind"):
        report.add("instructions per line", {"now": "no valgrind", "today": "no valgrind"})
        return
    small, large = 2000, 20000
    files = {lines: dbs.get(lines) for lines in (small, large)}
    for what, label in (("lookup", "lookup"), ("scan", "numbering scan")):
        per_line = {}
        for b in builds:
            counts = {lines: callgrind_count([b.host("bench", "bench_core"), what, path,
                                              address if what == "lookup" else gen_db.LAB_PREFIX])
                      for lines, (path, _, address) in files.items()}
            per_line[b.label] = "%.0f" % ((counts[large] - counts[small]) / (large - small))
        report.add("callgrind: %s, instructions per line" % label, per_line)


def dosbox_module():
    return test_module("dos", "dosbox")


def net_report(address, full=True):
    head = "Computer name             \\\\OLDNAME\r\nUser name                 STUDENT\r\n" if full else ""
    return (head + "Network card address      \\\\%s\r\n" % address).encode("ascii")


DOS_BOOT_GOALS = {5000: 0.25, 20000: 1.0}  # seconds


def boot_addresses():
    rng = random.Random(SEED)
    return [BENCHMARK_ADDRESS] + HARD_ADDRESSES + ["%s%06X" % (ONE_MAKER, rng.getrandbits(24)) for _ in range(3)]


def boot_session(dosbox, b, workdir, databases, runs, timeout=600):
    """{key: median seconds} of the boots of one build, a case a database, all cases in one DOSBox session.

    databases: (key, (path, the name on its last line, that address)) pairs."""
    cases = []
    for key, (path, name, address) in databases:
        files = {program: b.dos_file(program) for program in ("ONBNAME.COM", "NET.COM", "REGEDIT.COM", "BOOTTIME.COM")}
        files.update({"WINDOWS/NETNAMES.DB": Path(path), "FIXTURE/NETCFG.TXT": net_report(address),
                      "TEMP/KEEP.TXT": b""})
        cases.append(dosbox.Case("C:\\BOOTTIME.COM C:\\TIMES.TXT %d C:\\ONBNAME.COM" % runs, c_files=files,
                                 env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}, stdin=b"\r\n",
                                 name="%s %s" % (key, address)))
    runner = dosbox.DosBox(b.dos_file("ERRCAP.COM"), workdir=workdir, timeout=timeout)
    seconds = {}
    for (key, (path, name, _)), case, result in zip(databases, cases, runner.run(cases)):
        words = (result.read("C", "\\TIMES.TXT") or b"").decode("ascii").split()
        found = result.stdout.count(("ComputerName is %s\r\n" % name).encode())
        if result.status != 0 or len(words) != 2 + 4 * runs or found != runs:
            raise RuntimeError("%s DOS boot, %s: status %r, times %r, stdout %r, stderr %r"
                               % (b.label, case.name, result.status, words, result.stdout[-300:], result.stderr[-300:]))
        per_tick = int(words[1])
        runs_s = []
        for k in range(runs):
            _, whole, turns, status = words[2 + 4 * k:6 + 4 * k]
            if status != "0":
                raise RuntimeError("%s ONBNAME.COM ended with status %s" % (b.label, status))
            runs_s.append((int(whole) + 1 - int(turns) / per_tick) * DOS_TICK_MS / 1000)
        seconds[key] = statistics.median(runs_s)
    return seconds


@contextlib.contextmanager
def fixed_cycles(dosbox):
    """DOSBox at DOS_CYCLES instructions per emulated millisecond while the block runs: the tests run it as fast
    as it goes, and a timing needs a fixed speed."""
    if "cycles=max" not in dosbox.CONF or "core=auto" not in dosbox.CONF:
        raise RuntimeError("tests/dos/dosbox.py: its configuration no longer says cycles=max and core=auto")
    conf = dosbox.CONF
    dosbox.CONF = conf.replace("cycles=max", "cycles=fixed %d" % DOS_CYCLES).replace("core=auto", "core=normal")
    try:
        yield
    finally:
        dosbox.CONF = conf


def dos_boots(report, work, dbs, builds, runs):
    """A whole boot of a listed PC in DOSBox at a fixed cycle count, in emulated time.

    DOSBox runs `cycles` instructions per millisecond of emulated time, and
    its BIOS clock ticks in emulated time; DOS calls themselves (the file
    reads) cost it next to nothing, so the figure is the program's own
    instructions, as a 386 would run them from a disk cache. 3000 cycles is
    3 MIPS (DOSBox's own rule of thumb): a slow 386DX; a 386DX-33 runs some
    4 to 5 MIPS of ordinary code (the 80386 was rated at 2.15 MIPS at 16 MHz).

    The road is the usual start: no argument, WINDIR and TEMP set, HWA and
    CHN unset, so DOSBox's COMMAND.COM runs the project's NET.COM for the
    address and REGEDIT.COM for the script; the PC is on the last of 5,000
    lines, and of 20,000. BOOTTIME.COM times each run of ONBNAME.COM; a third
    case with a one-line database gives the part that does not grow with the
    file, and the time beyond it, in cycles over the file's bytes, the cost
    of a byte. Each build runs with its own NET.COM, REGEDIT.COM, BOOTTIME.COM
    and ERRCAP.COM, in a DOSBox session of its own; as the time is emulated,
    the two sessions run at once.
    """
    dosbox = dosbox_module()
    databases = [(lines, dbs.get(lines)) for lines in sorted(DOS_BOOT_GOALS) + [1]]
    with fixed_cycles(dosbox), concurrent.futures.ThreadPoolExecutor(len(builds)) as pool:
        jobs = {b.label: pool.submit(boot_session, dosbox, b, os.path.join(work, "dos-" + b.label), databases, runs)
                for b in builds}
        seconds = {label: job.result() for label, job in jobs.items()}
    for lines, goal in sorted(DOS_BOOT_GOALS.items()):
        values = {label: "%.3f s" % s[lines] for label, s in seconds.items()}
        report.add("DOS boot, listed PC, %s, cycles=fixed %d" % (lines_text(lines), DOS_CYCLES), values,
                   "<= %g s" % goal, seconds["now"][lines] <= goal)
    report.add("  of which not the lookup (a one-line database)", {l: "%.3f s" % s[1] for l, s in seconds.items()})
    # What grows with the file, in instructions of the emulated CPU for each of its bytes.
    per_byte = {label: " / ".join("%.1f" % ((s[lines] - s[1]) * DOS_CYCLES * 1000 / os.path.getsize(dbs.get(lines)[0]))
                                  for lines in sorted(DOS_BOOT_GOALS))
                for label, s in seconds.items()}
    report.add("  cycles a byte beyond it, 5,000 / 20,000 lines", per_byte)


ADDRESS_BOOT_LINES = (5000, 20000)
ADDRESS_BOOT_GOALS = {"slowest": 0.6, "ratio": 1.5, "benchmark": 0.5}  # on 20,000 lines
DOS_SESSIONS = 8  # DOSBox sessions at once: each takes little of a CPU at a fixed cycle count


def dos_address_boots(report, work, dbs, builds, runs):
    """The DOS boot of a listed PC for each address of a set, on the last of 5,000 and 20,000 lines of one maker.

    The road is that of dos_boots; the file is the generator's, with every
    address from ONE_MAKER but the one on its last line: the benchmark's
    address, the hard addresses and three random ones of the maker (see
    HARD_ADDRESSES). A search whose cost depends on the address shows here
    as a slowest boot far from the fastest. Each (build, address) is a
    DOSBox session of its own with both files, DOS_SESSIONS at once, the
    earlier build's first (its boots may be the long ones).
    """
    dosbox = dosbox_module()
    addresses = boot_addresses()
    files = {a: [(lines, dbs.one_maker(lines, a)) for lines in ADDRESS_BOOT_LINES] for a in addresses}
    seconds = {b.label: {} for b in builds}
    with fixed_cycles(dosbox), concurrent.futures.ThreadPoolExecutor(DOS_SESSIONS) as pool:
        jobs = [(b.label, a, pool.submit(boot_session, dosbox, b, os.path.join(work, "boots-%s-%s" % (b.label, a)),
                                         files[a], runs, 3600))
                for b in reversed(builds) for a in addresses]
        for label, a, job in jobs:
            seconds[label][a] = job.result()
    for lines in ADDRESS_BOOT_LINES:
        at = {label: {a: s[a][lines] for a in addresses} for label, s in seconds.items()}
        slowest = {label: max(t, key=t.get) for label, t in at.items()}
        ratio = {label: max(t.values()) / min(t.values()) for label, t in at.items()}
        goals = lines == 20000
        report.add("DOS boot, one maker's %s, slowest of %d" % (lines_text(lines), len(addresses)),
                   {label: "%.3f s (%s)" % (at[label][a], a) for label, a in slowest.items()},
                   "<= %g s" % ADDRESS_BOOT_GOALS["slowest"] if goals else "",
                   at["now"][slowest["now"]] <= ADDRESS_BOOT_GOALS["slowest"] if goals else None)
        report.add("  slowest / fastest", {label: "%.2fx" % r for label, r in ratio.items()},
                   "<= %gx" % ADDRESS_BOOT_GOALS["ratio"] if goals else "",
                   ratio["now"] <= ADDRESS_BOOT_GOALS["ratio"] if goals else None)
        for a in addresses:
            if a == BENCHMARK_ADDRESS:
                report.add("  %s (the benchmark's)" % a, {label: "%.3f s" % t[a] for label, t in at.items()},
                           "<= %g s" % ADDRESS_BOOT_GOALS["benchmark"] if goals else "",
                           at["now"][a] <= ADDRESS_BOOT_GOALS["benchmark"] if goals else None)
            else:
                report.add("  %s" % a, {label: "%.3f s" % t[a] for label, t in at.items()})


def held_during_exec(work, dbs, builds):
    """The memory ONBNAME.COM holds while its commands run, as a child sees it: a walk of the memory control blocks.

    The usual start of a listed PC in DOSBox, with MEMWALK.COM on C:: the
    stand-ins run it at each call, NET.COM at "net config" and REGEDIT.COM
    at the import, and it lists every block of the chain. The blocks owned
    by the PSP of ONBNAME.COM's own block (the program's block and any
    environment block), each with its 16-byte header, are what stays taken.
    Every build's ONBNAME.COM runs among the programs of the first build
    (now's): NET.COM, REGEDIT.COM, MEMWALK.COM and ERRCAP.COM. Returns
    {label: {listing: (bytes, the paragraphs of each block)}}.
    """
    dosbox = dosbox_module()
    harness = builds[0]
    _, _, address = dbs.get(10)
    cases = []
    for b in builds:
        files = {program: harness.dos_file(program) for program in ("NET.COM", "REGEDIT.COM", "MEMWALK.COM")}
        files.update({"ONBNAME.COM": b.dos_file("ONBNAME.COM"), "WINDOWS/NETNAMES.DB": Path(dbs.get(10)[0]),
                      "FIXTURE/NETCFG.TXT": net_report(address, full=False), "TEMP/KEEP.TXT": b""})
        cases.append(dosbox.Case("C:\\ONBNAME.COM", c_files=files, env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"},
                                 stdin=b"\r\n", name=b.label))
    runner = dosbox.DosBox(harness.dos_file("ERRCAP.COM"), workdir=os.path.join(work, "walk"), timeout=120)
    held = {}
    for case, result in zip(cases, runner.run(cases)):
        listings = dosbox.memory_walk(result.read("C", "\\MEMWALK.LOG") or b"")
        held[case.name] = {}
        for label, blocks in listings.items():
            paragraphs = dosbox.held_paragraphs(blocks)
            if result.status != 0 or paragraphs is None:
                raise RuntimeError("%s memory walk at %s: status %r, blocks %r" % (case.name, label, result.status,
                                                                                   blocks))
            held[case.name][label] = (sum((p + 1) * 16 for p in paragraphs), paragraphs)
        if "net config" not in held[case.name]:
            raise RuntimeError("%s memory walk: no listing at net config: %r" % (case.name, sorted(listings)))
    return held


def held_at_the_import(report, held):
    """The row of what ONBNAME.COM holds while the Registry Editor imports (a build whose REGEDIT.COM walks)."""
    at_import = {label: by_command.get("regedit") for label, by_command in held.items()}
    report.add("memory held during the import (memory walk)",
               {label: "%d bytes (%.1f KiB), %s" % (n[0], n[0] / KIB, " + ".join("%d par." % p for p in n[1]))
                if n else "not walked" for label, n in at_import.items()}, "<= 3 KiB",
               bool(at_import["now"]) and at_import["now"][0] <= 3 * KIB)


def footprint(report, work, dbs, builds):
    """The memory ONBNAME.COM holds while its commands run, from a walk of the memory blocks, and its size."""
    held = held_during_exec(work, dbs, builds)
    at_config = {label: by_command["net config"] for label, by_command in held.items()}
    dosbox = dosbox_module()
    sizes, kept = {}, {}
    for b in builds:
        sizes[b.label] = os.path.getsize(b.dos_file("ONBNAME.COM"))
        paragraphs = dosbox.image_paragraphs(b.folder)
        kept[b.label] = "%d bytes" % (paragraphs * 16) if paragraphs else "no __image_paragraphs"
    report.add("memory held during net config /yes (memory walk)",
               {label: "%d bytes (%.1f KiB)" % (n, n / KIB) for label, (n, _) in at_config.items()}, "<= 22 KiB",
               at_config["now"][0] <= 22 * KIB)
    report.add("  its blocks (each with a 16-byte header)",
               {label: " + ".join("%d par." % p for p in blocks) for label, (_, blocks) in at_config.items()})
    held_at_the_import(report, held)
    report.add("  the whole block at start (link map)", kept)
    report.add("ONBNAME.COM size", {label: "%d bytes (%.1f KiB)" % (n, n / KIB) for label, n in sizes.items()},
               "<= 21 KiB", sizes["now"] <= 21 * KIB)


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M).group(1)
    except (OSError, AttributeError):
        pass
    grep = subprocess.run(["grep", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return "%s, %d CPUs; %s" % (cpu, os.cpu_count(), grep)


def measure(report, work, builds, quick):
    runs = 11 if quick else 61
    rounds = 5 if quick else 15
    passes = 3 if quick else 5
    dos_runs = 3 if quick else 7
    address_runs = 1 if quick else 3
    print("host times: medians of %d alternating rounds; in-process times: medians of %d rounds, %d passes; DOS: "
          "medians of %d boots (%d for each address); a ratio: the median of the rounds' ratios (their "
          "interquartile range)" % (runs, rounds, passes, dos_runs, address_runs))
    report.header()
    dbs = Databases(work)
    dos = builds[0].dos

    def section(what, row, *args):
        log(what + " ...")
        start = time.monotonic()
        row(*args)
        log("  %s: %.0f s" % (what, time.monotonic() - start))

    if dos:
        section("DOS boots", dos_boots, report, work, dbs, builds, dos_runs)
        section("DOS boots for each address", dos_address_boots, report, work, dbs, builds, address_runs)
    for lines, goal in ((100000, 1.0), (1000000, 1.2)):
        section("host lookups, %s" % lines_text(lines), host_lookup, report, work, dbs, builds, lines, goal, runs)
    section("numbering scan, in process", core_scan, report, dbs, builds, rounds, passes)
    section("numbering run against lookup run", numbering_vs_lookup, report, work, dbs, builds, runs)
    section("first boot", first_boots, report, dbs, builds)
    if dos:
        section("memory walk", footprint, report, work, dbs, builds)
    else:
        report.add("DOS figures", {"now": "not built", "today": "not built"}, "-DONBNAME_DOS=ON")
    section("callgrind", instruction_counts, report, dbs, builds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder (default: build)")
    parser.add_argument("--quick", action="store_true", help="fewer runs, for a first look")
    parser.add_argument("--baseline", metavar="REV",
                        help="the commit whose figures are today's (without it, this checkout only)")
    args = parser.parse_args()
    # A terminated run still removes the baseline's worktree and the work folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    now = Build("now", ROOT, os.path.abspath(args.build))
    log("building in %s ..." % now.folder)
    build(now, extra=["memwalk_com"], host_extra=["slowshare"])
    work = tempfile.mkdtemp(prefix="onbname-bench-")
    try:
        with contextlib.ExitStack() as stack:
            builds = [now]
            if args.baseline:
                builds.append(stack.enter_context(baseline_build(args.baseline, now.dos)))
            report = Report(baseline=len(builds) > 1)
            print("onbname benchmarks on %s" % machine())
            head = git("rev-parse", "--short", "HEAD")
            dirty = " with changes" if git("status", "--porcelain", "--untracked-files=no") else ""
            today = "%s, built in a temporary worktree" % args.baseline if report.baseline else "not measured"
            print("now: this checkout (HEAD %s%s); today: %s" % (head, dirty, today))
            measure(report, work, builds, args.quick)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    count = len(report.missed)
    print("goals missed: %s" % ("%d, now's figure against its goal" % count if count else "none"))
    for missed in report.missed:
        print("  " + missed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
