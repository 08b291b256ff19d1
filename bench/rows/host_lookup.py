"""The host lookup for the PC on the last line of 100,000 and 1,000,000 lines, against grep on the same file."""
import os
import shutil

from harness import Timed, host_drives, lines_text, ms, place, ratio_text, side_by_side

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


def measure(run):
    for lines, goal in ((100000, 1.0), (1000000, 1.2)):
        run.section("host lookups, %s" % lines_text(lines), host_lookup, run.report, run.work, run.dbs, run.builds,
                    lines, goal, run.runs)
