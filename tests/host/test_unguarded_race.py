"""Thirty PCs adding themselves at once with locking reported as not supported: no entry lost, no name twice."""
# ctest: an entry for each test
# (tests/CMakeLists.txt: so that `ctest -j` runs the rounds side by side, as
# a round mostly waits on the PCs' slow writes and read-backs)
import os
import re
import sys
import unittest

from scenario import Scenario
import expected
from expected import RESTART, TITLE, lab_entries

DB = "C:\\WINDOWS\\NetNames.db"
LOG = "C:\\WINDOWS\\NetNames.LOG"
CLOCK = "2026-03-14 08:15:00"
OPENING = expected.opening(DB)
UNGUARDED = expected.unguarded(DB)
UNGUARDED_LOG = expected.UNGUARDED_LOG_WIDTH
PCS = 30
# Other rooms' PCs make the scan long enough that PCs which found one end of the file overlap.
OLD = b"# room 1\r\n" + lab_entries([2, 5]) + b"".join(b"PC%05d\t\t00A0C8%06d\r\n" % (k, k) for k in range(4000))


class UnguardedRace(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def race(self, rounds):
        """Rounds of PCS unguarded PCs at once. Every PC's line must be in the
        file, whole, once, with a name of its own, and nothing else may be
        added. A third of the PCs write as over a slow network (300 ms a
        write), so that PCs which found the same end of the file write over
        each other and take one number at the same moment: across the rounds,
        some PC must have found its number taken, or the rounds raced nothing."""
        renumbered = []
        for round_ in rounds:
            with self.subTest(round=round_):
                renumbered.append(self.one_round(round_))
        self.assertEqual(len(renumbered), len(rounds), "a round failed before it counted its PCs")
        self.assertGreater(sum(renumbered), 0, "no PC of rounds %s found its number taken: nothing raced" % list(rounds))

    def one_round(self, round_):
        """One round, checked; returns how many PCs took another number than their first."""
        self.s.write(DB, OLD)
        if self.s.exists(LOG):
            os.remove(self.s.host(LOG))
        addresses = ["00A0C9%02d%04d" % (round_, k) for k in range(PCS)]
        env = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "CHNPREFIX": "lab", "ONBNAME_CLOCK": CLOCK,
               "ONBNAME_LOCK_ERROR": "1"}
        pcs = [self.s.start("pc%d" % k, env=dict(env, HWA=a, ONBNAME_WRITE_DELAY_MS="300" if k % 3 == 0 else "0"),
                            stdin=b"\n")
               for k, a in enumerate(addresses)]
        results = [pc.finish(timeout=120) for pc in pcs]
        after = self.s.read(DB)
        self.assertTrue(after.startswith(OLD), after[:200])
        added = after[len(OLD):]
        entries = [line.rstrip(b" ").split(b"\t\t") for line in added.split(b"\r\n")[:-1]]
        # Every PC's line is there, once, with a name no other line has...
        self.assertEqual(sorted(e[-1] for e in entries), sorted(a.encode() for a in addresses))
        names = [n for n, a in entries]
        self.assertEqual(len(set(names)), PCS, names)
        self.assertFalse(set(names) & {b"LAB02", b"LAB05"}, names)
        # ...whole, in the width of an unguarded add, and nothing else.
        self.assertEqual(added, b"".join(expected.unguarded_entry(n.decode(), a.decode(), b"") for n, a in entries))
        # The log: one whole line of the unguarded width for each entry, with the name that
        # entry ended with, in whatever order the PCs wrote them.
        log = self.s.read(LOG)
        lines = [log[k:k + UNGUARDED_LOG] for k in range(0, len(log), UNGUARDED_LOG)]
        self.assertEqual(sorted(lines), sorted(expected.unguarded_log_line(CLOCK, n, a, "numbered")
                                               for n, a in entries), log)
        by_address = {a: n for n, a in entries}
        renumbered = 0
        for address, r in zip(addresses, results):
            self.assertTrue(r.halted, r)
            name = by_address[address.encode()].decode()
            # A PC that found its number taken says which it takes instead, as often as that happens;
            # the Adding line names the name it ended with.
            self.assertEqual(r.stdout, TITLE + expected.reading(DB) + expected.prefix_line("LAB")
                             + expected.adding(name, address, DB))
            steps = re.findall(rb"Another PC took (LAB\d\d) at the same moment: this PC takes (LAB\d\d)\.\r\n",
                               r.stderr)
            chain = [old.decode() for old, new in steps[:1]] + [new.decode() for old, new in steps]
            self.assertEqual([old.decode() for old, new in steps], chain[:-1])
            self.assertEqual(chain[-1:], [name] if steps else [])
            self.assertEqual(r.stderr, OPENING + UNGUARDED + b"".join(expected.renumbered(o, n) for o, n in steps)
                             + expected.advice(name, DB, "LABSRV") + RESTART, r)
            renumbered += bool(steps)
        sys.stderr.write("unguarded round %d: %d of %d entries kept, %d renumbered\n"
                         % (round_, len(entries), PCS, renumbered))
        return renumbered

    def test_rounds_0_and_1(self):
        self.race(range(0, 2))

    def test_rounds_2_and_3(self):
        self.race(range(2, 4))

    def test_rounds_4_and_5(self):
        self.race(range(4, 6))

    def test_rounds_6_and_7(self):
        self.race(range(6, 8))

    def test_rounds_8_and_9(self):
        self.race(range(8, 10))


if __name__ == "__main__":
    unittest.main()
