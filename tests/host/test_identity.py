"""The hardware address: from HWA, or picked out of the network client's report."""
import unittest

from scenario import Scenario
from expected import TITLE, batch_file, changing, hardware_address, no_address_in_report, not_run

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
            ("three backslashes", b"Card \\\\\\0012AB34CD56\r\n", b"\\0012AB34CD56"),
            ("a further pair is part of it", b"Card \\\\AB\\\\CD tail\r\n", b"AB\\\\CD"),
            ("ends at a blank", b"Card \\\\0012AB34CD56 (active)\r\n", b"0012AB34CD56"),
            ("ends at a tab", b"Card \\\\0012AB\t34CD56\r\n", b"0012AB"),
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
                why = b"" if address else no_address_in_report(first)
                self.assertEqual(r.stderr, why + hardware_address(address))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("PC01", address))
                self.assertFalse(self.s.exists("C:\\TEMP\\$onetn$.$$$"))

    def test_hwa_is_taken_as_set(self):
        for hwa in ("00a0c9123456", " 12 "):
            with self.subTest(hwa=hwa):
                r = self.s.run(env={"HWA": hwa, "CHN": "PC01"})
                self.assertEqual((r.status, r.stdout, r.stderr),
                                 (0, TITLE + changing("PC01"), b""))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("PC01", hwa))
                self.assertFalse(any(line.startswith("net:") for line in self.s.logged()))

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
        # The interpreter's own line lands in the report when net is not on the PATH.
        r = self.s.run(env={"CHN": "PC01", "ONBNAME_BIN": self.s.root})
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stderr, no_address_in_report("Bad command or file name") + hardware_address(""))


if __name__ == "__main__":
    unittest.main()
