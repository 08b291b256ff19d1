#!/usr/bin/env python3
"""test_listed.py: the road of a listed PC with ONBNAME.COM in headless DOSBox.

DOSBox's own COMMAND.COM runs the commands; NET.COM and REGEDIT.COM, the
project's stand-ins, sit in C:\\ (the current folder). NET prints
C:\\FIXTURE\\NETCFG.TXT, REGEDIT copies the script it gets to C:\\IMPORTED.REG,
both record their calls in C:\\STANDIN.LOG. Takes the programs from the build folder
(dosbox.BUILD); all cases run in one DOSBox session, started once.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
import expected
from expected import (NAME_CHARACTER, name_unusable, CONFIG_WORDS, NAME_NOT_CHANGED, PAUSE, TITLE, batch_file, changing, computer_name_is,
                      cant_create, hardware_address, no_address_in_report, no_hardware_address, not_run, reading, script_with)

READING = reading("C:\\WINDOWS\\NetNames.db")
DATABASE = (b"# names of lab 3\r\n"
            b"  # LAB99\t\t00A0C9123456 (old card)\r\n"
            b"pc01\t\t00a0c9123456\r\n"
            b"PC02\t\t00A0C9654321\r\n"
            b"PC|03\t\t00A0C9000003\r\n")
REPORT = (b"Computer name             \\\\OLDNAME\r\n"
          b"User name                 STUDENT\r\n"
          b"Network card address      \\\\00A0C9123456\r\n")


LONG_TEMP = "C:\\" + "\\".join(["ABCDEFGH"] * 5)  # 47 characters


def pc(name, env, report=REPORT, extra=None, command="C:\\ONBNAME.COM"):
    files = {
        "ONBNAME.COM": BUILD / "ONBNAME.COM",
        "NET.COM": BUILD / "NET.COM",
        "REGEDIT.COM": BUILD / "REGEDIT.COM",
        "WINDOWS/NETNAMES.DB": DATABASE,
        "FIXTURE/NETCFG.TXT": report,
        # Left over from an earlier boot: replaced, never appended to.
        "TEMP/ONBNAME.REG": b"x" * 400,
        "TEMP/ONBNAME.BAT": b"SET CHN=OLD\r\n" * 10,
    }
    files.update(extra or {})
    files = {path: data for path, data in files.items() if data is not None}  # None: no such file
    full_env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}
    full_env.update(env)
    return Case(command, c_files=files, env=full_env, stdin=b"\r\n", name=name)


CASES = [
    pc("road", {}),
    pc("named", {"HWA": "00A0C9777777", "CHN": "PC'7", "TEMP": "C:\\TEMP\\\\"}),
    # A CHN with a character Windows refuses in a computer name: refused as the database's name is.
    pc("chn_refused", {"HWA": "00A0C9777777", "CHN": "PC*7"}),
    # No Registry Editor in the current folder or on the PATH (Z:\): one sentence, no batch file.
    pc("no_regedit", {"HWA": "00A0C9123456"}, extra={"REGEDIT.COM": None}),
    # A names database saved as UTF-16: refused, nothing appended.
    pc("utf16", {"HWA": "00A0C9123456"}, extra={"WINDOWS/NETNAMES.DB": b"\xff\xfe" + DATABASE.decode().encode("utf-16-le")}),
    pc("hwchn", {"HWCHN": "1"}),
    pc("hwchn_01", {"HWCHN": "01"}),
    pc("pipe", {"HWA": "00A0C9000003"}),
    # An interpreter that is not there: the import cannot start (test_memory.py
    # sweeps what too little memory comes to).
    pc("no_interpreter", {"HWA": "00A0C9123456", "COMSPEC": "C:\\NOPE.COM"}),
    # A folder where the batch file goes: it cannot be created after the import.
    pc("batch_folder", {"HWA": "00A0C9123456"}, extra={"TEMP/ONBNAME.BAT": None, "TEMP/ONBNAME.BAT/KEEP.TXT": b""}),
    pc("no_net", {"CHN": "PC09"}, extra={"NET.COM": None}),
    pc("no_net_no_chn", {}, extra={"NET.COM": None}),
    # TEMP naming a folder that is not there: for the report file, and for the script when HWA is set
    pc("no_temp_folder", {"TEMP": "C:\\NOSUCH"}),
    pc("no_temp_folder_script", {"TEMP": "C:\\NOSUCH", "HWA": "00A0C9123456"}),
    # Messages whose fill-ins take them past the 80th column.
    pc("wrap_hwa", {"HWA": "00-A0-C9-12-O4-56"}),
    pc("wrap_import_long_temp", {"HWA": "00A0C9123456", "TEMP": LONG_TEMP, "COMSPEC": "C:\\NOPE.COM"},
       extra={LONG_TEMP[3:].replace("\\", "/") + "/KEEP.TXT": b""}),
]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS)


class ListedPCInDosBox(unittest.TestCase):
    def temp_files(self, r):
        return sorted(p.name.upper() for p in r.path("C", "\\TEMP").iterdir())

    def test_whole_road(self):
        r = RESULTS["road"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stdout, TITLE + READING + computer_name_is("PC01") + changing("PC01"))
        self.assertEqual(r.stderr, hardware_address("00A0C9123456"))
        self.assertEqual(r.read("C", "\\STANDIN.LOG"),
                         b"net: %s\r\nregedit: C:\\TEMP\\onbname.reg\r\n" % CONFIG_WORDS.encode())
        self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(b"PC01"))
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file("PC01", "00A0C9123456"))
        # The report file and the script are gone.
        self.assertEqual(self.temp_files(r), ["ONBNAME.BAT"])

    def test_name_with_quote_and_backslash_and_temp_with_trailing_backslashes(self):
        r = RESULTS["named"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stdout, TITLE + changing(b"PC'7"))
        self.assertEqual(r.stderr, b"")
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), b"regedit: C:\\TEMP\\onbname.reg\r\n")
        self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(b"PC'7"))
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(b"PC'7", "00A0C9777777"))

    def test_refusals_that_change_nothing(self):
        for name, stdout, stderr in [
            ("chn_refused", TITLE, expected.chn_refused("PC*7", NAME_CHARACTER)),
            ("no_regedit", TITLE + READING + computer_name_is("PC01"), expected.REGEDIT_NOT_FOUND),
            ("utf16", TITLE, expected.utf16_refused("C:\\WINDOWS\\NetNames.db")),
        ]:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual((r.status, r.stdout, r.stderr), (255, stdout, stderr + PAUSE), r)
                self.assertIsNone(r.read("C", "\\IMPORTED.REG"))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=OLD\r\n" * 10)

    def test_hwchn(self):
        for name, applied in [("hwchn", b"00A0C9123456"), ("hwchn_01", b"PC01")]:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.stdout.endswith(computer_name_is("PC01") + changing(applied)), r)
                self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(applied))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(applied, "00A0C9123456"))

    def test_name_holding_a_pipe_is_refused_before_anything_is_written(self):
        r = RESULTS["pipe"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING)
        self.assertEqual(r.stderr, name_unusable("PC|03", 5, "C:\\WINDOWS\\NetNames.db", NAME_CHARACTER) + PAUSE)
        self.assertIsNone(r.read("C", "\\STANDIN.LOG"))
        self.assertIsNone(r.read("C", "\\IMPORTED.REG"))
        # The left-overs of the earlier boot are untouched.
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=OLD\r\n" * 10)

    def test_long_messages_break_between_words(self):
        for name, sentence in [
            ("no_net_no_chn", b"No hardware address was found for this PC: the network client was not found "
                              b"(check PATH)."),
            ("wrap_hwa", expected.hwa_refused.plain("00-A0-C9-12-O4-56", expected.looks_like_digit("O", 13, "0"))[:-2]),
            # Formed before the import, written by the resident part after it.
            ("wrap_import_long_temp", b"Could not run regedit %s\\onbname.reg > NUL through COMSPEC: No such file or "
                                      b"directory. The computer name was not changed." % LONG_TEMP.encode()),
        ]:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, r)
                lines = r.stderr.split(b"\r\n")
                self.assertIn(sentence, b" ".join(lines), r)
                self.assertNotIn(sentence, lines, r)
                self.assertTrue(all(len(line) <= expected.WIDTH for line in lines), r)
        # The same bytes as the host build writes.
        self.assertEqual(RESULTS["wrap_import_long_temp"].stderr,
                         not_run("regedit %s\\onbname.reg > NUL" % LONG_TEMP, "No such file or directory",
                                 NAME_NOT_CHANGED) + PAUSE)

    def test_an_import_that_cannot_start_changes_nothing(self):
        r = RESULTS["no_interpreter"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING + computer_name_is("PC01") + changing("PC01"))
        self.assertEqual(r.stderr, not_run("regedit C:\\TEMP\\onbname.reg > NUL", "No such file or directory",
                                           NAME_NOT_CHANGED) + PAUSE)
        self.assertIsNone(r.read("C", "\\STANDIN.LOG"))
        # No batch file of this boot: the earlier one is left as it was, the script is gone.
        self.assertEqual(self.temp_files(r), ["ONBNAME.BAT"])
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=OLD\r\n" * 10)

    def test_a_batch_file_that_cannot_be_created_after_the_import(self):
        r = RESULTS["batch_folder"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING + computer_name_is("PC01") + changing("PC01"))
        self.assertEqual(r.stderr, cant_create("C:\\TEMP\\onbname.bat") + PAUSE)
        self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(b"PC01"))
        self.assertEqual(self.temp_files(r), ["ONBNAME.BAT"])

    def test_network_client_not_found(self):
        # No NET.COM to be found: the interpreter's complaint is what the report holds.
        r = RESULTS["no_net"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stderr, no_address_in_report("Illegal command: net.") + hardware_address(""))
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file("PC09", ""))
        # Without CHN the run ends with PATH's advice in place of HWA's.
        r = RESULTS["no_net_no_chn"]
        self.assertEqual((r.status, r.stderr), (255, no_address_in_report("Illegal command: net.")
                                                + hardware_address("") + no_hardware_address(True) + PAUSE), r)

    def test_temp_naming_a_missing_folder_is_told(self):
        for name, made in [("no_temp_folder", "C:\\NOSUCH\\$onetn$.$$$"), ("no_temp_folder_script",
                                                                           "C:\\NOSUCH\\onbname.reg")]:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual((r.status, r.stderr), (255, cant_create(made, "C:\\NOSUCH") + PAUSE), r)
                self.assertIsNone(r.read("C", "\\STANDIN.LOG"))


if __name__ == "__main__":
    unittest.main()
