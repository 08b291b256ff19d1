#!/usr/bin/env python3
"""test_console_keys.py: ONBNAME.COM read from the console itself in headless DOSBox, keys typed through the BIOS.

Redirected input is a file and never shows console behaviour: at the DOSBox
console a one-byte read returns a carriage return alone for Enter. Here
KEYFEED.COM (programs/keyfeed.cpp) puts the keys into the BIOS keyboard
buffer just before ONBNAME.COM runs with the console as its standard input.
Enter is \\r in a feed, Ctrl-J \\n, Backspace \\b, Ctrl-C \\c, Ctrl-Break \\p; \\r\\n before a line
read stands for a DOS console that hands a line feed after the carriage
return to handle reads. DOSBox hands a Ctrl-C at the console over as the
byte 3 (it never calls the break handler): at a line read that is a break,
at Y/N a key. A Ctrl-Break (INT 1Bh, then the word 0000 in the buffer)
comes to a line read as the bytes 0 and 0: a break too. It hands a Backspace over as the byte 8, echoed as a step
back: a line read takes back the character before it, and blanks it.
Takes the programs from the build folder (dosbox.BUILD).
"""

import unittest

from dosbox import BUILD, HALTED, Case, run_module_cases
from expected import (LOGGING, NAME_BLANK, NAME_NOT_CHANGED, PAUSE, not_run, RESTART, USER_NAME, advice, ask, cancelled, confirm, connecting,
                      logon_words, opening, prompt, rights, unguarded, unguarded_entry, use_words)

HWA = "00A0C9AABBCC"
OLD = b"LAB01\t\t00A0C9FF0001\r\n"


def keys(feed):
    return "C:\\KEYFEED.COM " + feed


def named(name, feed, halts=True):
    """An unlisted PC without CHNPREFIX: the operator names it at the console."""
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:",
           "HWA": HWA}
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "KEYFEED.COM": BUILD / "KEYFEED.COM",
             "WINDOWS/NETNAMES.DB": OLD, "TEMP/KEEP.TXT": b""}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, setup=[keys(feed)], halts=halts, name=name)


def relogin(name, feed, share, halts=True):
    """A database on a drive that refuses writes: user name and password at the console, then the numbering."""
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "KEYFEED.COM": BUILD / "KEYFEED.COM",
             "NET.COM": BUILD / "NET.COM", "WINDOWS/KEEP.TXT": b"", "TEMP/KEEP.TXT": b"",
             "FIXTURE/NETUSERS.TXT": b"admin:Pw7kq\r\n", "FIXTURE/SHARE.TXT": str(share).encode() + b"\r\n"}
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": HWA, "CHNPREFIX": "LAB",
           "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "D:"}
    return Case("C:\\ONBNAME.COM D:\\NETNAMES.DB", c_files=files, a_files={"WINBOOT/NET.EXE": BUILD / "NET.COM"},
                d_files={"NETNAMES.DB": OLD}, env=env,
                setup=["copy Z:\\COMMAND.COM A:\\COMMAND.COM > NUL", keys(feed)], halts=halts, name=name)


def import_not_run(name, feed):
    """A listed PC whose interpreter is not there: the last act's own wait for Enter, at the console."""
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": "00A0C9123456", "CHN": "PC01",
           "COMSPEC": "C:\\NOPE.COM"}
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "KEYFEED.COM": BUILD / "KEYFEED.COM",
             "WINDOWS/NETNAMES.DB": OLD, "TEMP/KEEP.TXT": b"", "REGEDIT.COM": BUILD / "REGEDIT.COM"}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, setup=[keys(feed)], name=name)


RESULTS = {}


def make_cases(work):
    share, corrected_share = work / "share", work / "corrected_share"
    for folder in (share, corrected_share):
        folder.mkdir()
        (folder / "NETNAMES.DB").write_bytes(OLD)
    RESULTS["share"], RESULTS["corrected_share"] = share, corrected_share
    return [
        # the name, Y, Enter for the reboot notice; then the halt
        named("named", r"PC7\rY\r"),
        # a refused name ended by CR LF; the next answer is a line read too
        named("named_crlf", r"A B\r\nPC7\rY\r"),
        relogin("relogin", r"admin\rPw7kq\r\r", share),
        # Ctrl-C or Ctrl-Break at a line read ends the run; at Y/N Ctrl-C is a key that rings
        named("ctrl_c_at_the_name", r"PC\c", halts=False),
        named("ctrl_break_at_the_name", r"PC\p", halts=False),
        named("ctrl_c_at_y_n", r"PC7\r\cY\r"),
        relogin("ctrl_c_at_the_user_name", r"adm\c", share, halts=False),
        relogin("ctrl_break_at_the_user_name", r"adm\p", share, halts=False),
        # a typo taken back with Backspace, at the name and at the user name
        named("backspace_at_the_name", r"PC8\b7\rY\r"),
        relogin("backspace_at_the_user_name", r"adx\bmin\rPw7kq\r\r", corrected_share),
        # the wait for Enter after an import that could not start
        import_not_run("enter_after_the_import", r"xy\r"),
        import_not_run("ctrl_c_after_the_import", r"xy\c"),
        import_not_run("ctrl_break_after_the_import", r"xy\p"),
    ]


def setUpModule():
    run_module_cases(make_cases, RESULTS, timeout=30, halt_timeout=5)


class EnterAtTheConsole(unittest.TestCase):
    def test_the_name_and_each_wait_end_at_enter(self):
        r = RESULTS["named"]
        db = "C:\\WINDOWS\\NetNames.db"
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(db) + prompt(HWA) + confirm(HWA, "PC7") + unguarded(db) + advice("PC7", db, "LABSRV")
                         + RESTART)
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + unguarded_entry("PC7", HWA))

    def test_a_line_feed_after_enter_is_not_the_next_answer(self):
        # Read as an answer, the line feed would be an empty name: a second refusal.
        r = RESULTS["named_crlf"]
        db = "C:\\WINDOWS\\NetNames.db"
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(db) + prompt(HWA) + NAME_BLANK + b".\r\n" + prompt(HWA)
                         + confirm(HWA, "PC7") + unguarded(db) + advice("PC7", db, "LABSRV") + RESTART)
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + unguarded_entry("PC7", HWA))

    def test_user_name_password_and_the_numbering_wait_then_the_halt(self):
        r = RESULTS["relogin"]
        db = "D:\\NETNAMES.DB"
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(db) + rights(db) + ask(db) + b"User Name: Password: *****\r\n"
                         + LOGGING + connecting("D:", "SRV", "NAMES") + unguarded(db) + advice("LAB02", db, "SRV") + RESTART)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), ("net: %s\r\nnet: %s\r\n" % (
            logon_words("admin", "Pw7kq"), use_words("D:", "SRV", "NAMES"))).encode())
        self.assertEqual((RESULTS["share"] / "NETNAMES.DB").read_bytes(), OLD + unguarded_entry("LAB02", HWA))


class BackspaceAtTheConsole(unittest.TestCase):
    ERASE = b" \b"  # DOSBox's echo has stepped back over the character: it is blanked

    def test_the_name_is_typed_with_a_correction(self):
        r = RESULTS["backspace_at_the_name"]
        db = "C:\\WINDOWS\\NetNames.db"
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(db) + prompt(HWA) + self.ERASE + confirm(HWA, "PC7") + unguarded(db)
                         + advice("PC7", db, "LABSRV") + RESTART)
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + unguarded_entry("PC7", HWA))

    def test_the_user_name_is_typed_with_a_correction(self):
        r = RESULTS["backspace_at_the_user_name"]
        db = "D:\\NETNAMES.DB"
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(db) + rights(db) + ask(db) + USER_NAME + self.ERASE
                         + b"Password: *****\r\n" + LOGGING + connecting("D:", "SRV", "NAMES") + unguarded(db)
                         + advice("LAB02", db, "SRV") + RESTART)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), ("net: %s\r\nnet: %s\r\n" % (
            logon_words("admin", "Pw7kq"), use_words("D:", "SRV", "NAMES"))).encode())
        self.assertEqual((RESULTS["corrected_share"] / "NETNAMES.DB").read_bytes(),
                         OLD + unguarded_entry("LAB02", HWA))


class BreaksAtTheConsole(unittest.TestCase):
    def test_at_a_line_read_it_cancels_with_nothing_added(self):
        db, relogin_db = "C:\\WINDOWS\\NetNames.db", "D:\\NETNAMES.DB"
        at_the_user_name = rights(relogin_db) + ask(relogin_db) + USER_NAME
        for name, path, asked in (("ctrl_c_at_the_name", db, prompt(HWA)),
                                  ("ctrl_break_at_the_name", db, prompt(HWA)),
                                  ("ctrl_c_at_the_user_name", relogin_db, at_the_user_name),
                                  ("ctrl_break_at_the_user_name", relogin_db, at_the_user_name)):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, opening(path) + asked + cancelled(path))
                if path == db:
                    self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD)
                else:
                    self.assertIsNone(r.read("C", "\\STANDIN.LOG"))  # no logon ran

    def test_at_y_n_it_is_a_key_that_rings(self):
        # The same run as "named" but for the one bell.
        r, plain = RESULTS["ctrl_c_at_y_n"], RESULTS["named"]
        self.assertEqual(r.stdout.count(b"\x07"), plain.stdout.count(b"\x07") + 1, r.stdout)
        self.assertEqual((r.status, r.stderr), (plain.status, plain.stderr))
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), plain.read("C", "\\WINDOWS\\NETNAMES.DB"))


class TheLastActsWait(unittest.TestCase):
    def test_enter_ctrl_c_or_ctrl_break_ends_it(self):
        for name in ("enter_after_the_import", "ctrl_c_after_the_import", "ctrl_break_after_the_import"):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, not_run("regedit C:\\TEMP\\onbname.reg > NUL", "No such file or directory",
                                                   NAME_NOT_CHANGED) + PAUSE)
                self.assertIsNone(r.read("C", "\\TEMP\\ONBNAME.BAT"))


if __name__ == "__main__":
    unittest.main()
