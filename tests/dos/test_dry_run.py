#!/usr/bin/env python3
"""test_dry_run.py: ONBNAME.COM /N in headless DOSBox, for a listed and an unlisted PC.

The listed PC's address comes from the report of NET.COM, the project's
stand-in, which records its call in C:\\STANDIN.LOG; the unlisted PC's from
HWA. Every other file of drive C: is the same after the run as before. Both
cases share one DOSBox session.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
import expected
from expected import CONFIG_WORDS, TITLE, lab_entries

DB = "C:\\WINDOWS\\NetNames.db"
READING = expected.reading(DB)
DATABASE = b"# room 1\r\n" + lab_entries([1]) + b"LAB07\t\t00A0C9AABBCC\r\n" + lab_entries([2, 4])
REPORT = b"Network card address      \\\\00A0C9AABBCC\r\n"
FILES = {
    "ONBNAME.COM": BUILD / "ONBNAME.COM",
    "NET.COM": BUILD / "NET.COM",
    "REGEDIT.COM": BUILD / "REGEDIT.COM",
    "WINDOWS/NETNAMES.DB": DATABASE,
    "FIXTURE/NETCFG.TXT": REPORT,
    "TEMP/KEEP.TXT": b"",
}
ENV = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:",
       "CHNPREFIX": "LAB"}

CASES = [
    Case("C:\\ONBNAME.COM /N", c_files=FILES, env=ENV, stdin=b"", name="listed"),
    Case("C:\\ONBNAME.COM /n C:\\WINDOWS\\NetNames.db", c_files=FILES, env=dict(ENV, HWA="00A0C9000003"),
         stdin=b"", name="unlisted"),
]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS)


class DryRunInDosBox(unittest.TestCase):
    def assert_drive_unchanged(self, r, standin_log):
        files = {str(p.relative_to(r.c_dir)).upper(): p.read_bytes() for p in r.c_dir.rglob("*") if p.is_file()}
        self.assertEqual(files.pop("STANDIN.LOG", None), standin_log)
        given = {path.upper(): data if isinstance(data, bytes) else data.read_bytes() for path, data in FILES.items()}
        self.assertEqual(files, given)

    def test_listed(self):
        r = RESULTS["listed"]
        # The whole answer on standard output, the address included.
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertEqual(r.stdout, TITLE + expected.hardware_address("00A0C9AABBCC") + READING
                         + expected.computer_name_is("LAB07")
                         + expected.dry_listed("LAB07", 3, "LAB07"))
        # The report was asked for, the Registry Editor never run.
        self.assert_drive_unchanged(r, b"net: %s\r\n" % CONFIG_WORDS.encode())

    def test_unlisted(self):
        r = RESULTS["unlisted"]
        self.assertEqual((r.status, r.stderr), (1, b""), r)
        self.assertEqual(r.stdout, TITLE + READING + expected.dry_numbered("LAB03"))
        self.assert_drive_unchanged(r, None)


if __name__ == "__main__":
    unittest.main()
