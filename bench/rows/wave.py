"""A wave of 1,000 unlisted PCs at once on one prefix over the slow share, with the lock and without."""
import collections

from harness import lines_text, log, test_module

WAVE_PCS = 1000
WAVE_LINES = 2000
WAVE_DEADLINE = 180  # seconds from the first start
WAVE_GOAL = 120      # seconds for the whole wave, with the lock
NO_FREE_NUMBER = "has no free number left"


def causes(boot):
    """How the PCs that were not named ended, by their last sentence."""
    counted = collections.Counter()
    for why, n in boot.ended.items():
        last = why.split(": ", 1)[-1]
        counted["no free number" if NO_FREE_NUMBER in why else last[:60] + ("..." if len(last) > 60 else "")] += n
    return counted


def faults(boot):
    """firstboot's problems but a gap: a number no PC ended with while a higher one was given (unguarded, every PC
    that had taken it may have yielded it) is told in a row of its own, as it gives no name twice."""
    return [p for p in boot.problems if not p.startswith("a gap")]


def waves(report, dbs, builds):
    """WAVE_PCS unlisted PCs at once, one new prefix (NEWLAB), on WAVE_LINES lines over the slow share (1 ms a
    512-byte block read or written, 1 ms an open, close or lock call; tests/host/firstboot.py), with the lock and
    with locking reported as not supported. The prefix has 512 names, so 512 PCs are to be named and every other
    one refused with the cause: the prefix has no free number left. Goals: no name twice and every entry whole
    (firstboot's judge; unguarded, an entry a PC withdrew may stand as blanks alone, and a gap is told apart), every
    PC named or refused so, and with the lock the whole wave, from the first start to the last PC's end, within WAVE_GOAL seconds.
    The runs go one after another: a thousand processes at once are load enough."""
    firstboot = test_module("host", "firstboot")
    shim = builds[0].host("libslowshare.so")
    with open(dbs.get(WAVE_LINES)[0], "rb") as f:
        data = f.read()
    for locked in (True, False):
        boots = {}
        for b in builds:
            boots[b.label] = firstboot.run(data, WAVE_PCS, WAVE_DEADLINE, program=b.host("onbname_dyn"), shim=shim,
                                           env=None if locked else {"ONBNAME_LOCK_ERROR": "1"})
            log("wave, %s, %s: %s" % ("locked" if locked else "unlocked", b.label, boots[b.label].summary()[:2000]))
        how = "with the lock" if locked else "without it"
        whole = {label: boot.named + causes(boot)["no free number"] == WAVE_PCS and not faults(boot)
                 for label, boot in boots.items()}
        report.add("wave, %d PCs at once, one prefix, %s, %s" % (WAVE_PCS, lines_text(WAVE_LINES), how),
                   {label: "%d named, %d refused" % (boot.named, causes(boot)["no free number"])
                    for label, boot in boots.items()},
                   "512, the rest refused", whole["now"])
        report.add("  the others", {label: ", ".join("%d %s" % (n, why) for why, n in causes(boot).items()
                                                     if why != "no free number") or "none"
                                    for label, boot in boots.items()})
        report.add("  no name twice, every entry whole",
                   {label: "yes" if not faults(boot) else "NO: %d problems" % len(faults(boot))
                    for label, boot in boots.items()}, "yes", not faults(boots["now"]))
        report.add("  numbers left out (a gap)", {label: str(len(boot.problems) - len(faults(boot)))
                                                  for label, boot in boots.items()})
        report.add("  the whole wave",
                   {label: "%.1f s" % boot.wave if boot.wave is not None else "past %d s" % WAVE_DEADLINE
                    for label, boot in boots.items()},
                   "%d s" % WAVE_GOAL if locked else "",
                   (boots["now"].wave is not None and boots["now"].wave <= WAVE_GOAL) if locked else None)
        if not locked:
            report.add("  entries withdrawn, PCs renumbered",
                       {label: "%d, %d" % (boot.withdrawn, boot.renumbered) for label, boot in boots.items()})


def measure(run):
    run.section("wave", waves, run.report, run.dbs, run.builds)
