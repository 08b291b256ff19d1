"""The DOS boot of a listed PC on the last of 5,000 and 20,000 lines, and beyond a one-line file, in emulated time."""
import concurrent.futures
import contextlib
import os
import statistics
from pathlib import Path

from harness import dosbox_module, lines_text, net_report

DOS_CYCLES = 3000               # instructions per emulated millisecond: see dos_boots
DOS_TICK_MS = 65536 / 1193.182  # the BIOS clock's tick: 54.925 ms
DOS_BOOT_GOALS = {5000: 0.25, 20000: 1.0}  # seconds


def boot_session(dosbox, b, workdir, databases, runs, timeout=600, program="ONBNAME.COM", stderr=None):
    """{key: median seconds} of the boots of one build, a case a database, all cases in one DOSBox session.

    databases: (key, (path, the name on its last line, that address)) pairs; program: what BOOTTIME.COM runs
    (ONBNAME.COM, or a build of it that tells more on standard error), with the database's path behind it
    when it is not a boot (READPASS.COM); stderr: a dict that gets each case's standard error."""
    cases = []
    for key, (path, name, address) in databases:
        files = {p: b.dos_file(p) for p in ("ONBNAME.COM", "NET.COM", "REGEDIT.COM", "BOOTTIME.COM", program)}
        files.update({"WINDOWS/NETNAMES.DB": Path(path), "FIXTURE/NETCFG.TXT": net_report(address),
                      "TEMP/KEEP.TXT": b""})
        tail = " C:\\WINDOWS\\NETNAMES.DB" if program == "READPASS.COM" else ""
        cases.append(dosbox.Case("C:\\BOOTTIME.COM C:\\TIMES.TXT %d C:\\%s%s" % (runs, program, tail), c_files=files,
                                 env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}, stdin=b"\r\n",
                                 name="%s %s" % (key, address)))
    runner = dosbox.DosBox(b.dos_file("ERRCAP.COM"), workdir=workdir, timeout=timeout)
    seconds = {}
    for (key, (path, name, _)), case, result in zip(databases, cases, runner.run(cases)):
        words = (result.read("C", "\\TIMES.TXT") or b"").decode("ascii").split()
        found = runs if program == "READPASS.COM" else result.stdout.count(("ComputerName is %s\r\n" % name).encode())
        if stderr is not None:
            stderr[key] = result.stderr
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


def measure(run):
    if run.dos:
        run.section("DOS boots", dos_boots, run.report, run.work, run.dbs, run.builds, run.dos_runs)
