#!/usr/bin/env python3
"""test_nncheck.py: NNCHECK.COM, the names database checker, in headless DOSBox.

One DOSBox session runs every case: a database full of faults on a drive that
refuses writes, a clean one found through WINDIR, a missing one, and /?.
Takes the programs from $ONBNAME_BUILD.
"""

import os
import tempfile
import unittest
from pathlib import Path

from dosbox import Case, DosBox

BUILD = Path(os.environ.get("ONBNAME_BUILD", "/work/main/build"))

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
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), [
            "D:\\NAMES.DB(2): a comment with white space before its '#': the numbering still counts LAB05 in it "
            "as taken (CHNPREFIX=LAB)",
            "D:\\NAMES.DB(4): the address 00A0C9123456 is listed already in line 3: only the first line holding "
            "it counts",
            "D:\\NAMES.DB(6): the address 00A0C9000004 is found first in line 5 (inside another address, a name "
            "or a remark): its PC would be named PC03",
            "D:\\NAMES.DB(7): the name PC01 is given already in line 3, to another address: two PCs would share "
            "one name",
            "D:\\NAMES.DB(8): the name PC|06 holds <, > or |: onbname refuses it, as the batch file would take it "
            "as a redirection",
            "D:\\NAMES.DB(8): the address 00-A0-C9-00-00-06 is not 12 hexadecimal digits: no address the network "
            "client reports matches it",
            "D:\\NAMES.DB(9): the line is longer than a lookup read (2047 characters): it is read in 2 pieces, "
            "each taken as a line of its own",
            "D:\\NAMES.DB(11): a Ctrl-Z ends the data here, before more text: nothing behind it is read, and "
            "onbname adds no PC to this file",
            "D:\\NAMES.DB: 10 lines, 9 entries, 8 findings",
            ""])
        self.assertEqual(r.read("D", "\\NAMES.DB"), FAULTY)

    def test_clean_database_through_windir(self):
        r = RESULTS["clean"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertEqual(r.stdout, b"C:\\WINDOWS\\NetNames.db: 3 lines, 2 entries, no findings\r\n")

    def test_missing_database(self):
        r = RESULTS["missing"]
        self.assertEqual((r.status, r.stdout), (255, b""), r)
        self.assertEqual(r.stderr, b"Couldn't open C:\\NONE.DB (read mode)\r\n")

    def test_usage(self):
        r = RESULTS["usage"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertTrue(r.stdout.startswith(b"usage: C:\\NNCHECK.COM [Path to NetNames Database]\r\n"), r)
        self.assertTrue(r.stdout.endswith(b"Limits: 1023 different addresses, 1023 different names, 65535 lines.\r\n"),
                        r)


if __name__ == "__main__":
    unittest.main()
