"""One name to one PC: a prefix with no free number left refuses, and PCs that cannot lock never share a name.

The races start many PCs at once over the slow share (tests/host/firstboot.py),
each PC paying its own cost for every block it reads or writes and every
open, close or lock call, so that a slow PC's entry lands after a fast PC
has looked. firstboot checks every line added (one whole entry of one PC, or
an entry withdrawn: blanks alone), no name twice, no gap, and that each PC
named said the name it ended with.
"""
# ctest: an entry for each test
# (tests/CMakeLists.txt: the races of 30 and of 60 PCs run side by side)
import concurrent.futures
import os
import shutil
import sys
import tempfile
import unittest

from scenario import BUILD, Scenario
import expected
import firstboot
from expected import lab_entries

DB = "C:\\WINDOWS\\NetNames.db"
HWA = "00A0C9AABBCC"
ENV = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "HWA": HWA, "CHNPREFIX": "lab"}
UNLOCKED = {"ONBNAME_LOCK_ERROR": "1"}
# Other PCs' lines, so that a slow PC's whole read of the file (about 1 s) spans a fast PC's renumbering.
ROOM = b"# room 1\r\n" + b"".join(b"PC%03d\t\t00A0C8%06d\r\n" % (k, k) for k in range(300))


def no_free_number(prefix, db):
    return expected.fit(b"The prefix %s has no free number left in %s, so nothing was added: set CHNPREFIX to "
                        b"another prefix, then restart this PC.\r\n" % (prefix.encode(), db.encode()))


# Costs of a block and of a call (microseconds), one PC after another: one PC in five reads and writes
# slowly (its view of the file is old by the time it has read it all), the others fast or middling.
COSTS = [(200, 200), (50000, 1000), (4000, 4000), (200, 200), (1000, 1000)]


def race(data, pcs, rounds, taken=0, env=UNLOCKED, prefix="NEWLAB", costs=COSTS):
    """rounds races of pcs PCs, all at once; the FirstBoot of each."""
    with concurrent.futures.ThreadPoolExecutor(rounds) as pool:
        jobs = [pool.submit(firstboot.run, data, pcs, deadline=90, prefix=prefix, env=env, taken=taken,
                            latency=lambda k: costs[k % len(costs)])
                for _ in range(rounds)]
        return [job.result() for job in jobs]


class NoFreeNumber(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def test_a_prefix_with_every_number_taken_adds_nothing_with_the_lock_and_without(self):
        # 512 goes once, when 1 to 511 are used; then the prefix has no number left.
        for name, lock in (("locked", {}), ("unlocked", UNLOCKED)):
            for old, gets in ((lab_entries(range(1, 512)), "LAB512"),
                              (lab_entries(range(1, 511)) + b"LAB512\t\t00A0C9000512\r\n", "LAB511"),
                              (lab_entries(range(1, 513)), None)):
                with self.subTest(lock=name, gets=gets):
                    self.s.write(DB, old)
                    r = self.s.run([DB], env=dict(ENV, **lock), stdin=b"\n")
                    if gets:
                        self.assertTrue(r.halted, r)
                        self.assertTrue(r.stdout.endswith(expected.adding(gets, HWA, DB)), r)
                        continue
                    self.assertEqual(r.status, 255, r)
                    self.assertNotIn(b"Adding", r.stdout)
                    self.assertTrue(r.stderr.endswith(no_free_number("LAB", DB) + expected.PAUSE), r)
                    self.assertEqual(self.s.read(DB), old)

    def test_the_dry_run_tells_the_refusal(self):
        self.s.write(DB, lab_entries(range(1, 513)))
        r = self.s.run(["/N", DB], env=ENV, stdin=b"\n")
        self.assertEqual(r.status, 255, r)
        self.assertTrue(r.stderr.endswith(no_free_number("LAB", DB) + expected.PAUSE), r)

    def test_pcs_at_once_on_the_last_numbers_take_each_once_and_the_others_are_refused(self):
        # Numbers 1 to 505 taken: seven PCs get 506 to 512, the other five are refused. Without the lock a
        # PC that finds its name taken when no number is left withdraws its entry; with it none is written.
        data = b"".join(b"NEWLAB%02d\t\t00A0C7%06d\r\n" % (k, k) for k in range(1, 506))
        for name, lock in (("locked", {}), ("unlocked", UNLOCKED)):
            with self.subTest(lock=name):
                for boot in race(data, 12, 2, taken=505, env=lock):
                    sys.stderr.write("%s: %s\n" % (name, boot.summary()))
                    self.assertEqual(boot.problems, [])
                    self.assertEqual(boot.named, 7, boot.summary())
                    refusal = no_free_number("NEWLAB", firstboot.DB).decode()[:-2].replace("\r\n", " ")
                    self.assertEqual(sum(boot.ended.values()), 5, boot.summary())
                    self.assertTrue(all(why.startswith("ended with status 255: ") and why.endswith(refusal)
                                        for why in boot.ended), boot.summary())
                    if lock == {}:
                        self.assertEqual(boot.withdrawn, 0, boot.summary())


class Withdrawn(unittest.TestCase):
    def test_a_withdrawn_entry_is_passed_over_noted_by_nncheck_and_dropped_by_its_copy(self):
        # A withdrawn entry as an unguarded PC leaves it, on a line of its own or behind a line break it
        # wrote; a short line of blanks is no withdrawn entry.
        withdrawn = b" " * (expected.UNGUARDED_WIDTH - 2) + b"\r\n"
        behind_a_break = b" " * (expected.UNGUARDED_WIDTH - 4) + b"\r\n"
        old = lab_entries([1]) + withdrawn + lab_entries([2]) + b"   \r\n" + behind_a_break
        s = Scenario()
        self.addCleanup(s.close)
        s.write(DB, old)
        self.assertTrue(s.run([DB], env=ENV, stdin=b"\n").stdout.endswith(expected.adding("LAB03", HWA, DB)))
        s.write(DB, old)
        nncheck = os.path.join(BUILD, "nncheck")
        r = s.run(["/V", "/F:C:\\NEW.DB", DB], env={"CHNPREFIX": "LAB"}, program=nncheck)
        notes = [line for line in r.stdout.split(b"\r\n") if b"withdrew" in line]
        self.assertEqual([line.split(b")")[0] for line in notes], [b"C:\\WINDOWS\\NetNames.db(2", b"C:\\WINDOWS\\NetNames.db(5"])
        self.assertIn(b"2 withdrawn entries dropped", r.stdout.replace(b"\r\n  ", b" "))
        self.assertEqual(s.read("C:\\NEW.DB"), lab_entries([1, 2]) + b"\r\n")


class NoNameTwice(unittest.TestCase):
    """Without the lock, PCs of different speeds at once: every entry kept, no name twice, each PC told the
    name it took; and across the rounds PCs did meet on a number (or the race raced nothing)."""

    def rounds(self, pcs):
        boots = race(ROOM, pcs, 10)
        for k, boot in enumerate(boots):
            sys.stderr.write("%d PCs, round %d: %s\n" % (pcs, k, boot.summary()))
            with self.subTest(round=k):
                self.assertEqual(boot.problems, [])
                self.assertEqual(boot.named, pcs, boot.summary())
        self.assertGreater(sum(boot.renumbered for boot in boots), 0, "no PC found its number taken")

    def test_thirty_pcs(self):
        self.rounds(30)

    def test_sixty_pcs(self):
        self.rounds(60)


class LinesLandingInParts(unittest.TestCase):
    """A server that takes a write into its cache a block at a time tells the file's size in between: an end
    inside another PC's line, while that line lands (the slow share's SLOWSHARE_GROW_US, 20 ms a time). A PC
    that wrote there would join its line to the other's first bytes and leave every later line off the others'
    width. Without the lock, 60 PCs at once, four rounds: every entry whole, once, no name twice; and PCs were
    told such ends, or the race raced nothing."""

    def test_sixty_pcs_while_lines_land_a_block_at_a_time(self):
        folder = tempfile.mkdtemp(prefix="onbname-mid-write-")
        self.addCleanup(shutil.rmtree, folder)
        told = os.path.join(folder, "ends")
        # Every PC as fast as the next (1 ms a block and a call): many lines land at one moment.
        boots = race(ROOM, 60, 4, env=dict(UNLOCKED, SLOWSHARE_GROW_US="20000", SLOWSHARE_MID_WRITE=told),
                     costs=[(1000, 1000)])
        for k, boot in enumerate(boots):
            sys.stderr.write("lines landing in parts, round %d: %s\n" % (k, boot.summary()))
            with self.subTest(round=k):
                self.assertEqual(boot.problems, [])
                self.assertEqual(boot.named, 60, boot.summary())
        with open(told) as f:
            ends = f.read().splitlines()
        sys.stderr.write("ends told while a line landed: %d\n" % len(ends))
        self.assertGreater(len(ends), 0, "no PC was told an end while a line landed")


if __name__ == "__main__":
    unittest.main()
