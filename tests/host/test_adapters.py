"""A network report that gives several adapters' addresses: each looked up, the deciding one (the last pair) first."""
import os
import unittest

from scenario import Scenario
import expected
from expected import TITLE, batch_file, changing, computer_name_is, dry_listed, hardware_address, script_with

DB = "C:\\WINDOWS\\NetNames.db"
READING = expected.reading(DB)
UPDATE_ENV = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "CHNPREFIX": "LAB"}
DOCK, CARD, WIFI = "00A0C9000001", "00A0C9000002", "00A0C9000003"


def report(*addresses):
    """A report in which each address is an adapter's line, the last one deciding; a computer name's pair first."""
    return (b"Computer name             \\\\OLDNAME\r\n"
            + b"".join(b"Network card address      \\\\%s\r\n" % a.encode() for a in addresses))


class SeveralAdapters(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def boot(self, database, addresses, args=(), env=None):
        self.s.write(DB, database)
        self.s.net_report(report(*addresses))
        for path in (self.s.regedit_copy, self.s.host("C:\\TEMP\\onbname.bat")):
            if os.path.exists(path):
                os.remove(path)
        return self.s.run(list(args), env=env, stdin=b"\n")

    def test_the_first_address_listed_names_the_pc(self):
        cases = [
            # (what it shows, database, the report's addresses, name, the address that matched)
            ("the deciding address listed", b"LAB01 %s\r\nLAB02 %s\r\n" % (DOCK.encode(), CARD.encode()),
             [DOCK, CARD], "LAB02", CARD),
            ("only an earlier adapter's listed: it matches, and is HWA", b"LAB01 %s\r\n" % DOCK.encode(),
             [DOCK, CARD], "LAB01", DOCK),
            ("three adapters, the first one alone listed, in a joined notation", b"LAB03 00-A0-C9-00-00-01\r\n",
             [DOCK, WIFI, CARD], "LAB03", DOCK),
            ("the earlier adapters in the report's order", b"LAB04 %s\r\nLAB05 %s\r\n" % (WIFI.encode(), DOCK.encode()),
             [DOCK, WIFI, CARD], "LAB05", DOCK),
            ("the same address twice in the report", b"LAB06 %s\r\n" % CARD.encode(), [CARD, CARD], "LAB06", CARD),
        ]
        for what, database, addresses, name, matched in cases:
            with self.subTest(what):
                r = self.boot(database, addresses)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + READING + computer_name_is(name) + changing(name))
                # The line tells the deciding address, as with one adapter.
                self.assertEqual(r.stderr, hardware_address(addresses[-1]))
                with open(self.s.regedit_copy, "rb") as f:
                    self.assertEqual(f.read(), script_with(name))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file(name, matched))

    def test_an_unlisted_pc_is_numbered_under_the_deciding_address(self):
        self.s.mkdir("H:\\") if "H" in self.s.drives else None
        database = b"LAB01 00A0C9FFFFFF\r\n"
        r = self.boot(database, [DOCK, CARD], env=UPDATE_ENV)
        self.assertTrue(r.halted, r)
        self.assertEqual(self.s.read(DB)[:len(database)], database)
        self.assertEqual(self.s.read(DB)[len(database):].rstrip(b" \r\n") + b"\r\n", expected.entry("LAB02", CARD))

    def test_the_dry_run_tells_which_address_matched(self):
        cases = [
            (b"LAB01 %s\r\n" % DOCK.encode(), [DOCK, CARD], env := None,
             b"Address %s matched; the report also gave %s\r\n" % (DOCK.encode(), CARD.encode())
             + computer_name_is("LAB01") + dry_listed("LAB01", 1, "LAB01")),
            (b"LAB02 %s\r\n" % CARD.encode(), [DOCK, WIFI, CARD], None,
             b"Address %s matched; the report also gave %s %s\r\n" % (CARD.encode(), DOCK.encode(), WIFI.encode())
             + computer_name_is("LAB02") + dry_listed("LAB02", 1, "LAB02")),
            (b"LAB01 00A0C9FFFFFF\r\n", [DOCK, CARD], UPDATE_ENV,
             b"No address matched; the report gave %s %s\r\n" % (CARD.encode(), DOCK.encode())
             + expected.dry_numbered("LAB02")),
            # One address: the dry run reads as it always has.
            (b"LAB01 %s\r\n" % CARD.encode(), [CARD], None, computer_name_is("LAB01") + dry_listed("LAB01", 1, "LAB01")),
        ]
        for database, addresses, env, told in cases:
            with self.subTest(addresses=addresses, database=database):
                r = self.boot(database, addresses, ["/N"], env)
                # The dry run's whole answer on standard output: the report's deciding address first.
                self.assertEqual(r.stdout, TITLE + expected.hardware_address(addresses[-1]) + READING + told, r)
                self.assertFalse(os.path.exists(self.s.regedit_copy))


if __name__ == "__main__":
    unittest.main()
