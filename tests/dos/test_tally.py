#!/usr/bin/env python3
"""test_tally.py: the benchmark's instruction counts in headless DOSBox: the tally of the bytes the walk's string instructions compare, in a boot and in one plain read and search pass.

DOSBox charges a string instruction's iterations next to nothing, so the
benchmark adds what ONBTALLY.COM (ONBNAME.COM with the tally) and
READPASS.COM count to the emulated cycles. A tally that is not computed
shows here: one pass over a file compares each of its bytes once, and a
boot whose entry is the last line compares every byte at least once.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import TITLE, changing, computer_name_is, reading

ADDRESS = "00A0C9B92152"
DATABASE = b"".join(b"LAB%03d\t\t00A0C9%06X\r\n" % (n, 0x100000 + 37 * n) for n in range(1, 400)) + \
    b"NEWPC01\t\t" + ADDRESS.encode() + b"\r\n"
FILES = {"ONBTALLY.COM": BUILD / "ONBTALLY.COM", "READPASS.COM": BUILD / "READPASS.COM",
         "REGEDIT.COM": BUILD / "REGEDIT.COM", "WINDOWS/NETNAMES.DB": DATABASE, "TEMP/KEEP.TXT": b""}
ENV = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": ADDRESS}
CASES = [Case("C:\\ONBTALLY.COM", c_files=FILES, env=ENV, stdin=b"\r\n", name="boot"),
         Case("C:\\READPASS.COM C:\\WINDOWS\\NETNAMES.DB", c_files=FILES, name="pass")]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS)


def tallies(stderr):
    return [int(line.split()[1]) for line in stderr.decode("ascii").splitlines() if line.startswith("tally ")]


class TallyInDosBox(unittest.TestCase):
    def test_one_pass_compares_each_byte_once(self):
        r = RESULTS["pass"]
        self.assertEqual((r.status, tallies(r.stderr)), (0, [len(DATABASE)]), r.stderr)

    def test_a_boot_tallies_every_byte_and_names_the_pc_as_onbname_does(self):
        r = RESULTS["boot"]
        self.assertEqual(r.status, 0, r.stderr)
        self.assertEqual(r.stdout, TITLE + reading("C:\\WINDOWS\\NetNames.db") + computer_name_is("NEWPC01") +
                         changing("NEWPC01"))
        counts = tallies(r.stderr)
        self.assertEqual(len(counts), 1, r.stderr)  # one walk: the lookup
        self.assertGreaterEqual(counts[0], len(DATABASE))


if __name__ == "__main__":
    unittest.main()
