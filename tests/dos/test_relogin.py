#!/usr/bin/env python3
"""test_relogin.py: write-access recovery with ONBNAME.COM in headless DOSBox.

The names database lies on D:, mounted as a CD-ROM so that it refuses
writes. The floppy A: holds NET.COM as WINBOOT\\NET.EXE and a copy of
DOSBox's COMMAND.COM. NET.COM's logon checks C:\\FIXTURE\\NETUSERS.TXT;
its use, after a right logon, mounts D: afresh, writable, on the host
folder named in C:\\FIXTURE\\SHARE.TXT, as a share reconnected with write
rights would be. Takes the programs from $ONBNAME_BUILD.
"""

import os
import tempfile
import unittest
from pathlib import Path

from dosbox import HALTED, Case, DosBox

BUILD = Path(os.environ.get("ONBNAME_BUILD", "/work/main/build"))

TITLE = b"Orvanta NetBIOS Name utility (C) 2026 the onbname developers\r\n"
PAUSE = b"\x07Press Enter to exit\r\n"
OLD = b"PC01\t\t00A0C9123456\r\n"
READING = b"Reading D:\\NETNAMES.DB to find Computer Name\r\n"
OPENING = (b"\x07\r\nComputerName not found in D:\\NETNAMES.DB\r\n"
           b"Launching automatic D:\\NETNAMES.DB update process...\r\n")
RIGHTS = b"Couldn't open D:\\NETNAMES.DB (write mode).\r\nYou may not have enough rigths.\r\n"
FLOPPY = (b"Unable to perform user re-login (A: must hold Vandrel PC floppy).\r\n"
          b": No such file or directory\r\n")
ASKED = (b"Please enter a user name and password that have\r\nenough rights to modify D:\\NETNAMES.DB.\r\n"
         b"User Name: Password: *****\r\n"
         b"Logging with new user identification...\r\n"
         b"Connecting D: to \\\\SRV\\NAMES\r\n")
STILL = b"\x07\r\nStill couldn't open D:\\NETNAMES.DB (write mode).\r\nProgram aborted\r\n"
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
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": "00A0C9AABBCC", "CHNPREFIX": "LAB",
           "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "D:"}
    return Case("C:\\ONBNAME.COM D:\\NETNAMES.DB", c_files=c_files,
                a_files={"WINBOOT/NET.EXE": BUILD / "NET.COM"} if floppy else {},
                d_files={"NETNAMES.DB": OLD}, env=env,
                setup=list(setup) + ([COPY_INTERPRETER] if floppy else []), stdin=stdin, halts=halts, name=name)


RESULTS = {}


def setUpModule():
    work = tempfile.TemporaryDirectory(prefix="dbx")
    unittest.addModuleCleanup(work.cleanup)
    share = Path(work.name) / "share"
    share.mkdir()
    (share / "NETNAMES.DB").write_bytes(OLD)
    cases = [
        pc("no_drive_a", floppy=False, setup=["Z:\\MOUNT.COM -u a > NUL"]),
        pc("wrong_password", stdin=b"admin\nguess\n\n"),
        pc("regained", share=share, halts=True),
    ]
    runner = DosBox(BUILD / "ERRCAP.COM", workdir=work.name, halt_timeout=5)
    for case, result in zip(cases, runner.run(cases)):
        RESULTS[case.name] = result
    RESULTS["share"] = share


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
        self.assertEqual(r.stdout, TITLE + READING + b"Error 5: Access has been denied.\r\n")
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASKED + STILL + PAUSE)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"),
                         b"net: logon admin guess /SAVEPW:NO /Y\r\nnet: use D: \\\\SRV\\NAMES /Y\r\n")
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD)

    def test_write_access_regained_and_the_pc_numbered(self):
        r = RESULTS["regained"]
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stdout, TITLE + READING + b"The command completed successfully.\r\n"
                         + b"Computer names prefix=LAB\r\n"
                         + b"Adding LAB01 name for 00A0C9AABBCC hardware address to D:\\NETNAMES.DB...\r\n")
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASKED
                         + b"\r\nD:\\NETNAMES.DB cannot be locked: this PC adds itself unguarded.\r\n"
                         + b"\r\nLAB01 successfully added to D:\\NETNAMES.DB.\r\n"
                         + b"Please be sure that LAB01 user exists on SRV\r\n"
                         + b"Please be sure that LAB01 has a home directory in SRV with the correct permissions "
                         + b"(Full Control)\r\n"
                         + b"You MUST reboot this computer now.\r\n")
        self.assertEqual(r.read("C", "\\STANDIN.LOG"),
                         b"net: logon admin Pw7kq /SAVEPW:NO /Y\r\nnet: use D: \\\\SRV\\NAMES /Y\r\n")
        # DOSBox has no SHARE: the entry is written as an unguarded one, 52 bytes.
        self.assertEqual((RESULTS["share"] / "NETNAMES.DB").read_bytes(),
                         OLD + b"LAB01\t\t00A0C9AABBCC" + b" " * 31 + b"\r\n")
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD)  # the CD-ROM folder itself was never written


if __name__ == "__main__":
    unittest.main()
