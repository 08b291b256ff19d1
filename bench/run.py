#!/usr/bin/env python3
"""Builds what it needs and prints every performance and footprint figure of onbname beside its goal.

Each time figure is a median of several runs taken side by side with what
it is compared with: the runs of the two alternate, on one CPU, so a busy
machine slows both alike. Instruction counts come from valgrind's callgrind
and do not depend on the machine's load. The DOS figures come from DOSBox at
a fixed cycle count, in emulated time, and from the DOS link map.

Usage: python3 bench/run.py [--build DIR] [--quick]
"""
import argparse
import os
import platform
import re
import shutil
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
DOS_CYCLES = 3000               # instructions per emulated millisecond: see dos_boot
DOS_TICK_MS = 65536 / 1193.182  # the BIOS clock's tick: 54.925 ms


def log(text):
    print(text, file=sys.stderr, flush=True)


class Report:
    def __init__(self):
        self.missed = []

    def add(self, figure, measured, goal="", met=None):
        verdict = "" if met is None else ("ok" if met else "MISSED")
        if met is False:
            self.missed.append(figure)
        print("  %-52s %-40s %-10s %s" % (figure, measured, goal, verdict), flush=True)


def build(build_dir, dos):
    """Configures the build folder with the benchmark programs and builds only what is measured."""
    args = ["cmake", "-S", ROOT, "-B", build_dir, "-DONBNAME_BENCH=ON"]
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        args += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    targets = ["onbname", "bench_core", "bench_noop"]
    if dos:
        targets += ["onbname_com", "bench_dos", "net_com", "regedit_com", "errcap_com", "memwalk_com"]
    subprocess.run(["ninja", "-C", build_dir] + targets, check=True, stdout=subprocess.DEVNULL)


def dos_enabled(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
        return re.search(r"^ONBNAME_DOS:BOOL=ON$", f.read(), re.M) is not None


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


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


def side_by_side(commands, runs):
    """Median wall times of (argv, env) commands whose runs alternate, after a warm-up run of each.

    Every run goes on the same CPU (the lowest this process may use), so the
    commands share its caches and clock alike.
    """
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(allowed)})
    try:
        for command in commands:
            spawn_ns(*command)
        times = [[] for _ in commands]
        for _ in range(runs):
            for command, t in zip(commands, times):
                t.append(spawn_ns(*command))
    finally:
        os.sched_setaffinity(0, allowed)
    return [statistics.median(t) for t in times]


def lookup_vs_grep(report, work, build_dir, runs):
    """The host onbname for the PC on the last line of 100,000 lines, against grep on the same file.

    HWA is set and CHN unset, so the run is the title, the read check, the
    lookup over the whole file, the registry script with its one outside
    command, and the batch file. COMSPEC names bench_noop behind a drive of
    its own: a static program that exits at its first instruction, so the
    outside command costs onbname's own fork and exec and nothing more. The
    same run with CHN set, which skips the database, is timed alongside: the
    part of onbname's time that is not the lookup.
    """
    lines = 100000
    data, name, address = gen_db.generate(lines, seed=1)
    drive_c, drive_b = os.path.join(work, "lookup_c"), os.path.join(work, "lookup_b")
    os.makedirs(os.path.join(drive_c, "TEMP"))
    os.makedirs(drive_b)
    os.symlink(os.path.join(build_dir, "bench", "bench_noop"), os.path.join(drive_b, "NOOP.COM"))
    db = os.path.join(drive_c, "NETNAMES.DB")
    write(db, data)
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "ONBNAME_DRIVE_C": drive_c, "ONBNAME_DRIVE_B": drive_b,
           "TEMP": "C:\\TEMP", "WINDIR": "C:\\WINDOWS", "COMSPEC": "B:\\NOOP.COM", "HWA": address}
    onbname = [os.path.join(build_dir, "onbname"), "C:\\NETNAMES.DB"]
    grep = [shutil.which("grep"), "-F", "-i", "-m1", address, db]
    check = subprocess.run(onbname, env=env, capture_output=True, timeout=20)
    if check.returncode != 0 or ("ComputerName is %s\r\n" % name).encode() not in check.stdout:
        raise RuntimeError("onbname did not find %s: %r" % (name, check))
    found = subprocess.run(grep, env=env, capture_output=True)
    if not found.stdout.startswith(name.encode()):
        raise RuntimeError("grep did not find %s: %r" % (address, found))
    t_onb, t_grep, t_fixed = side_by_side([(onbname, env), (grep, env), (onbname, dict(env, CHN=name))], runs)
    ratio = t_onb / t_grep
    report.add("lookup, %s lines: onbname / grep -F -i -m1" % format(lines, ","),
               "%.2fx (%.2f ms / %.2f ms)" % (ratio, t_onb / 1e6, t_grep / 1e6), "<= 1.5x", ratio <= 1.5)
    report.add("  of which not the lookup (the same run, CHN set)", "%.2f ms" % (t_fixed / 1e6), "report")


def core_scan(report, work, build_dir, rounds):
    """The numbering scan against the lookup's read and the plain definition, inside one process."""
    lines = 20000
    data, _, address = gen_db.generate(lines, seed=2)
    db = os.path.join(work, "scan.db")
    write(db, data)
    out = subprocess.run([os.path.join(build_dir, "bench", "bench_core"), "time", db, address, gen_db.LAB_PREFIX,
                          str(rounds)], capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
    if out.returncode != 0:
        raise RuntimeError("bench_core: %s" % out.stderr.strip())
    got = dict(line.split(" ", 1) for line in out.stdout.splitlines())
    read, scan, plain = (int(got[k]) for k in ("read_ns", "scan_ns", "plain_ns"))
    ratio = scan / read
    report.add("numbering scan / lookup read, %s lines" % format(lines, ","),
               "%.2fx (%.2f ms / %.2f ms)" % (ratio, scan / 1e6, read / 1e6), "<= 2x", ratio <= 2)
    report.add("numbering scan speed-up over 511 candidates",
               "%.0fx (plain %.0f ms; %s numbers in use)" % (plain / scan, plain / 1e6, got["used"]), "report")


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
        write(path, data)
        files[lines] = (path, address)
    bench = os.path.join(build_dir, "bench", "bench_core")
    for what, label in (("lookup", "lookup"), ("scan", "numbering scan")):
        counts = {lines: callgrind_count([bench, what, path, address if what == "lookup" else gen_db.LAB_PREFIX])
                  for lines, (path, address) in files.items()}
        per_line = (counts[large] - counts[small]) / (large - small)
        report.add("callgrind: %s, instructions per line" % label, "%.0f" % per_line, "report")


def dos_boot(report, work, build_dir, runs):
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
    lines. BOOTTIME.COM times each run of ONBNAME.COM; a second case with a
    one-line database gives the part that does not grow with the file.
    """
    sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
    import dosbox
    if "cycles=max" not in dosbox.CONF or "core=auto" not in dosbox.CONF:
        raise RuntimeError("tests/dos/dosbox.py: its configuration no longer says cycles=max and core=auto")
    # The tests run DOSBox as fast as it goes; a timing needs a fixed speed.
    dosbox.CONF = dosbox.CONF.replace("cycles=max", "cycles=fixed %d" % DOS_CYCLES).replace("core=auto",
                                                                                          "core=normal")
    cases = []
    for lines in (5000, 1):
        data, name, address = gen_db.generate(lines, seed=4)
        net_report = ("Computer name             \\\\OLDNAME\r\nUser name                 STUDENT\r\n"
                      "Network card address      \\\\%s\r\n" % address).encode("ascii")
        files = {program: Path(build_dir, program)
                 for program in ("ONBNAME.COM", "NET.COM", "REGEDIT.COM", "BOOTTIME.COM")}
        files.update({"WINDOWS/NETNAMES.DB": data, "FIXTURE/NETCFG.TXT": net_report, "TEMP/KEEP.TXT": b""})
        cases.append(dosbox.Case("C:\\BOOTTIME.COM C:\\TIMES.TXT %d C:\\ONBNAME.COM" % runs, c_files=files,
                                 env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}, stdin=b"\r\n",
                                 name="%d %s" % (lines, name)))
    runner = dosbox.DosBox(Path(build_dir, "ERRCAP.COM"), workdir=os.path.join(work, "dos"), timeout=120)
    seconds = {}
    for case, result in zip(cases, runner.run(cases)):
        lines, name = case.name.split()
        words = (result.read("C", "\\TIMES.TXT") or b"").decode("ascii").split()
        found = result.stdout.count(("ComputerName is %s\r\n" % name).encode())
        if result.status != 0 or len(words) != 2 + 4 * runs or found != runs:
            raise RuntimeError("DOS boot with %s lines: status %r, times %r, stdout %r, stderr %r"
                               % (lines, result.status, words, result.stdout[-300:], result.stderr[-300:]))
        per_tick = int(words[1])
        runs_s = []
        for k in range(runs):
            _, whole, turns, status = words[2 + 4 * k:6 + 4 * k]
            if status != "0":
                raise RuntimeError("ONBNAME.COM ended with status %s" % status)
            runs_s.append((int(whole) + 1 - int(turns) / per_tick) * DOS_TICK_MS / 1000)
        seconds[int(lines)] = statistics.median(runs_s)
    report.add("DOS boot, 5,000 lines, cycles=fixed %d, emulated" % DOS_CYCLES, "%.3f s" % seconds[5000], "< 1 s",
               seconds[5000] < 1)
    report.add("  of which not the lookup (a one-line database)", "%.3f s" % seconds[1], "report")


def held_during_exec(work, build_dir):
    """The memory ONBNAME.COM holds while a child runs, as a child sees it: a walk of the memory control blocks.

    The usual start of a listed PC in DOSBox, with MEMWALK.COM on C:: the
    NET.COM stand-in runs it at "net config", and it lists every block of the
    chain. The blocks owned by the PSP of ONBNAME.COM's own block (the
    program's block and any environment block), each with its 16-byte
    header, are what stays taken. Returns (bytes, the paragraphs of each block).
    """
    sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
    import dosbox
    data, name, address = gen_db.generate(10, seed=5)
    net_report = ("Network card address      \\\\%s\r\n" % address).encode("ascii")
    files = {program: Path(build_dir, program) for program in ("ONBNAME.COM", "NET.COM", "REGEDIT.COM", "MEMWALK.COM")}
    files.update({"WINDOWS/NETNAMES.DB": data, "FIXTURE/NETCFG.TXT": net_report, "TEMP/KEEP.TXT": b""})
    case = dosbox.Case("C:\\ONBNAME.COM", c_files=files, env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"},
                       stdin=b"\r\n")
    [result] = dosbox.DosBox(Path(build_dir, "ERRCAP.COM"), workdir=os.path.join(work, "walk")).run([case])
    log = (result.read("C", "\\MEMWALK.LOG") or b"").decode("latin-1")
    blocks = [line.split() for line in log.splitlines() if line.startswith("block ")]
    # A program's own block is the one its PSP opens (owner = header + 1); the
    # name field of other blocks may hold what an earlier owner left there.
    owners = [b[3] for b in blocks if b[-1] == "ONBNAME" and int(b[3], 16) == int(b[1], 16) + 1]
    if result.status != 0 or len(owners) != 1:
        raise RuntimeError("memory walk: status %r, blocks %r" % (result.status, blocks))
    held = [int(b[5], 16) for b in blocks if b[3] == owners[0]]
    return sum((paragraphs + 1) * 16 for paragraphs in held), held


def footprint(report, work, build_dir):
    """The size of ONBNAME.COM, and the memory it holds while a child runs, from a walk of the memory blocks."""
    size = os.path.getsize(os.path.join(build_dir, "ONBNAME.COM"))
    with open(os.path.join(build_dir, "onbname_com.dos", "ONBNAME.COM.map")) as f:
        m = re.search(r"(0x[0-9a-fA-F]+)\s+__image_paragraphs = ", f.read())
    if not m:
        raise RuntimeError("ONBNAME.COM.map has no __image_paragraphs")
    kept = int(m.group(1), 16) * 16
    held, blocks = held_during_exec(work, build_dir)
    report.add("ONBNAME.COM size", "%d bytes (%.1f KiB)" % (size, size / KIB), "<= 12 KiB", size <= 12 * KIB)
    report.add("memory held while a child runs (walk of the blocks)", "%d bytes (%.1f KiB)" % (held, held / KIB),
               "<= 24 KiB", held <= 24 * KIB)
    report.add("  its blocks (each with a 16-byte header)", " + ".join("%d paragraphs" % p for p in blocks),
               "report")
    report.add("  of which the image, .bss and stack (link map)", "%d bytes" % kept, "report")


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            cpu = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M).group(1)
    except (OSError, AttributeError):
        pass
    grep = subprocess.run(["grep", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return "%s, %d CPUs; %s" % (cpu, os.cpu_count(), grep)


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
    runs = 11 if args.quick else 61
    rounds = 5 if args.quick else 15
    dos_runs = 3 if args.quick else 7

    print("onbname benchmarks on %s" % machine())
    print("host times: medians of %d alternating runs; core times: medians of %d rounds; DOS: medians of %d boots"
          % (runs, rounds, dos_runs))
    print("  %-52s %-40s %-10s" % ("figure", "measured", "goal"))
    report = Report()
    work = tempfile.mkdtemp(prefix="onbname-bench-")
    try:
        lookup_vs_grep(report, work, build_dir, runs)
        core_scan(report, work, build_dir, rounds)
        instruction_counts(report, work, build_dir)
        if dos:
            dos_boot(report, work, build_dir, dos_runs)
            footprint(report, work, build_dir)
        else:
            report.add("DOS figures", "not built: configure with -DONBNAME_DOS=ON")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("goals missed: %s" % (", ".join(report.missed) if report.missed else "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
