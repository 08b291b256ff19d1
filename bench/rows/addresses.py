"""The DOS boot of a listed PC for each address of a set, on the last of 5,000 and 20,000 lines of one maker."""
import concurrent.futures
import os

from harness import BENCHMARK_ADDRESS, boot_addresses, dosbox_module, lines_text
from rows.dos_boots import boot_session, fixed_cycles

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


def measure(run):
    if run.dos:
        run.section("DOS boots for each address", dos_address_boots, run.report, run.work, run.dbs, run.builds,
                    run.address_runs)
