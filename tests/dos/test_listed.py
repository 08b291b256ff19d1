#!/usr/bin/env python3
"""test_listed.py: the road of a listed PC with ONBNAME.COM in headless DOSBox.

DOSBox's own COMMAND.COM runs the commands; NET.COM and REGEDIT.COM, the
project's stand-ins, sit in C:\\ (the current folder). NET prints
C:\\FIXTURE\\NETCFG.TXT, REGEDIT copies the script it gets to C:\\IMPORTED.REG,
both record their calls in C:\\STANDIN.LOG. SQUEEZE.COM runs the program
with only so much memory free. Takes the programs from $ONBNAME_BUILD; all
cases run in one DOSBox session, started once.
"""

import os
import re
import tempfile
import unittest
from pathlib import Path

from dosbox import Case, DosBox

BUILD = Path(os.environ.get("ONBNAME_BUILD", "/work/main/build"))

TITLE = b"Orvanta NetBIOS Name utility (C) 2026 the onbname developers\r\n"
PAUSE = b"\x07Press Enter to exit\r\n"
READING = b"Reading C:\\WINDOWS\\NetNames.db to find Computer Name\r\n"
DATABASE = (b"# names of lab 3\r\n"
            b"  # LAB99\t\t00A0C9123456 (old card)\r\n"
            b"pc01\t\t00a0c9123456\r\n"
            b"PC02\t\t00A0C9654321\r\n"
            b"PC|03\t\t00A0C9000003\r\n")
REPORT = (b"Computer name             \\\\OLDNAME\r\n"
          b"User name                 STUDENT\r\n"
          b"Network card address      \\\\00A0C9123456\r\n")
VXD_KEY = b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\r\n"
NAME_KEY = b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"


def script_with(value):
    line = b'"ComputerName"="' + value + b'"\r\n'
    return b"REGEDIT4\r\n\r\n" + VXD_KEY + line + NAME_KEY + line + b"\r\n"


def kept_paragraphs():
    """The block ONBNAME.COM keeps while a child runs, from its link map: the least it can start in."""
    text = (BUILD / "onbname_com.dos" / "ONBNAME.COM.map").read_text()
    return int(re.search(r"(0x[0-9a-fA-F]+)\s+__image_paragraphs = ", text).group(1), 16)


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
    pc("named", {"HWA": "00A0C9777777", "CHN": 'PC"7\\A', "TEMP": "C:\\TEMP\\\\"}),
    pc("hwchn", {"HWCHN": "1"}),
    pc("hwchn_01", {"HWCHN": "01"}),
    pc("pipe", {"HWA": "00A0C9000003"}),
    # Room for ONBNAME.COM and 16 paragraphs more: DOSBox's COMMAND.COM
    # cannot start (it wants some 36 more, see the README's measurements).
    pc("short_memory", {"HWA": "00A0C9123456"}, extra={"SQUEEZE.COM": BUILD / "SQUEEZE.COM"},
       command="C:\\SQUEEZE.COM %d C:\\ONBNAME.COM" % (kept_paragraphs() + 16)),
    pc("no_net", {"CHN": "PC09"}, extra={"NET.COM": None}),
]
RESULTS = {}


def setUpModule():
    work = tempfile.TemporaryDirectory(prefix="dbx")
    unittest.addModuleCleanup(work.cleanup)
    runner = DosBox(BUILD / "ERRCAP.COM", workdir=work.name)
    for case, result in zip(CASES, runner.run(CASES)):
        RESULTS[case.name] = result


class ListedPCInDosBox(unittest.TestCase):
    def temp_files(self, r):
        return sorted(p.name.upper() for p in r.path("C", "\\TEMP").iterdir())

    def test_whole_road(self):
        r = RESULTS["road"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stdout, TITLE + READING + b"ComputerName is PC01\r\n" + b"Changing computername to PC01\r\n")
        self.assertEqual(r.stderr, b"Hardware address is 00A0C9123456\r\n")
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), b"net: config /yes\r\nregedit: C:\\TEMP\\onbname.reg\r\n")
        self.assertEqual(r.read("C", "\\IMPORTED.REG"),
                         b"REGEDIT4\r\n"
                         b"\r\n"
                         b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\r\n"
                         b"\"ComputerName\"=\"PC01\"\r\n"
                         b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"
                         b"\"ComputerName\"=\"PC01\"\r\n"
                         b"\r\n")
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=PC01\r\nSET HWA=00A0C9123456\r\n")
        # The report file and the script are gone.
        self.assertEqual(self.temp_files(r), ["ONBNAME.BAT"])

    def test_name_with_quote_and_backslash_and_temp_with_trailing_backslashes(self):
        r = RESULTS["named"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stdout, TITLE + b"Changing computername to PC\"7\\A\r\n")
        self.assertEqual(r.stderr, b"")
        self.assertEqual(r.read("C", "\\STANDIN.LOG"), b"regedit: C:\\TEMP\\onbname.reg\r\n")
        self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(b'PC\\"7\\\\A'))
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=PC\"7\\A\r\nSET HWA=00A0C9777777\r\n")

    def test_hwchn(self):
        for name, applied in [("hwchn", b"00A0C9123456"), ("hwchn_01", b"PC01")]:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.stdout.endswith(b"ComputerName is PC01\r\nChanging computername to "
                                                  + applied + b"\r\n"), r)
                self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(applied))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"),
                                 b"SET CHN=" + applied + b"\r\nSET HWA=00A0C9123456\r\n")

    def test_name_holding_a_pipe_is_refused_before_anything_is_written(self):
        r = RESULTS["pipe"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING + b"ComputerName is PC|03\r\n")
        self.assertEqual(r.stderr, b"The computer name PC|03 holds <, > or |: the batch file would take it as a "
                                   b"redirection. Nothing is changed.\r\n" + PAUSE)
        self.assertIsNone(r.read("C", "\\STANDIN.LOG"))
        self.assertIsNone(r.read("C", "\\IMPORTED.REG"))
        # The left-overs of the earlier boot are untouched.
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=OLD\r\n" * 10)

    def test_an_import_that_cannot_start_changes_nothing(self):
        r = RESULTS["short_memory"]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING + b"ComputerName is PC01\r\n" + b"Changing computername to PC01\r\n")
        self.assertEqual(r.stderr, b"Could not run regedit C:\\TEMP\\onbname.reg > NUL through COMSPEC: Not enough "
                                   b"memory. The computer name was not changed.\r\n" + PAUSE)
        self.assertIsNone(r.read("C", "\\STANDIN.LOG"))
        # No batch file of this boot: the earlier one is left as it was, the script is gone.
        self.assertEqual(self.temp_files(r), ["ONBNAME.BAT"])
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=OLD\r\n" * 10)

    def test_network_client_not_found(self):
        # No NET.COM to be found: the interpreter's complaint is what the report holds.
        r = RESULTS["no_net"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stderr, b"The network report holds no hardware address; its first line: "
                                   b"Illegal command: net.\r\nHardware address is \r\n")
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=PC09\r\nSET HWA=\r\n")


if __name__ == "__main__":
    unittest.main()
