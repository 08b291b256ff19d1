"""The numbering scan against the lookup's read, in process, and a numbering run against a lookup run."""
import os
import re
import statistics
import subprocess

import gen_db
from harness import Timed, boot_addresses, host_drives, lines_text, ms, place, ratio_text, side_by_side, write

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


def measure(run):
    run.section("numbering scan, in process", core_scan, run.report, run.dbs, run.builds, run.rounds, run.passes)
    run.section("numbering run against lookup run", numbering_vs_lookup, run.report, run.work, run.dbs, run.builds,
                run.runs)
