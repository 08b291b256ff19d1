"""A lab's first boot: unlisted PCs at once numbering themselves over the slow share."""
import concurrent.futures

from harness import lines_text, log, test_module

FIRST_BOOT_PCS = 200
FIRST_BOOT_DEADLINE = 60  # seconds from the first start
FIRST_BOOT_LINES = (2000, 20000)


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


def measure(run):
    run.section("first boot", first_boots, run.report, run.dbs, run.builds)
