#!/usr/bin/env python3
"""test_console_keys.py: ONBNAME.COM read from the console itself in headless DOSBox, keys typed through the BIOS.

Redirected input is a file and never shows console behaviour: at the DOSBox
console a one-byte read returns a carriage return alone for Enter. Here
KEYFEED.COM (programs/keyfeed.cpp) puts the keys into the BIOS keyboard
buffer just before ONBNAME.COM runs with the console as its standard input.
Enter is \\r in a feed, Ctrl-J \\n; \\r\\n before a line read stands for a DOS
console that hands a line feed after the carriage return to handle reads.
Takes the programs from $ONBNAME_BUILD.
"""

import os
import tempfile
import unittest
from pathlib import Path

from dosbox import HALTED, Case, DosBox

BUILD = Path(os.environ.get("ONBNAME_BUILD", "/work/main/build"))

HWA = b"00A0C9AABBCC"
OLD = b"LAB01\t\t00A0C9FF0001\r\n"
PAUSE = b"\x07Press Enter to exit\r\n"
RESTART = b"Halted: restart this PC (Ctrl+Alt+Del) to take its new name.\r\n"
PROMPT = b"\r\nEnter the name for this computer (Hardware Address: %s):\r\n" % HWA
REFUSED = b"A computer name cannot hold a blank or a control character.\r\n"


def opening(db):
    return b"\x07\r\nComputerName not found in %s\r\nLaunching automatic %s update process...\r\n" % (db, db)


def advice(name, db, server):
    return (b"\r\n%s successfully added to %s.\r\n"
            b"Please be sure that %s user exists on %s\r\n"
            b"Please be sure that %s has a home directory in %s with the correct permissions (Full Control)\r\n"
            b"You MUST reboot this computer now.\r\n") % (name, db, name, server, name, server)


def confirm(name):
    return b"Confirm that Hardware address %s is assigned the name %s (Y/N):" % (HWA, name)


def keys(feed):
    return "C:\\KEYFEED.COM " + feed


def named(name, feed):
    """An unlisted PC without CHNPREFIX: the operator names it at the console."""
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:",
           "HWA": HWA.decode()}
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "KEYFEED.COM": BUILD / "KEYFEED.COM",
             "WINDOWS/NETNAMES.DB": OLD, "TEMP/KEEP.TXT": b""}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, setup=[keys(feed)], name=name)


def relogin(name, feed, share):
    """A database on a drive that refuses writes: user name and password at the console, then the numbering."""
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "KEYFEED.COM": BUILD / "KEYFEED.COM",
             "NET.COM": BUILD / "NET.COM", "WINDOWS/KEEP.TXT": b"", "TEMP/KEEP.TXT": b"",
             "FIXTURE/NETUSERS.TXT": b"admin:Pw7kq\r\n", "FIXTURE/SHARE.TXT": str(share).encode() + b"\r\n"}
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": HWA.decode(), "CHNPREFIX": "LAB",
           "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "D:"}
    return Case("C:\\ONBNAME.COM D:\\NETNAMES.DB", c_files=files, a_files={"WINBOOT/NET.EXE": BUILD / "NET.COM"},
                d_files={"NETNAMES.DB": OLD}, env=env,
                setup=["copy Z:\\COMMAND.COM A:\\COMMAND.COM > NUL", keys(feed)], halts=True, name=name)


RESULTS = {}


def setUpModule():
    work = tempfile.TemporaryDirectory(prefix="dbx")
    unittest.addModuleCleanup(work.cleanup)
    share = Path(work.name) / "share"
    share.mkdir()
    (share / "NETNAMES.DB").write_bytes(OLD)
    cases = [
        # the name, Y, Enter for the reboot notice, Enter for "Press Enter to exit"
        named("named", r"PC7\rY\r\r"),
        # a refused name ended by CR LF; the next answer is a line read too
        named("named_crlf", r"A B\r\nPC7\rY\r\r"),
        relogin("relogin", r"admin\rPw7kq\r\r", share),
    ]
    runner = DosBox(BUILD / "ERRCAP.COM", workdir=work.name, timeout=30, halt_timeout=5)
    for case, result in zip(cases, runner.run(cases)):
        RESULTS[case.name] = result
    RESULTS["share"] = share


class EnterAtTheConsole(unittest.TestCase):
    def test_the_name_and_each_wait_end_at_enter(self):
        r = RESULTS["named"]
        db = b"C:\\WINDOWS\\NetNames.db"
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stderr, opening(db) + PROMPT + confirm(b"PC7") + advice(b"PC7", db, b"LABSRV") + PAUSE)
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + b"PC7\t\t" + HWA + b"\r\n")

    def test_a_line_feed_after_enter_is_not_the_next_answer(self):
        # Read as an answer, the line feed would be an empty name: a second refusal.
        r = RESULTS["named_crlf"]
        db = b"C:\\WINDOWS\\NetNames.db"
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stderr, opening(db) + PROMPT + REFUSED + PROMPT + confirm(b"PC7")
                         + advice(b"PC7", db, b"LABSRV") + PAUSE)
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + b"PC7\t\t" + HWA + b"\r\n")

    def test_user_name_password_and_the_numbering_wait_then_the_halt(self):
        r = RESULTS["relogin"]
        db = b"D:\\NETNAMES.DB"
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(db)
                         + b"Couldn't open D:\\NETNAMES.DB (write mode).\r\nYou may not have enough rigths.\r\n"
                         + b"Please enter a user name and password that have\r\nenough rights to modify "
                         + db + b".\r\n"
                         + b"User Name: Password: *****\r\n"
                         + b"Logging with new user identification...\r\n"
                         + b"Connecting D: to \\\\SRV\\NAMES\r\n"
                         + advice(b"LAB02", db, b"SRV") + RESTART)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"),
                         b"net: logon admin Pw7kq /SAVEPW:NO /Y\r\nnet: use D: \\\\SRV\\NAMES /Y\r\n")
        self.assertEqual((RESULTS["share"] / "NETNAMES.DB").read_bytes(), OLD + b"LAB02\t\t" + HWA + b"\r\n")


if __name__ == "__main__":
    unittest.main()
