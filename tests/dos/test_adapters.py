#!/usr/bin/env python3
"""test_adapters.py: a network report with two adapters' addresses, with ONBNAME.COM in headless DOSBox.

As in test_listed.py: DOSBox's COMMAND.COM, the stand-ins NET.COM (which
prints C:\\FIXTURE\\NETCFG.TXT) and REGEDIT.COM (which keeps the script as
C:\\IMPORTED.REG), one DOSBox session for every case.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import TITLE, batch_file, changing, computer_name_is, dry_listed, hardware_address, reading, script_with

READING = reading("C:\\WINDOWS\\NetNames.db")
DOCK, CARD = "00A0C9000001", "00A0C9000002"
REPORT = (b"Computer name             \\\\OLDNAME\r\n"
          b"Network card address      \\\\%s\r\n"
          b"Network card address      \\\\%s\r\n" % (DOCK.encode(), CARD.encode()))


def pc(name, database, args=""):
    files = {
        "ONBNAME.COM": BUILD / "ONBNAME.COM",
        "NET.COM": BUILD / "NET.COM",
        "REGEDIT.COM": BUILD / "REGEDIT.COM",
        "WINDOWS/NETNAMES.DB": database,
        "FIXTURE/NETCFG.TXT": REPORT,
        "TEMP/ONBNAME.BAT": b"SET CHN=OLD\r\n",
    }
    return Case("C:\\ONBNAME.COM" + args, c_files=files, env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"},
                stdin=b"\r\n", name=name)


# (case, name, the address that matched)
BOOTS = [
    (pc("deciding", b"LAB01 %s\r\nLAB02 %s\r\n" % (DOCK.encode(), CARD.encode())), "LAB02", CARD),
    (pc("earlier", b"# lab\r\nLAB01 %s\r\n" % DOCK.encode()), "LAB01", DOCK),
]
DRY = pc("dry", b"LAB01 %s\r\n" % DOCK.encode(), " /N")
RESULTS = {}


def setUpModule():
    run_module_cases([case for case, *_ in BOOTS] + [DRY], RESULTS)


class AdaptersInDosBox(unittest.TestCase):
    def test_the_first_address_listed_names_the_pc_and_is_hwa(self):
        for case, name, matched in BOOTS:
            with self.subTest(case.name):
                r = RESULTS[case.name]
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + READING + computer_name_is(name) + changing(name))
                self.assertEqual(r.stderr, hardware_address(CARD))
                self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(name))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(name, matched))

    def test_the_dry_run_tells_which_address_matched(self):
        r = RESULTS[DRY.name]
        self.assertEqual(r.status, 0, r)
        # The dry run's whole answer on standard output, the deciding address first.
        self.assertEqual(r.stdout, TITLE + hardware_address(CARD) + READING
                         + b"Address %s matched; the report also gave %s\r\n" % (DOCK.encode(), CARD.encode())
                         + computer_name_is("LAB01") + dry_listed("LAB01", 1, "LAB01"))
        self.assertIsNone(r.read("C", "\\IMPORTED.REG"))


if __name__ == "__main__":
    unittest.main()
