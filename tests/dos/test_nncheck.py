#!/usr/bin/env python3
"""test_nncheck.py: NNCHECK.COM, the names database checker, in headless DOSBox.

One DOSBox session runs every case: a database full of faults on a drive that
refuses writes, a clean one found through WINDIR, a missing one, and /?.
Takes the programs from the build folder (dosbox.BUILD).
"""

import tempfile
import unittest

from dosbox import BUILD, Case, DosBox
from expected import (CTRL_Z_BEFORE_TEXT, SPACED_COMMENT, couldnt_open, counted_in_comment, finding, found_first,
                      listed_already, name_given_already, name_refused, not_an_address, read_in_pieces, summary,
                      usage_line)

FAULTY = (b"# lab 3\r\n"
          b"  # LAB05 retired\r\n"
          b"PC01\t\t00A0C9123456\r\n"
          b"pc02 00a0c9123456\r\n"
          b"PC03 00A0C9000003 # was 00A0C9000004\r\n"
          b"PC04 00A0C9000004\r\n"
          b"pc01 00A0C9000005\r\n"
          b"PC|06 00-A0-C9-00-00-06\r\n"
          + b"PC07 00A0C9000007 #" + b" " * 2028 + b"PC08 00A0C9000008\r\n"
          b"PC09 00A0C9000009\r\n"
          b"\x1aPC10 00A0C9000010\r\n")
CLEAN = b"# lab 3\r\nPC01\t\t00A0C9123456\r\nPC02\t\t00A0C9654321\r\n"


def nncheck(name, command, env=None, d_files=None, c_files=None):
    files = {"NNCHECK.COM": BUILD / "NNCHECK.COM"}
    files.update(c_files or {})
    return Case(command, c_files=files, d_files=d_files, env=env or {}, name=name)


CASES = [
    nncheck("faulty", "C:\\NNCHECK.COM D:\\NAMES.DB", env={"CHNPREFIX": "lab"}, d_files={"NAMES.DB": FAULTY}),
    nncheck("clean", "C:\\NNCHECK.COM", env={"WINDIR": "C:\\WINDOWS"}, c_files={"WINDOWS/NETNAMES.DB": CLEAN}),
    nncheck("missing", "C:\\NNCHECK.COM C:\\NONE.DB"),
    nncheck("usage", "C:\\NNCHECK.COM /?"),
]
RESULTS = {}


def setUpModule():
    work = tempfile.TemporaryDirectory(prefix="dbx")
    unittest.addModuleCleanup(work.cleanup)
    runner = DosBox(BUILD / "ERRCAP.COM", workdir=work.name)
    for case, result in zip(CASES, runner.run(CASES)):
        RESULTS[case.name] = result


class NncheckInDosBox(unittest.TestCase):
    def test_faulty_database_on_a_read_only_drive(self):
        r = RESULTS["faulty"]
        self.assertEqual(r.status, 1, r)
        self.assertEqual(r.stderr, b"")
        db = "D:\\NAMES.DB"
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), [
            finding(db, 2, counted_in_comment(SPACED_COMMENT, "LAB05", "LAB")),
            finding(db, 4, listed_already("00A0C9123456", 3)),
            finding(db, 6, found_first("00A0C9000004", 5, "PC03")),
            finding(db, 7, name_given_already("PC01", 3)),
            finding(db, 8, name_refused("PC|06")),
            finding(db, 8, not_an_address("00-A0-C9-00-00-06")),
            finding(db, 9, read_in_pieces(2)),
            finding(db, 11, CTRL_Z_BEFORE_TEXT),
            summary(db, 10, 9, 8),
            ""])
        self.assertEqual(r.read("D", "\\NAMES.DB"), FAULTY)

    def test_clean_database_through_windir(self):
        r = RESULTS["clean"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertEqual(r.stdout, (summary("C:\\WINDOWS\\NetNames.db", 3, 2, 0) + "\r\n").encode())

    def test_missing_database(self):
        r = RESULTS["missing"]
        self.assertEqual((r.status, r.stdout), (255, b""), r)
        self.assertEqual(r.stderr, couldnt_open("C:\\NONE.DB", "read"))

    def test_usage(self):
        r = RESULTS["usage"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertTrue(r.stdout.startswith(usage_line("C:\\NNCHECK.COM")), r)
        self.assertTrue(r.stdout.endswith(b"Limits: 1023 different addresses, 1023 different names, 65535 lines.\r\n"),
                        r)


if __name__ == "__main__":
    unittest.main()
