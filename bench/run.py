#!/usr/bin/env python3
"""Builds what it needs and prints every performance and footprint figure of onbname beside today's figure and its goal.

"Now" is the build of this checkout; "today" is a baseline build of an
earlier commit (--baseline REV, by default efb7db1), checked out into a
temporary folder outside the checkout, built there, measured in the same
run row for row, and removed at the end. Each host time is a median of runs
taken side by side: the runs of both builds and of what they are compared
with alternate, on one CPU, so a busy machine slows them alike. A ratio is
the median of the ratios of the runs of one round, its interquartile range
beside it. Instruction counts come from valgrind's callgrind and do not
depend on the machine's load. The DOS figures come from DOSBox at a fixed
cycle count, in emulated time, from a walk of the memory control blocks
while a child runs, and from the DOS link map.

Usage: python3 bench/run.py [--build DIR] [--quick] [--baseline REV | --no-baseline]
"""
import argparse
import contextlib
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_db  # noqa: E402

# Main when this round of work began: the "today" of this round's goals.
BASELINE = "efb7db1"

KIB = 1024
DOS_CYCLES = 3000               # instructions per emulated millisecond: see dos_boots
DOS_TICK_MS = 65536 / 1193.182  # the BIOS clock's tick: 54.925 ms
SEED = 1                        # one seed for every generated database

HOST_TARGETS = ["onbname", "bench_core", "bench_noop"]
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


def build(b, dos=None, extra=()):
    """Configures b's folder with the benchmark programs and builds only what the rows run.

    dos: None keeps the folder's own setting; extra: more DOS targets."""
    args = ["cmake", "-S", b.source, "-B", b.folder, "-DONBNAME_BENCH=ON"]
    if not os.path.exists(os.path.join(b.folder, "CMakeCache.txt")):
        args += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
    if dos is not None:
        args.append("-DONBNAME_DOS=%s" % ("ON" if dos else "OFF"))
    quiet(args, "configuring %s" % b.folder)
    with open(os.path.join(b.folder, "CMakeCache.txt")) as f:
        b.dos = re.search(r"^ONBNAME_DOS:BOOL=ON$", f.read(), re.M) is not None
    targets = HOST_TARGETS + (DOS_TARGETS + list(extra) if b.dos else [])
    quiet(["ninja", "-C", b.folder] + targets, "building %s" % b.folder)


def git(*args):
    return quiet(["git", "-C", ROOT] + list(args), "git " + " ".join(args)).strip()


@contextlib.contextmanager
def baseline_build(rev, dos):
    """Checks rev out with `git worktree add --detach` into a temporary folder outside the checkout and builds
    there what the rows run; the worktree and its build go away at the end, also when a row fails."""
    commit = git("rev-parse", "--verify", rev + "^{commit}")
    top = tempfile.mkdtemp(prefix="onbname-baseline-")
    source = os.path.join(top, "src")
    try:
        git("worktree", "add", "--detach", source, commit)
        b = Build("today", source, os.path.join(top, "build"))
        log("building %s (%s) in %s ..." % (rev, commit[:12], b.folder))
        build(b, dos)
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


def unlisted_address(data):
    """An address that occurs nowhere in the file, in no case."""
    text = data.upper()
    for n in range(1, 1000):
        address = "0000E8%06X" % n
        if address.encode() not in text:
            return address
    raise RuntimeError("no unused address found")


def numbering_vs_lookup(report, work, dbs, builds, runs):
    """A numbering run against a lookup run, whole processes, on one database of 100,000 lines.

    The numbering run is the host onbname for a PC whose address is nowhere
    in the file, with CHNPREFIX=LAB and SERVER, SHARE and DRIVE set, and the
    database writable: the lookup reads the whole file and finds nothing, the
    update process opens the file for appending, the numbering scan reads it
    (and finds where its data ends), the new line is appended, the program
    reads Enter from standard input and halts. On the host a halt is SIGSTOP:
    a run's time ends at the stop, and the stopped process is killed then.
    Every numbering run gets a fresh copy of the database, made before its
    time starts. The lookup run is the listed PC of the lookup rows on the
    same data (HWA the address on its last line, CHN unset, COMSPEC the
    no-op). One round is a numbering run and a lookup run of each build.
    """
    lines = 100000
    path, name, listed = dbs.get(lines)
    with open(path, "rb") as f:
        address = unlisted_address(f.read())
    folder = os.path.join(work, "numbering")
    drive_c, env = host_drives(folder, builds[0])
    place(path, os.path.join(drive_c, "NETNAMES.DB"))
    enter = os.path.join(folder, "enter.txt")
    write(enter, b"\n")
    numbered_env = dict(env, HWA=address, CHNPREFIX=gen_db.LAB_PREFIX, SERVER="LABSRV", SHARE="NETNAMES", DRIVE="H:")
    commands, added = [], {}
    for b in builds:
        copy = "NUMBER%s.DB" % b.label[0].upper()
        numbering = Timed([b.host("onbname"), "C:\\" + copy], numbered_env, stdin=enter, halts=True,
                          fresh=(path, os.path.join(drive_c, copy)))
        stdout, stderr = numbering.output(folder)
        with open(os.path.join(drive_c, copy), "rb") as f:
            tail = f.read()[os.path.getsize(path):]
        m = re.fullmatch((r"(%s\d+)\t\t%s\r\n" % (gen_db.LAB_PREFIX, address)).encode(), tail)
        if not m or b"successfully added" not in stderr:
            raise RuntimeError("%s numbering run: appended %r, stdout %r, stderr %r"
                               % (b.label, tail, stdout[-300:], stderr[-300:]))
        added[b.label] = m.group(1)
        lookup = Timed([b.host("onbname"), "C:\\NETNAMES.DB"], dict(env, HWA=listed))
        if ("ComputerName is %s\r\n" % name).encode() not in lookup.output(folder)[0]:
            raise RuntimeError("%s onbname did not find %s" % (b.label, name))
        commands += [numbering, lookup]
    if len(set(added.values())) != 1:
        raise RuntimeError("the builds numbered the PC differently: %r" % added)
    times = side_by_side(commands, runs)
    ratio, runs_ms = {}, {}
    for k, b in enumerate(builds):
        t_numbering, t_lookup = times[2 * k], times[2 * k + 1]
        ratio[b.label], ratio[b.label + " median"] = ratio_text(t_numbering, t_lookup)
        runs_ms[b.label] = "%.2f / %.2f ms" % (ms(t_numbering), ms(t_lookup))
    report.add("a numbering run / a lookup run, %s" % lines_text(lines), ratio, "<= 2.2x", ratio["now median"] <= 2.2)
    report.add("  the numbering run (to its halt) / the lookup run", runs_ms)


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
    sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
    import dosbox
    return dosbox


def net_report(address, full=True):
    head = "Computer name             \\\\OLDNAME\r\nUser name                 STUDENT\r\n" if full else ""
    return (head + "Network card address      \\\\%s\r\n" % address).encode("ascii")


DOS_BOOT_GOALS = {5000: 0.25, 20000: 1.0}  # seconds


def boot_seconds(dosbox, b, work, dbs, runs):
    """{lines: median seconds} of the boots of one build, all cases in one DOSBox session."""
    cases = []
    for lines in sorted(DOS_BOOT_GOALS) + [1]:
        path, name, address = dbs.get(lines)
        files = {program: b.dos_file(program) for program in ("ONBNAME.COM", "NET.COM", "REGEDIT.COM", "BOOTTIME.COM")}
        files.update({"WINDOWS/NETNAMES.DB": Path(path), "FIXTURE/NETCFG.TXT": net_report(address),
                      "TEMP/KEEP.TXT": b""})
        cases.append(dosbox.Case("C:\\BOOTTIME.COM C:\\TIMES.TXT %d C:\\ONBNAME.COM" % runs, c_files=files,
                                 env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}, stdin=b"\r\n",
                                 name="%d %s" % (lines, name)))
    runner = dosbox.DosBox(b.dos_file("ERRCAP.COM"), workdir=os.path.join(work, "dos-" + b.label), timeout=600)
    seconds = {}
    for case, result in zip(cases, runner.run(cases)):
        lines, name = case.name.split()
        words = (result.read("C", "\\TIMES.TXT") or b"").decode("ascii").split()
        found = result.stdout.count(("ComputerName is %s\r\n" % name).encode())
        if result.status != 0 or len(words) != 2 + 4 * runs or found != runs:
            raise RuntimeError("%s DOS boot with %s lines: status %r, times %r, stdout %r, stderr %r"
                               % (b.label, lines, result.status, words, result.stdout[-300:], result.stderr[-300:]))
        per_tick = int(words[1])
        runs_s = []
        for k in range(runs):
            _, whole, turns, status = words[2 + 4 * k:6 + 4 * k]
            if status != "0":
                raise RuntimeError("%s ONBNAME.COM ended with status %s" % (b.label, status))
            runs_s.append((int(whole) + 1 - int(turns) / per_tick) * DOS_TICK_MS / 1000)
        seconds[int(lines)] = statistics.median(runs_s)
    return seconds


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
    if "cycles=max" not in dosbox.CONF or "core=auto" not in dosbox.CONF:
        raise RuntimeError("tests/dos/dosbox.py: its configuration no longer says cycles=max and core=auto")
    # The tests run DOSBox as fast as it goes; a timing needs a fixed speed.
    conf = dosbox.CONF
    dosbox.CONF = conf.replace("cycles=max", "cycles=fixed %d" % DOS_CYCLES).replace("core=auto", "core=normal")
    seconds, errors = {}, []

    def boots(b):
        try:
            seconds[b.label] = boot_seconds(dosbox, b, work, dbs, runs)
        except BaseException as e:  # re-raised below
            errors.append(e)

    threads = [threading.Thread(target=boots, args=(b,)) for b in builds]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        dosbox.CONF = conf
    if errors:
        raise errors[0]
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


def held_during_exec(work, dbs, builds):
    """The memory ONBNAME.COM holds while a child runs, as a child sees it: a walk of the memory control blocks.

    The usual start of a listed PC in DOSBox, with MEMWALK.COM on C:: the
    NET.COM stand-in runs it at "net config", and it lists every block of the
    chain. The blocks owned by the PSP of ONBNAME.COM's own block (the
    program's block and any environment block), each with its 16-byte
    header, are what stays taken. Every build's ONBNAME.COM runs among the
    programs of the first build (now's): NET.COM, REGEDIT.COM, MEMWALK.COM and
    ERRCAP.COM. Returns {label: (bytes, the paragraphs of each block)}.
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
        walk = (result.read("C", "\\MEMWALK.LOG") or b"").decode("latin-1")
        blocks = [line.split() for line in walk.splitlines() if line.startswith("block ")]
        # A program's own block is the one its PSP opens (owner = header + 1); the
        # name field of other blocks may hold what an earlier owner left there.
        owners = [b[3] for b in blocks if b[-1] == "ONBNAME" and int(b[3], 16) == int(b[1], 16) + 1]
        if result.status != 0 or len(owners) != 1:
            raise RuntimeError("%s memory walk: status %r, blocks %r" % (case.name, result.status, blocks))
        paragraphs = [int(b[5], 16) for b in blocks if b[3] == owners[0]]
        held[case.name] = (sum((p + 1) * 16 for p in paragraphs), paragraphs)
    return held


def footprint(report, work, dbs, builds):
    """The memory ONBNAME.COM holds while a child runs, from a walk of the memory blocks, and its size."""
    held = held_during_exec(work, dbs, builds)
    sizes, kept = {}, {}
    for b in builds:
        sizes[b.label] = os.path.getsize(b.dos_file("ONBNAME.COM"))
        with open(os.path.join(b.folder, "onbname_com.dos", "ONBNAME.COM.map")) as f:
            m = re.search(r"(0x[0-9a-fA-F]+)\s+__image_paragraphs = ", f.read())
        kept[b.label] = "%d bytes" % (int(m.group(1), 16) * 16) if m else "no __image_paragraphs"
    report.add("memory held during EXEC (walk of the blocks)",
               {label: "%d bytes (%.1f KiB)" % (n, n / KIB) for label, (n, _) in held.items()}, "<= 22 KiB",
               held["now"][0] <= 22 * KIB)
    report.add("  its blocks (each with a 16-byte header)",
               {label: " + ".join("%d par." % p for p in blocks) for label, (_, blocks) in held.items()})
    report.add("  of which the image, .bss and stack (link map)", kept)
    report.add("ONBNAME.COM size", {label: "%d bytes (%.1f KiB)" % (n, n / KIB) for label, n in sizes.items()},
               "<= 15 KiB", sizes["now"] <= 15 * KIB)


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
    print("host times: medians of %d alternating rounds; in-process times: medians of %d rounds, %d passes; DOS: "
          "medians of %d boots; a ratio: the median of the rounds' ratios (their interquartile range)"
          % (runs, rounds, passes, dos_runs))
    report.header()
    dbs = Databases(work)
    dos = builds[0].dos
    if dos:
        log("DOS boots ...")
        dos_boots(report, work, dbs, builds, dos_runs)
    for lines, goal in ((100000, 1.0), (1000000, 1.2)):
        log("host lookups, %s ..." % lines_text(lines))
        host_lookup(report, work, dbs, builds, lines, goal, runs)
    log("numbering scan, in process ...")
    core_scan(report, dbs, builds, rounds, passes)
    log("numbering run against lookup run ...")
    numbering_vs_lookup(report, work, dbs, builds, runs)
    if dos:
        log("memory walk ...")
        footprint(report, work, dbs, builds)
    else:
        report.add("DOS figures", {"now": "not built", "today": "not built"}, "-DONBNAME_DOS=ON")
    log("callgrind ...")
    instruction_counts(report, dbs, builds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder (default: build)")
    parser.add_argument("--quick", action="store_true", help="fewer runs, for a first look")
    parser.add_argument("--baseline", default=BASELINE, metavar="REV",
                        help="the commit whose figures are today's (default: %s, main when this round of work "
                             "began)" % BASELINE)
    parser.add_argument("--no-baseline", action="store_true", help="measure this checkout only")
    args = parser.parse_args()
    # A terminated run still removes the baseline's worktree and the work folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    now = Build("now", ROOT, os.path.abspath(args.build))
    log("building in %s ..." % now.folder)
    build(now, extra=["memwalk_com"])
    work = tempfile.mkdtemp(prefix="onbname-bench-")
    try:
        with contextlib.ExitStack() as stack:
            builds = [now]
            if not args.no_baseline:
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
