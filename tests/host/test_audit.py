"""The audit log: one line for each PC added, beside the names database; nothing for a listed PC."""
import unittest

from scenario import Scenario
import expected
from expected import RESTART, TITLE, lab_entries

DB = "C:\\WINDOWS\\NetNames.db"
LOG = "C:\\WINDOWS\\NetNames.LOG"
HWA = "00-A0-C9-AA-BB-CC"  # the log, as the entry, holds it bare
BARE = "00A0C9AABBCC"
CLOCK = "2026-03-14 08:15:00"


def log_line(name, how, user=""):
    return expected.log_line(CLOCK, name, BARE, how, user)


class AuditLog(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)
        self.s.env.update({"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "HWA": HWA,
                           "ONBNAME_CLOCK": CLOCK})

    def test_numbered_and_typed_pcs_each_add_one_line_after_what_the_log_holds(self):
        cases = [
            # (CHNPREFIX, typed keys, the log before, the name, how)
            ("LAB", b"\n", None, "LAB02", "numbered"),
            (None, b"PC-7\ny\n\n", None, "PC-7", "typed"),
            # A log an editor left without its last line break gets one first.
            ("LAB", b"\n", b"2026-03-13 17:02:11\tLAB01\t00A0C9FF0001\tnumbered\t", "LAB02", "numbered"),
            ("LAB", b"\n", log_line("LAB01", "numbered"), "LAB02", "numbered"),
        ]
        for prefix, keys, before, name, how in cases:
            with self.subTest(prefix=prefix, before=before):
                self.fresh()
                self.s.write(DB, lab_entries([1]))
                if before is not None:
                    self.s.write(LOG, before)
                r = self.s.run(env={"CHNPREFIX": prefix}, stdin=keys)
                self.assertTrue(r.halted, r)
                self.assertTrue(r.stderr.endswith(expected.advice(name, DB, "LABSRV") + RESTART), r)
                self.assertEqual(self.s.read(DB), lab_entries([1]) + expected.entry(name, BARE))
                gap = b"\r\n" if before and not before.endswith(b"\n") else b""
                self.assertEqual(self.s.read(LOG), (before or b"") + gap + log_line(name, how))

    def test_a_listed_pc_writes_no_log(self):
        self.s.write(DB, lab_entries([1]) + expected.entry("LAB02", BARE))
        r = self.s.run(env={"CHNPREFIX": "LAB"})
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.stdout.endswith(expected.changing("LAB02")), r)
        self.assertFalse(self.s.exists(LOG))

    def test_the_log_takes_the_database_path_with_its_extension_replaced(self):
        cases = [
            # (database, log): only the file's own extension goes, not a dot in a folder's name
            ("C:\\NAMES\\NetNames.db", "C:\\NAMES\\NetNames.LOG"),
            ("C:\\NAMES\\NETNAMES", "C:\\NAMES\\NETNAMES.LOG"),
            ("C:\\LAB.V2\\NETNAMES", "C:\\LAB.V2\\NETNAMES.LOG"),
            ("C:\\LAB.V2\\NAMES.TXT", "C:\\LAB.V2\\NAMES.LOG"),
            ("C:NAMES.DB", "C:NAMES.LOG"),
        ]
        for db, log in cases:
            with self.subTest(db=db):
                self.fresh()
                self.s.write(db, lab_entries([1]))
                # C:NAMES.DB is relative to the drive's current folder: its root here.
                r = self.s.run([db], env={"CHNPREFIX": "LAB"}, stdin=b"\n")
                self.assertTrue(r.halted, r)
                self.assertEqual(self.s.read(log), log_line("LAB02", "numbered"))
                self.assertEqual(self.s.read(db), lab_entries([1]) + expected.entry("LAB02", BARE))

    def test_a_log_that_cannot_be_written_costs_one_warning_and_the_entry_stands(self):
        cases = [
            # (database, log, what is in the log's way)
            (DB, LOG, "folder"),
            (DB, LOG, "ctrl-z"),  # text behind a Ctrl-Z would never be read
            # A database named .LOG would take the log's lines itself.
            ("C:\\WINDOWS\\NAMES.log", "C:\\WINDOWS\\NAMES.LOG", None),
        ]
        for db, log, obstacle in cases:
            with self.subTest(db=db, obstacle=obstacle):
                self.fresh()
                self.s.write(db, lab_entries([1]))
                if obstacle == "folder":
                    self.s.mkdir(log)
                elif obstacle == "ctrl-z":
                    self.s.write(log, b"\x1a" + log_line("LAB01", "numbered"))
                before = self.s.read(log) if obstacle == "ctrl-z" else None
                r = self.s.run([db], env={"CHNPREFIX": "LAB"}, stdin=b"\n")
                self.assertTrue(r.halted, r)
                self.assertEqual(r.stderr, expected.opening(db) + expected.log_warning(log)
                                 + expected.advice("LAB02", db, "LABSRV") + RESTART)
                self.assertEqual(self.s.read(db), lab_entries([1]) + expected.entry("LAB02", BARE))
                if before is not None:
                    self.assertEqual(self.s.read(log), before)

    def test_unguarded_a_log_line_takes_one_width_as_the_entries_do(self):
        self.s.write(DB, lab_entries([1]))
        self.s.write(LOG, log_line("LAB01", "numbered")[:-2])
        r = self.s.run(env={"CHNPREFIX": "LAB", "ONBNAME_LOCK_ERROR": "1", "ONBNAME_TICK_US": "1000"},
                       stdin=b"\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, TITLE + expected.reading(DB) + expected.prefix_line("LAB")
                         + expected.adding("LAB02", HWA, DB))
        self.assertEqual(self.s.read(DB), lab_entries([1]) + expected.unguarded_entry("LAB02", BARE))
        line = expected.unguarded_log_line(CLOCK, "LAB02", BARE, "numbered", line_break=b"\r\n")
        self.assertEqual(len(line), expected.UNGUARDED_LOG_WIDTH)
        self.assertEqual(self.s.read(LOG), log_line("LAB01", "numbered")[:-2] + line)


if __name__ == "__main__":
    unittest.main()
