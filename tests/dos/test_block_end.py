#!/usr/bin/env python3
"""test_block_end.py: a names database that puts a line feed on the last byte of the walk's block, at every alignment of its lines, names the PC as reading every line does, with ONBNAME.COM in headless DOSBox.

On DOS the walk's block ends at the last byte of the program's segment
(DS:FFFF), and where it starts depends on the environment, so the file is
tried at every shift of its lines: at one of them a line feed, with a place
of every anchor on the line before it, is the last byte the block holds.
No search or read may run past the block: memory past the segment is first
filled with lines that name the PC otherwise (DOSPROBE's fill), so a read
there shows as a wrong name, not only as a slow boot.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import TITLE, changing, computer_name_is, reading

ADDRESS = "00A0C9B92152"
# Every anchor of the address stands on it, and no notation of it does:
# the separator splits the bare digits and joins no pairs.
NEAR_MISS = b"00A0C9-B92152\n"
LINES = 2600  # more than one block's worth: DOS gives the walk at most 32 KiB
SHIFTS = range(len(NEAR_MISS))


def database(shift):
    return b"#" + b"x" * shift + b"\n" + NEAR_MISS * LINES + b"LAST  " + ADDRESS.encode() + b"\r\n"


def pc(shift):
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "REGEDIT.COM": BUILD / "REGEDIT.COM",
             "DOSPROBE.COM": BUILD / "DOSPROBE.COM", "WINDOWS/NETNAMES.DB": database(shift), "TEMP/KEEP.TXT": b""}
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": ADDRESS}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, stdin=b"\r\n", name="shift%d" % shift,
                setup=["C:\\DOSPROBE.COM fill %s > C:\\FILL.TXT" % ADDRESS])


CASES = [pc(shift) for shift in SHIFTS]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS)


class BlockEndInDosBox(unittest.TestCase):
    def test_every_shift_names_the_pc_of_the_last_line(self):
        expected = TITLE + reading("C:\\WINDOWS\\NetNames.db") + computer_name_is("LAST") + changing("LAST")
        for shift in SHIFTS:
            with self.subTest(shift=shift):
                r = RESULTS["shift%d" % shift]
                self.assertTrue((r.read("C", "\\FILL.TXT") or b"").startswith(b"filled "), r.read("C", "\\FILL.TXT"))
                self.assertEqual((r.status, r.stdout), (0, expected), r.stderr)


if __name__ == "__main__":
    unittest.main()
