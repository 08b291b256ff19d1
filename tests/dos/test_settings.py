#!/usr/bin/env python3
"""test_settings.py: an entry's workgroup and description, and WORKGROUP, with ONBNAME.COM in headless DOSBox.

As in test_listed.py: DOSBox's COMMAND.COM, the stand-ins NET.COM (which
prints C:\\FIXTURE\\NETCFG.TXT) and REGEDIT.COM (which keeps the script as
C:\\IMPORTED.REG), one DOSBox session for every case.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import (PAUSE, TITLE, DESCRIPTION_FAULT, batch_file, changing, computer_name_is, hardware_address,
                      reading, script_with, setting_unusable)

DB = "C:\\WINDOWS\\NetNames.db"
READING = reading(DB)
DATABASE = (b"# lab 3\r\n"
            b"PC01\t\t00A0C9123456\tworkgroup=room5 description=Teacher's \"desk\" \\ 2\r\n"
            b"PC02\t\t00A0C9654321\r\n"
            b"PC03\t\t00A0C9000003 description=" + b"x" * 49 + b"\r\n"
            b"PC04\t\t00A0C9000004 workgroup=50%1\r\n")
REPORT = b"Network card address      \\\\%s\r\n"


def pc(name, address, env=None):
    files = {
        "ONBNAME.COM": BUILD / "ONBNAME.COM",
        "NET.COM": BUILD / "NET.COM",
        "REGEDIT.COM": BUILD / "REGEDIT.COM",
        "WINDOWS/NETNAMES.DB": DATABASE,
        "FIXTURE/NETCFG.TXT": REPORT % address,
        "TEMP/ONBNAME.BAT": b"SET CHN=OLD\r\n",  # an earlier boot's
    }
    full_env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}
    full_env.update(env or {})
    return Case("C:\\ONBNAME.COM", c_files=files, env=full_env, stdin=b"\r\n", name=name)


# (case, the name, workgroup and comment as the script writes them, the batch file's workgroup)
APPLIED = [
    (pc("entry", b"00A0C9123456"), "PC01", b"ROOM5", b'Teacher\'s \\"desk\\" \\\\ 2', b"ROOM5"),
    (pc("lab", b"00A0C9654321", {"WORKGROUP": "LAB"}), "PC02", b"LAB", None, b"LAB"),
    (pc("entry_first", b"00A0C9123456", {"WORKGROUP": "LAB"}), "PC01", b"ROOM5", b'Teacher\'s \\"desk\\" \\\\ 2',
     b"ROOM5"),
    (pc("percent", b"00A0C9000004"), "PC04", b"50%1", None, b"50%%1"),
    (pc("none", b"00A0C9654321"), "PC02", None, None, None),
]
REFUSED = pc("long_description", b"00A0C9000003")
CASES = [case for case, *_ in APPLIED] + [REFUSED]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS)


class SettingsInDosBox(unittest.TestCase):
    def test_the_script_and_the_batch_file_carry_them(self):
        for case, name, workgroup, comment, batch_workgroup in APPLIED:
            with self.subTest(case.name):
                r = RESULTS[case.name]
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + READING + computer_name_is(name) + changing(name))
                address = case.c_files["FIXTURE/NETCFG.TXT"][-14:-2]
                self.assertEqual(r.stderr, hardware_address(address))
                self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(name, workgroup, comment))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(name, address, batch_workgroup))

    def test_a_description_too_long_is_refused_with_its_line(self):
        r = RESULTS[REFUSED.name]
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING)
        self.assertEqual(r.stderr, hardware_address("00A0C9000003")
                         + setting_unusable("description", 4, DB, DESCRIPTION_FAULT) + PAUSE)
        self.assertIsNone(r.read("C", "\\IMPORTED.REG"))
        self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), b"SET CHN=OLD\r\n")


if __name__ == "__main__":
    unittest.main()
