"""The hardware address: from HWA, or picked out of the network client's report."""
import unittest

from scenario import Scenario
import expected
from expected import (PAUSE, TITLE, batch_file, blank_at, changing, digit_count, hardware_address, hwa_refused,
                      looks_like_digit, mixed, no_address_in_report, no_hardware_address, not_hex, not_run, report_refused, NO_NOTATION)

REPORT = b"Network card address      \\\\00A0C9123456\r\n"


class HardwareAddress(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)
        self.s.write("C:\\WINDOWS\\NetNames.db", b"")

    def test_report_parser(self):
        cases = [
            # (what it shows, report bytes, address taken)
            ("label, blanks, the pair", b"Network card address      \\\\0012AB34CD56\r\n", b"0012AB34CD56"),
            ("label lines around it",
             b"Computer name    \\\\LAB\r\nUser name    STUDENT\r\nCard    \\\\0012AB34CD56\r\nWorkgroup  LAB3\r\n",
             b"0012AB34CD56"),
            ("ends at a blank", b"Card \\\\0012AB34CD56 (active)\r\n", b"0012AB34CD56"),
            ("in pairs joined by '-'", b"Card \\\\00-12-AB-34-CD-56\r\n", b"00-12-AB-34-CD-56"),
            ("in groups of four joined by '-'", b"Card \\\\0012-AB34-CD56\r\n", b"0012-AB34-CD56"),
            ("the later pair decides", b"A \\\\111111111111\r\nB \\\\222222222222\r\n", b"222222222222"),
            ("a last pair followed by a blank empties it", b"A \\\\111111111111\r\nB \\\\ 22\r\n", b""),
            ("a last pair followed by the line break", b"A \\\\111111111111\r\nB \\\\\r\n", b""),
            ("no pair", b"Computer name  LAB\r\nUser name  STUDENT\r\n", b""),
            ("single backslashes only", b"Card \\0012AB34CD56\\\r\n", b""),
            ("empty report", b"", b""),
            ("no final line break", b"Card \\\\0012AB34CD56", b"0012AB34CD56"),
            ("carriage returns dropped", b"Card \\\\0012AB\r34CD56\r\n", b"0012AB34CD56"),
            ("nothing behind a Ctrl-Z", b"A \\\\111111111111\r\n\x1aB \\\\222222222222\r\n", b"111111111111"),
            ("case kept", b"Card \\\\00a0c9123456\r\n", b"00a0c9123456"),
        ]
        for what, report, address in cases:
            with self.subTest(what):
                self.s.net_report(report)
                # CHN names the PC, so an empty address still ends in a batch file that shows it.
                r = self.s.run(env={"CHN": "PC01"})
                self.assertEqual(r.status, 0, r)
                # Without an address the operator reads why: the report's first line, as text mode reads it.
                first = report.split(b"\x1a")[0].replace(b"\r", b"").split(b"\n")[0]
                why = b"" if address or not report else no_address_in_report(first)
                self.assertEqual(r.stderr, why + hardware_address(address))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("PC01", address))
                self.assertFalse(self.s.exists("C:\\TEMP\\$onetn$.$$$"))

    def test_report_texts_that_are_no_address_are_refused(self):
        # The deciding line is the last with a pair, also after a good one;
        # the value is quoted whole with what is wrong with it.
        cases = [
            (b"Card \\\\\\0012AB34CD56\r\n", b"\\0012AB34CD56", not_hex("\\", 1)),
            (b"Card \\\\AB\\\\CD tail\r\n", b"AB\\\\CD", not_hex("\\", 3)),
            (b"Card \\\\0012AB\t34CD56\r\n", b"0012AB", digit_count(6)),
            (b"A \\\\00A0C9123456\r\nB \\\\0A0C9123456\r\n", b"0A0C9123456", digit_count(11)),
            (b"Card \\\\00-A0:C9-65-43-25\r\n" + b"x" * 3000 + b"\r\n", b"00-A0:C9-65-43-25", mixed("-", ":")),
        ]
        for report, text, reason in cases:
            with self.subTest(report=report[:40]):
                self.s.net_report(report)
                r = self.s.run(env={"CHN": "PC01"}, stdin=b"\n")
                self.assertEqual((r.status, r.stderr), (255, report_refused(text, reason) + PAUSE), r)
                self.assertFalse(self.s.exists("C:\\TEMP\\onbname.bat"))
                self.assertFalse(self.s.exists("C:\\TEMP\\$onetn$.$$$"))

    def test_hwa_in_a_notation_is_taken_as_set(self):
        for hwa in ("00a0c9123456", "00-A0-C9-12-34-56", "00:a0:c9:12:34:56", "00A0.C912.3456", "00a0-c912-3456"):
            with self.subTest(hwa=hwa):
                r = self.s.run(env={"HWA": hwa, "CHN": "PC01"})
                self.assertEqual((r.status, r.stdout, r.stderr),
                                 (0, TITLE + changing("PC01"), b""))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("PC01", hwa))
                self.assertFalse(any(line.startswith("net:") for line in self.s.logged()))

    def test_hwa_that_is_no_address_is_refused_before_anything(self):
        # A mistyped address would take another PC's name where it stands
        # inside that PC's address, or go into the shared file as junk.
        self.s.write("C:\\WINDOWS\\NetNames.db", b"LAB01\t\t00A0C9123456\r\n")
        cases = [
            ("0A0C9123456", digit_count(11)), ("A0C9123456", digit_count(10)), ("C91234", digit_count(6)),
            ("XYZ", not_hex("X", 1)), ("O0A0C9123456", looks_like_digit("O", 1, "0")),
            ("00A0C9123456X", not_hex("X", 13)), ("00-A0-C9-12-34", digit_count(10)),
            ("00:A0:C9:12:34:5", digit_count(11)), ("00-A0:C9-65-43-25", mixed("-", ":")),
            ("00A0C912-3456", NO_NOTATION), ("00A0C9 123456", blank_at(7)), (" 12 ", blank_at(1)),
            ("00-A0-C9-12-34-56-78", digit_count(14)),
        ]
        for hwa, reason in cases:
            with self.subTest(hwa=hwa):
                r = self.s.run(env={"HWA": hwa}, stdin=b"\n")
                self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE, hwa_refused(hwa, reason) + PAUSE), r)
                self.assertFalse(self.s.exists("C:\\TEMP\\onbname.bat"))
                self.assertEqual(self.s.logged(), [])

    def test_no_report_when_net_cannot_run(self):
        # The interpreter fails to start for the report (the first command),
        # so the address stays empty and the operator reads why; CHN names
        # the PC, and the Registry Editor (the second command) runs.
        self.s.net_report(REPORT)
        r = self.s.run(env={"CHN": "PC01", "ONBNAME_FAULT": "exec:1"})
        self.assertEqual((r.status, r.stderr), (0, not_run("net config /yes > C:\\TEMP\\$onetn$.$$$",
                                                           "Not enough memory") + hardware_address("")), r)
        self.assertEqual(self.s.logged(), ["command: regedit C:\\TEMP\\onbname.reg > NUL",
                                           "regedit: C:\\TEMP\\onbname.reg"])
        self.assertFalse(self.s.exists("C:\\TEMP\\$onetn$.$$$"))

    def test_the_network_client_missing_shows_in_the_message(self):
        # The interpreter's own line lands in the report when net is not on the PATH; with CHN the run goes on.
        r = self.s.run(env={"CHN": "PC01", "ONBNAME_BIN": self.s.root})
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stderr, no_address_in_report("Bad command or file name") + hardware_address(""))
        # Without CHN the advice is PATH's, not HWA's; any other first line keeps HWA's.
        r = self.s.run(env={"ONBNAME_BIN": self.s.root}, stdin=b"\n")
        self.assertEqual((r.status, r.stderr), (255, no_address_in_report("Bad command or file name")
                                                + hardware_address("") + no_hardware_address(True) + PAUSE), r)
        self.s.net_report(b"Bad news: no adapter\r\n")
        r = self.s.run(stdin=b"\n")
        self.assertEqual((r.status, r.stderr), (255, no_address_in_report("Bad news: no adapter")
                                                + hardware_address("") + no_hardware_address() + PAUSE), r)
        # An empty report: the client did not run (too little memory, or an interpreter that says nothing when
        # it cannot find it) or wrote nothing; no advice to set HWA.
        self.s.net_report(b"")
        r = self.s.run(stdin=b"\n")
        self.assertEqual((r.status, r.stderr), (255, hardware_address("")
                                                + no_hardware_address(advice=expected.EMPTY_REPORT) + PAUSE), r)


if __name__ == "__main__":
    unittest.main()
