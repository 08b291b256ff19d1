#!/usr/bin/env python3
"""test_relogin.py: write-access recovery with ONBNAME.COM in headless DOSBox.

The names database lies on D:, mounted as a CD-ROM so that it refuses
writes. The floppy A: holds NET.COM as WINBOOT\\NET.EXE and a copy of
DOSBox's COMMAND.COM. NET.COM's logon checks C:\\FIXTURE\\NETUSERS.TXT;
its use, after a right logon, mounts D: afresh, writable, on the host
folder named in C:\\FIXTURE\\SHARE.TXT, as a share reconnected with write
rights would be. Takes the programs from the build folder (dosbox.BUILD).
DOSBox only: FreeDOS cannot remount a drive, and test_keyboard and
test_faults take the re-login there with a read-only file whose attribute
NET.COM's use clears.
"""

import unittest

from dosbox import BUILD, HALTED, Case, run_module_cases
import expected
from expected import CONNECTED, DENIED, FLOPPY, LOGGING, PAUSE, TITLE

DB = "D:\\NETNAMES.DB"
HWA = "00A0C9AABBCC"
OLD = b"PC01\t\t00A0C9123456\r\n"
READING = expected.reading(DB)
OPENING = expected.opening(DB)
RIGHTS = expected.rights(DB)
ASKED = expected.ask(DB) + expected.credentials("*****") + LOGGING + expected.connecting("D:", "SRV", "NAMES")
STILL = expected.still(DB)
USE_LOG = b"net: %s\r\n" % expected.use_words("D:", "SRV", "NAMES").encode()


def logon_log(user, password):
    return b"net: %s\r\n" % expected.logon_words(user, password).encode()


COPY_INTERPRETER = "copy Z:\\COMMAND.COM A:\\COMMAND.COM > NUL"


def pc(name, floppy=True, setup=(), stdin=b"admin\nPw7kq\n\n", share=None, halts=False):
    c_files = {
        "ONBNAME.COM": BUILD / "ONBNAME.COM",
        "NET.COM": BUILD / "NET.COM",
        "WINDOWS/KEEP.TXT": b"",
        "TEMP/KEEP.TXT": b"",
        "FIXTURE/NETUSERS.TXT": b"admin:Pw7kq\r\n",
    }
    if share:
        c_files["FIXTURE/SHARE.TXT"] = str(share).encode() + b"\r\n"
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": HWA, "CHNPREFIX": "LAB",
           "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "D:"}
    return Case("C:\\ONBNAME.COM D:\\NETNAMES.DB", c_files=c_files,
                a_files={"WINBOOT/NET.EXE": BUILD / "NET.COM"} if floppy else {},
                d_files={"NETNAMES.DB": OLD}, env=env,
                setup=list(setup) + ([COPY_INTERPRETER] if floppy else []), stdin=stdin, halts=halts, name=name)


RESULTS = {}


def make_cases(work):
    share = work / "share"
    share.mkdir()
    (share / "NETNAMES.DB").write_bytes(OLD)
    RESULTS["share"] = share
    return [
        pc("no_drive_a", floppy=False, setup=["Z:\\MOUNT.COM -u a > NUL"]),
        pc("wrong_password", stdin=b"admin\nguess\n\n"),
        pc("regained", share=share, halts=True),
    ]


def setUpModule():
    run_module_cases(make_cases, RESULTS, halt_timeout=5)


class ReloginInDosBox(unittest.TestCase):
    def test_no_drive_a(self):
        # An empty floppy is test_update's read_only case.
        r = RESULTS["no_drive_a"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING)
        self.assertEqual(r.stderr, OPENING + RIGHTS + FLOPPY + PAUSE)
        self.assertIsNone(r.read("C", "\\STANDIN.LOG"))

    def test_wrong_password_on_a_drive_that_refuses_writes(self):
        r = RESULTS["wrong_password"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING + DENIED)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASKED + STILL + PAUSE)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), logon_log("admin", "guess") + USE_LOG)
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD)

    def test_write_access_regained_and_the_pc_numbered(self):
        r = RESULTS["regained"]
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stdout, TITLE + READING + CONNECTED + expected.prefix_line("LAB")
                         + expected.adding("LAB01", HWA, DB))
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASKED + expected.unguarded(DB)
                         + expected.advice("LAB01", DB, "SRV") + expected.RESTART)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), logon_log("admin", "Pw7kq") + USE_LOG)
        # DOSBox has no SHARE: the entry is written as an unguarded one.
        self.assertEqual((RESULTS["share"] / "NETNAMES.DB").read_bytes(), OLD + expected.unguarded_entry("LAB01", HWA))
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD)  # the CD-ROM folder itself was never written


if __name__ == "__main__":
    unittest.main()
