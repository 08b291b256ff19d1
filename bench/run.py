#!/usr/bin/env python3
"""Builds what it needs and prints every performance and footprint figure of onbname beside its goal.

Each time figure is the median of several runs, taken side by side with the
figure it is compared with (the runs of the two alternate), so a busy
machine slows both alike. Instruction counts come from valgrind's callgrind
and do not depend on the machine's load.

Usage: python3 bench/run.py [--build DIR] [--quick]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import gen_db  # noqa: E402

KIB = 1024


class Report:
    def __init__(self):
        self.rows = []
        self.missed = False

    def add(self, figure, measured, goal="", met=None):
        verdict = "" if met is None else ("ok" if met else "MISSED")
        self.missed |= met is False
        self.rows.append((figure, measured, goal, verdict))
        print("  %-50s %-34s %-12s %s" % (figure, measured, goal, verdict), flush=True)


def log(text):
    print(text, file=sys.stderr, flush=True)


def build(build_dir, dos):
    """Configures the build folder with the benchmark programs and builds only what is measured."""
    args = ["cmake", "-S", ROOT, "-B", build_dir, "-DONBNAME_BENCH=ON"]
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        args += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    targets = ["onbname", "bench_core"]
    if dos:
        targets += ["onbname_com", "bench_dos"]
    out = subprocess.run(["ninja", "-C", build_dir] + targets, check=True, capture_output=True, text=True)
    return out.stdout


def dos_enabled(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        return re.search(r"^ONBNAME_DOS:BOOL=ON$", f.read(), re.M) is not None


def spawn_ns(argv, env):
    """Wall time of one run, standard output to /dev/null; fails on a non-zero status."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s ended with %r" % (argv, os.waitstatus_to_exitcode(status)))
    return elapsed


def side_by_side(a, b, runs):
    """Medians of two commands' wall times, their runs alternating after one warm-up each."""
    spawn_ns(*a), spawn_ns(*b)
    ta, tb = [], []
    for _ in range(runs):
        ta.append(spawn_ns(*a))
        tb.append(spawn_ns(*b))
    return statistics.median(ta), statistics.median(tb)


def lookup_vs_grep(report, work, build_dir, runs):
    """The host onbname for the PC on the last line of 100,000 lines, against grep on the same file.

    HWA is set and CHN unset, so the run is the title, the read check, the
    lookup over the whole file and whatever follows it; the command
    interpreter is /bin/true behind a drive of its own, so an outside command
    costs one fork and exec of a program that does nothing.
    """
    lines = 100000
    data, name, address = gen_db.generate(lines, seed=1)
    drive_c = os.path.join(work, "lookup_c")
    drive_b = os.path.join(work, "lookup_b")
    os.makedirs(os.path.join(drive_c, "TEMP"))
    os.makedirs(drive_b)
    os.symlink("/bin/true", os.path.join(drive_b, "NOOP.COM"))
    db = os.path.join(drive_c, "NETNAMES.DB")
    with open(db, "wb") as f:
        f.write(data)
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "ONBNAME_DRIVE_C": drive_c, "ONBNAME_DRIVE_B": drive_b,
           "TEMP": "C:\\TEMP", "WINDIR": "C:\\WINDOWS", "COMSPEC": "B:\\NOOP.COM", "HWA": address}
    program = os.path.join(build_dir, "onbname")
    check = subprocess.run([program, "C:\\NETNAMES.DB"], env=env, capture_output=True, timeout=20)
    if check.returncode != 0 or ("ComputerName is %s\r\n" % name).encode() not in check.stdout:
        raise RuntimeError("onbname did not find %s: %r" % (name, check))
    grep = shutil.which("grep")
    found = subprocess.run([grep, "-F", "-i", "-m1", address, db], env=env, capture_output=True)
    if not found.stdout.startswith(name.encode()):
        raise RuntimeError("grep did not find %s: %r" % (address, found))
    t_onb, t_grep = side_by_side(([program, "C:\\NETNAMES.DB"], env),
                                 ([grep, "-F", "-i", "-m1", address, db], env), runs)
    ratio = t_onb / t_grep
    report.add("lookup, %s lines: onbname / grep -F -i -m1" % format(lines, ","),
               "%.2fx (%.2f ms / %.2f ms)" % (ratio, t_onb / 1e6, t_grep / 1e6), "<= 1.5x", ratio <= 1.5)


def core_scan(report, work, build_dir, rounds):
    """The numbering scan against the lookup's read and the plain definition, inside one process."""
    lines = 20000
    data, _, address = gen_db.generate(lines, seed=2)
    db = os.path.join(work, "scan.db")
    with open(db, "wb") as f:
        f.write(data)
    out = subprocess.run([os.path.join(build_dir, "bench", "bench_core"), "time", db, address, gen_db.LAB_PREFIX,
                          str(rounds)], capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
    if out.returncode != 0:
        raise RuntimeError("bench_core: %s" % out.stderr.strip())
    got = dict(line.split(" ", 1) for line in out.stdout.splitlines())
    read, scan, plain = (int(got[k]) for k in ("read_ns", "scan_ns", "plain_ns"))
    ratio = scan / read
    report.add("numbering scan / lookup read, %s lines" % format(lines, ","),
               "%.2fx (%.2f ms / %.2f ms)" % (ratio, scan / 1e6, read / 1e6), "<= 2x", ratio <= 2)
    report.add("numbering scan speed-up over 511 candidates", "%.1fx (plain %.1f ms; %s numbers used)"
               % (plain / scan, plain / 1e6, got["used"]), "report")


def callgrind_count(argv):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
    m = re.search(r"Collected : (\d+)", out.stderr)
    if out.returncode != 0 or not m:
        raise RuntimeError("callgrind on %s: %s" % (argv, out.stderr[-500:]))
    return int(m.group(1))


def instruction_counts(report, work, build_dir):
    """Instructions per database line: the difference between a small and a large file, so start-up cancels."""
    if not shutil.which("valgrind"):
        report.add("instructions per line", "valgrind is not installed", "report")
        return
    small, large = 2000, 20000
    files = {}
    for lines in (small, large):
        data, _, address = gen_db.generate(lines, seed=3)
        path = os.path.join(work, "cg%d.db" % lines)
        with open(path, "wb") as f:
            f.write(data)
        files[lines] = (path, address)
    bench = os.path.join(build_dir, "bench", "bench_core")
    for what, arg in (("lookup", None), ("scan", gen_db.LAB_PREFIX)):
        counts = {}
        for lines, (path, address) in files.items():
            counts[lines] = callgrind_count([bench, what, path, arg or address])
        per_line = (counts[large] - counts[small]) / (large - small)
        label = "lookup" if what == "lookup" else "numbering scan"
        report.add("callgrind: %s, instructions per line" % label, "%.0f" % per_line, "report")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder (default: build)")
    parser.add_argument("--quick", action="store_true", help="fewer runs, for a first look")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build)

    log("building in %s ..." % build_dir)
    build(build_dir, dos=False)
    dos = dos_enabled(build_dir)
    if dos:
        build(build_dir, dos=True)
    runs = 9 if args.quick else 41
    rounds = 5 if args.quick else 15

    report = Report()
    print("onbname benchmarks: time figures are medians of %d runs side by side" % runs)
    print("  %-50s %-34s %-12s" % ("figure", "measured", "goal"))
    work = tempfile.mkdtemp(prefix="onbname-bench-")
    try:
        lookup_vs_grep(report, work, build_dir, runs)
        core_scan(report, work, build_dir, rounds)
        instruction_counts(report, work, build_dir)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if report.missed else 0


if __name__ == "__main__":
    sys.exit(main())
