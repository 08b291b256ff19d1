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

The rows, in the order printed, one family a module of bench/rows/:
- dos_boots: the DOS boot of a listed PC on the last of 5,000 and 20,000
  lines (the generator's mixed makers), and beyond a one-line file.
- addresses: the DOS boot for each of a set of addresses, on the last of
  5,000 and 20,000 lines of one maker's addresses (00A0C9...): the
  benchmark's 0012AB34CD56, 00A0C90A0B0C, 00A0C9A0B0C0, 00A0C9F0F0F0,
  0000E810000A and three random 00A0C9 addresses from the fixed seed; the
  slowest boot, slowest / fastest, the benchmark's address, and each
  address's boot. Every (build, address) is a DOSBox session of its own,
  eight at a time (the time is emulated).
- shapes: files of other shapes than a lab's (the address's own digit
  repeated, five of six pairs shared, long remarks holding the address's
  pairs in other orders, lines longer than a block, names made of its
  pairs): the DOS boot's time a megabyte against a lab file's on 5,000
  lines, every shift of one such file against the walk's blocks, and the
  host lookup against grep on 100,000 lines of each.
- host_lookup: the host lookup against grep, 100,000 and 1,000,000 lines.
- numbering: the numbering scan against the lookup's read, in process; a
  numbering run against a lookup run, 100,000 lines, for each address of
  a set (the boot set and 0000E8000001, whose second half has no pair that
  begins with a digit from 2 to 9): the numbering PC has that address,
  which the file does not hold; the worst ratio is the row's figure.
- first_boot: 200 unlisted PCs at once, numbering themselves from one new
  prefix over the slow share (libslowshare.so: 1 ms a 512-byte block read
  or written, 1 ms an open, close or lock call), on 2,000 and 20,000
  lines: how many were named within 60 s, no name twice, no gap, every
  entry whole (tests/host/firstboot.py). Each build runs its dynamic
  onbname (onbname_dyn; an earlier commit without one gets it through
  bench/baseline.cmake) under this checkout's shim; the four runs go at
  once, as the PCs mostly wait on the share.
- wave: 1,000 unlisted PCs at once on one new prefix over the same slow
  share, 2,000 lines, with the lock and without: 512 named and every
  other PC refused with the cause (the prefix has no free number left),
  no name twice, every entry whole, and with the lock the whole wave
  within 120 s.
- footprint: the memory held during EXEC and the size of ONBNAME.COM;
  callgrind's instructions per line.

A --quick run (about two minutes with a baseline whose boots are slow)
takes fewer rounds, and one boot for each address instead of three.

A new row family is a module of bench/rows/ with a measure(run) that adds
its rows through run.report (harness.Run: the report, the work folder, the
generated databases, the builds, the run counts; run.section logs each part
and its time), named in FAMILIES below at the place its rows are to print;
the shared machinery (timing side by side, ratios, the databases, the DOS
harness) is in bench/harness.py. Programs a row needs go into HOST_TARGETS
or DOS_TARGETS, so both builds make them.

--rows NAME,... runs only those families (their module names), for a quick
look at one part; the figures are those of a whole run.

Usage: python3 bench/run.py [--build DIR] [--quick] [--baseline REV] [--rows NAME,...]
"""
import argparse
import contextlib
import os
import platform
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from harness import Build, Report, Run, log  # noqa: E402
from rows import addresses, dos_boots, first_boot, footprint, host_lookup, numbering, shapes, wave  # noqa: E402

# The row families in the order their rows print.
FAMILIES = (dos_boots, addresses, shapes, host_lookup, numbering, first_boot, wave, footprint)

HOST_TARGETS = ["onbname", "onbname_dyn", "bench_core", "bench_noop"]
DOS_TARGETS = ["onbname_com", "bench_dos", "net_com", "regedit_com", "errcap_com"]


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


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M).group(1)
    except (OSError, AttributeError):
        pass
    grep = subprocess.run(["grep", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return "%s, %d CPUs; %s" % (cpu, os.cpu_count(), grep)


def measure(report, work, builds, quick, families=FAMILIES):
    run = Run(report, work, builds, quick)
    print("host times: medians of %d alternating rounds; in-process times: medians of %d rounds, %d passes; DOS: "
          "medians of %d boots (%d for each address); a ratio: the median of the rounds' ratios (their "
          "interquartile range)" % (run.runs, run.rounds, run.passes, run.dos_runs, run.address_runs))
    report.header()
    for family in families:
        family.measure(run)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder (default: build)")
    parser.add_argument("--quick", action="store_true", help="fewer runs, for a first look")
    parser.add_argument("--baseline", metavar="REV",
                        help="the commit whose figures are today's (without it, this checkout only)")
    parser.add_argument("--rows", metavar="NAME,...", help="only these row families (bench/rows/ module names)")
    args = parser.parse_args()
    families = FAMILIES
    if args.rows:
        names = {f.__name__.split(".")[-1]: f for f in FAMILIES}
        wanted = args.rows.split(",")
        unknown = [n for n in wanted if n not in names]
        if unknown:
            parser.error("no row family %s (there are %s)" % (", ".join(unknown), ", ".join(names)))
        families = [names[n] for n in wanted]
    # A terminated run still removes the baseline's worktree and the work folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    now = Build("now", ROOT, os.path.abspath(args.build))
    log("building in %s ..." % now.folder)
    build(now, extra=["memwalk_com", "tally_com", "readpass_com"], host_extra=["slowshare"])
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
            measure(report, work, builds, args.quick, families)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    count = len(report.missed)
    print("goals missed: %s" % ("%d, now's figure against its goal" % count if count else "none"))
    for missed in report.missed:
        print("  " + missed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
