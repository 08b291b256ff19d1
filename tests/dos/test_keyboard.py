#!/usr/bin/env python3
"""test_keyboard.py: ONBNAME.COM on FreeDOS in QEMU, typed at the emulated keyboard.

A real kernel reads the console: Ctrl-C and Ctrl-Break reach its line input
(which calls INT 23h at once), Backspace is its own editing, and a floppy
taken out of A: is a drive that is not ready (INT 24h). None of this can
be shown in DOSBox, whose DOS lives inside the emulator (test_console_keys
feeds the BIOS buffer there instead). Each key is typed once the text
before it shows on standard error. Ctrl-Break anywhere, and Ctrl-C where
it is not an ordinary key, ends the run as a refusal does: nothing added,
status 255; at Y/N a Ctrl-C rings as any other key, in the password it is
stored as one (and the password then asked again, as one the logon's
command line cannot carry).
"""

import re
import unittest

from dosbox import BUILD, HALTED, Case, run_module_cases
from expected import (LOGGING, PAUSE, RESTART, USER_NAME, advice, ask, cancelled, confirm, connecting, logon_words,
                      opening, prompt, rights, unguarded, unguarded_entry, usage, use_words)
from freedos import Step

HWA = "00A0C9AABBCC"
OLD = b"LAB01\t\t00A0C9FF0001\r\n"
NAMED_DB = "C:\\WINDOWS\\NetNames.db"
RELOGIN_DB = "D:\\NETNAMES.DB"

NAME = "Enter the name for this computer"
YES_NO = "(Y/N):"
REBOOT = "You MUST reboot this computer now."
EXIT = "Press Enter to exit"
AGAIN_TEXT = "The password holds a control character: enter the user name and password again.\r\n"


def named(name, *steps, halts=True):
    """An unlisted PC without CHNPREFIX: the operator names it at the keyboard."""
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:",
           "HWA": HWA}
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "WINDOWS/NETNAMES.DB": OLD, "TEMP/KEEP.TXT": b""}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, keys=list(steps), halts=halts, name=name)


def relogin(name, *steps, halts=True, own_file_on_a=False):
    """The database on a D: whose file is read-only: the re-login at the keyboard, then the numbering.
    NET.COM's use clears the file's read-only attribute, as a share reconnected with write rights.
    own_file_on_a: ONBNAME.COM runs from the boot floppy, where the take-back reads it again."""
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "NET.COM": BUILD / "NET.COM", "WINDOWS/KEEP.TXT": b"",
             "TEMP/KEEP.TXT": b"", "FIXTURE/NETUSERS.TXT": b"admin:Pw7kq\r\n",
             "FIXTURE/SHARE.TXT": RELOGIN_DB.encode() + b"\r\n"}
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": HWA, "CHNPREFIX": "LAB",
           "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "D:"}
    a_files = {"WINBOOT/NET.EXE": BUILD / "NET.COM"}
    if own_file_on_a:
        a_files["ONBNAME.COM"] = BUILD / "ONBNAME.COM"
    return Case(("A:" if own_file_on_a else "C:") + "\\ONBNAME.COM " + RELOGIN_DB, c_files=files, a_files=a_files,
                d_files={"NETNAMES.DB": OLD}, env=env, keys=list(steps), halts=halts, name=name)


def usage_text(name, key):
    """The usage text, which ends with the wait for Enter: key typed there."""
    return Case("C:\\ONBNAME.COM /?", c_files={"ONBNAME.COM": BUILD / "ONBNAME.COM"},
                env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}, keys=[Step(EXIT, key)], halts=False, name=name)


USER = Step("User Name: ", "admin\\r")
PASSWORD = Step("Password: ", "Pw7kq\\r")

CASES = [
    # A typo mended with Backspace, other keys ringing at Y/N, Enter at the wait before the halt.
    named("named", Step(NAME, "PC8\\b7\\r"), Step(YES_NO, "q5\\cY"), Step(REBOOT, "\\r")),
    # A break at the wait before the halt ends the wait as Enter does: the entry stands.
    named("ctrl_c_at_the_wait_before_the_halt", Step(NAME, "PC7\\r"), Step(YES_NO, "Y"), Step(REBOOT, "\\c")),
    named("ctrl_break_at_the_wait_before_the_halt", Step(NAME, "PC7\\r"), Step(YES_NO, "Y"), Step(REBOOT, "\\k")),
    # And at "Press Enter to exit": the run ends there, status 255.
    usage_text("ctrl_c_at_press_enter", "\\c"),
    usage_text("ctrl_break_at_press_enter", "\\k"),
    named("ctrl_c_at_the_name", Step(NAME, "PC1\\c"), halts=False),
    named("ctrl_break_at_the_name", Step(NAME, "PC1\\k"), halts=False),
    named("ctrl_break_at_y_n", Step(NAME, "PC7\\r"), Step(YES_NO, "\\k"), halts=False),
    relogin("relogin", Step("User Name: ", "adx\\bmin\\r"), PASSWORD, Step(REBOOT, "\\r")),
    relogin("ctrl_c_at_the_user_name", Step("User Name: ", "adm\\c"), halts=False),
    relogin("ctrl_break_at_the_user_name", Step("User Name: ", "adm\\k"), halts=False),
    relogin("ctrl_break_at_the_password", USER, Step("Password: ", "Pw7\\k"), halts=False),
    # A Ctrl-C in the password is one more character of it, which the logon's command line cannot carry:
    # both are asked again.
    relogin("ctrl_c_in_the_password", USER, Step("Password: ", "Pw7kq\\c\\r"), Step(AGAIN_TEXT, "admin\\r"),
            Step("Password: ", "Pw7kq\\r", count=2), Step(REBOOT, "\\r")),
    # The floppy out of A: once its files were checked, while the operator types the user name.
    relogin("floppy_out_at_the_user_name", Step("User Name: ", eject=True), USER, PASSWORD, Step(EXIT, "\\r"),
            halts=False),
    relogin("floppy_out_with_the_program_on_it", Step("User Name: ", eject=True), USER, PASSWORD,
            Step(EXIT, "\\r"), halts=False, own_file_on_a=True),
]

RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS, backends=("freedos",), timeout=30)


class TypedAtTheKeyboard(unittest.TestCase):
    def test_the_name_with_backspace_and_y_n_with_other_keys(self):
        r = RESULTS["named"]
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(NAMED_DB) + prompt(HWA) + confirm(HWA, "PC7") + unguarded(NAMED_DB)
                         + advice("PC7", NAMED_DB, "LABSRV") + RESTART)
        self.assertEqual(r.stdout.count(b"\x07"), 3, r.stdout)  # q, 5 and Ctrl-C rang
        self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + unguarded_entry("PC7", HWA))

    def test_the_re_login_with_backspace_then_the_numbering(self):
        r = RESULTS["relogin"]
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(RELOGIN_DB) + rights(RELOGIN_DB) + ask(RELOGIN_DB) + USER_NAME
                         + b"Password: *****\r\n" + LOGGING + connecting("D:", "SRV", "NAMES")
                         + unguarded(RELOGIN_DB) + advice("LAB02", RELOGIN_DB, "SRV") + RESTART)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), ("net: %s\r\nnet: %s\r\n" % (
            logon_words("admin", "Pw7kq"), use_words("D:", "SRV", "NAMES"))).encode())
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD + unguarded_entry("LAB02", HWA))

    def test_a_ctrl_c_in_the_password_is_a_character_of_it(self):
        r = RESULTS["ctrl_c_in_the_password"]
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual(r.stderr, opening(RELOGIN_DB) + rights(RELOGIN_DB) + ask(RELOGIN_DB) + USER_NAME
                         + b"Password: ******\r\n" + AGAIN_TEXT.encode() + USER_NAME + b"Password: *****\r\n" + LOGGING
                         + connecting("D:", "SRV", "NAMES") + unguarded(RELOGIN_DB)
                         + advice("LAB02", RELOGIN_DB, "SRV") + RESTART)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), ("net: %s\r\nnet: %s\r\n" % (
            logon_words("admin", "Pw7kq"), use_words("D:", "SRV", "NAMES"))).encode())
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD + unguarded_entry("LAB02", HWA))


class BreaksAtTheWaits(unittest.TestCase):
    def test_a_break_ends_the_wait_before_the_halt_as_enter_does(self):
        for name in ("ctrl_c_at_the_wait_before_the_halt", "ctrl_break_at_the_wait_before_the_halt"):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, HALTED, (r.stderr, r.screen))
                self.assertEqual(r.stderr, opening(NAMED_DB) + prompt(HWA) + confirm(HWA, "PC7")
                                 + unguarded(NAMED_DB) + advice("PC7", NAMED_DB, "LABSRV") + RESTART)
                self.assertEqual(r.read("C", "\\WINDOWS\\NETNAMES.DB"), OLD + unguarded_entry("PC7", HWA))

    def test_a_break_at_press_enter_to_exit_ends_the_run(self):
        for name in ("ctrl_c_at_press_enter", "ctrl_break_at_press_enter"):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, (r.stderr, r.screen))
                self.assertEqual(r.stderr, usage("C:\\ONBNAME.COM") + PAUSE)


class BreaksCancel(unittest.TestCase):
    def test_ctrl_c_and_ctrl_break_at_a_question_cancel_with_nothing_added(self):
        relogin_asked = rights(RELOGIN_DB) + ask(RELOGIN_DB) + USER_NAME
        for name, db, asked in (
                ("ctrl_c_at_the_name", NAMED_DB, prompt(HWA)),
                ("ctrl_break_at_the_name", NAMED_DB, prompt(HWA)),
                ("ctrl_break_at_y_n", NAMED_DB, prompt(HWA) + confirm(HWA, "PC7")),
                ("ctrl_c_at_the_user_name", RELOGIN_DB, relogin_asked),
                ("ctrl_break_at_the_user_name", RELOGIN_DB, relogin_asked),
                ("ctrl_break_at_the_password", RELOGIN_DB, relogin_asked + b"Password: ***\r\n")):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, (r.stderr, r.screen))
                self.assertEqual(r.stderr, opening(db) + asked + cancelled(db))
                drive, path = db.split(":", 1)
                self.assertEqual(r.read(drive, path), OLD)
                self.assertIsNone(r.read("C", "\\STANDIN.LOG"))  # no logon ran


class FloppyTakenOut(unittest.TestCase):
    # The logon's EXEC of A:\COMMAND.COM meets the drive: a kernel that runs a partly read image (FreeDOS
    # showed "Divide error", or hung) must not be let go on.
    # With the program's own file on the floppy too, the take-back's read of it meets the drive as well.
    def test_a_drive_not_ready_is_named_with_its_cause(self):
        for name in ("floppy_out_at_the_user_name", "floppy_out_with_the_program_on_it"):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, (r.stderr, r.screen))
                head = (opening(RELOGIN_DB) + rights(RELOGIN_DB) + ask(RELOGIN_DB) + USER_NAME
                        + b"Password: *****\r\n" + LOGGING)
                self.assertTrue(r.stderr.startswith(head), r.stderr)
                told = r.stderr[len(head):]
                # One sentence, the drive and the cause, then the pause: no "Divide error", no "Still couldn't".
                self.assertRegex(told, rb"^Drive A: (is not ready|failed: [^\r]*)\.\r\n" + re.escape(PAUSE) + b"$")
                self.assertNotIn("Abort", r.screen)  # DOS asked nothing of its own
                self.assertEqual(r.read("D", "\\NETNAMES.DB"), OLD)


if __name__ == "__main__":
    unittest.main()
