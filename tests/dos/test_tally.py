#!/usr/bin/env python3
"""test_tally.py: the benchmark's instruction counts in headless DOSBox: the tally of the bytes the walk's string instructions compare, in a boot and in one plain read and search pass; the places a boot's walk judges in full on files dense in the address's own digits.

DOSBox's normal core charges REPNE SCASB's iterations next to nothing
(REPE CMPSB's about a cycle each, as its emulated time shows), so the
benchmark adds what ONBTALLY.COM (ONBNAME.COM with the tally) and
READPASS.COM count of the first to the emulated cycles. A tally that is not computed
shows here: one pass over a file compares each of its bytes once, and a
boot whose entry is the last line compares every byte at least once.
ONBTALLY.COM also tells how many places its walk judged in full (read
the text around them byte by byte) and how many its search held against
the whole text in the string instructions: on lines that hold the
address's digit repeated, where the search stops on every line, each line
is held against the text about once and passed over past the byte that
stops it, and no line is judged in full.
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
LINES = 400


def dense(address):
    """LINES lines of ten of address's digits and another pair, none of them address; its entry last."""
    pairs = ((37 * n) % 255 + 1 for n in range(LINES))
    body = b"".join(b"LAB%03d  %s%02X\r\n" % (100 + n, address[:10].encode(), p if p != int(address[10:], 16) else p + 1)
                    for n, p in enumerate(pairs))
    return body + b"NEWPC01\t\t" + address.encode() + b"\r\n"


DENSE = {"zeros": "000000000000", "0a": "0A0A0A0A0A0A"}
CASES = [Case("C:\\ONBTALLY.COM", c_files=FILES, env=ENV, stdin=b"\r\n", name="boot"),
         Case("C:\\READPASS.COM C:\\WINDOWS\\NETNAMES.DB", c_files=FILES, name="pass")] + \
    [Case("C:\\ONBTALLY.COM", c_files=dict(FILES, **{"WINDOWS/NETNAMES.DB": dense(address)}),
          env=dict(ENV, HWA=address), stdin=b"\r\n", name=shape) for shape, address in DENSE.items()]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS)


def tallies(stderr, what="tally"):
    return [int(line.split()[1]) for line in stderr.decode("ascii").splitlines() if line.startswith(what + " ")]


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

    def test_dense_lines_are_passed_over_in_one_look(self):
        for shape in DENSE:
            with self.subTest(shape):
                r = RESULTS[shape]
                self.assertEqual(r.status, 0, r.stderr)
                self.assertIn(computer_name_is("NEWPC01"), r.stdout)
                judged, checks = tallies(r.stderr, "judged"), tallies(r.stderr, "checks")
                self.assertEqual((len(judged), len(checks)), (1, 1), r.stderr)
                self.assertLessEqual(judged[0], 2, r.stderr)  # the entry's own line, and no other
                self.assertLessEqual(checks[0], 2 * LINES, r.stderr)

if __name__ == "__main__":
    unittest.main()
