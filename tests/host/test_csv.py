"""nncheck /C: a names database written from a spreadsheet's CSV export, each row checked as an entry is."""
import os
import unittest

from scenario import BUILD, Scenario
import expected

NNCHECK = os.path.join(BUILD, "nncheck_asan")
CSV = "C:\\LAB.CSV"
OUT = "C:\\NEW.DB"
HEAD = b"# row 1: the header\r\n"


class CsvExport(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def convert(self, data, *switches):
        self.s.write(CSV, data)
        if self.s.exists(OUT):
            os.remove(self.s.host(OUT))
        return self.s.run([CSV, *switches, "/F:" + OUT], program=NNCHECK)

    def test_rows_become_entries(self):
        cases = [
            ("a spreadsheet's export: a byte order mark, ';', quotes, columns found from the header, an empty row",
             b"\xef\xbb\xbfComputer Name;MAC Address;Workgroup;Description\r\n"
             b"lab01;00-A0-C9-00-00-01;room5;\"Teacher; front \"\"A\"\"\"\r\n"
             b";;;\r\n"
             b"LAB02 ; 00a0c9000002;;\r\n", (),
             b"lab01\t\t00A0C9000001 WORKGROUP=room5 DESCRIPTION=Teacher; front \"A\"\r\n"
             b"\r\n"
             b"LAB02\t\t00a0c9000002\r\n"),
            ("',' and the columns given, in another order; an address not bare stays as it was",
             b"mac,pc,room\n00A0C9000001,LAB01,R1\n00A0.C900.0002,LAB02,R2\n", ("/C:2,1,3",),
             b"LAB01\t\t00A0C9000001 WORKGROUP=R1\r\nLAB02\t\t00A0C9000002 WORKGROUP=R2\r\n"),
            ("the header's description column under another word, rows without one",
             b"Name,Address,Comment\nLAB01,00A0C9000001,\nLAB02,00A0C9000002,spare\n", (),
             b"LAB01\t\t00A0C9000001\r\nLAB02\t\t00A0C9000002 DESCRIPTION=spare\r\n"),
        ]
        for what, data, switches, entries in cases:
            with self.subTest(what):
                r = self.convert(data, "/C", *switches) if not switches else self.convert(data, *switches)
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.stdout.endswith(b"%s written from %s\r\n" % (OUT.encode(), CSV.encode())), r)
                self.assertEqual(self.s.read(OUT), HEAD + entries)

    def test_a_row_with_a_mistake_stops_the_copy(self):
        csv = CSV
        cases = [
            # (what it shows, the rows after a "name,address,workgroup" header, what is told on standard output)
            ("no address", b"LAB01,00A0C9000001,\nLAB02,,\n", "%s(3): the row has no hardware address\r\n" % csv),
            ("no name", b",00A0C9000001,\n", "%s(2): the row has no name\r\n" % csv),
            ("a quoted field that does not end", b"\"LAB01,00A0C9000001,\n",
             "%s(2): a quoted field does not end in the row\r\n" % csv),
            ("a name that would make a comment", b"#LAB01,00A0C9000001,\n",
             "%s(2): %s\r\n" % (csv, expected.NAME_HASH.decode())),
            ("a workgroup with a blank", b"LAB01,00A0C9000001,ROOM 5\n",
             "%s(2): %s\r\n" % (csv, expected.NAME_BLANK.decode())),
        ]
        for what, rows, told in cases:
            with self.subTest(what):
                r = self.convert(b"name,address,workgroup\n" + rows, "/C")
                self.assertEqual((r.status, r.stdout.decode("latin-1")), (1, expected.wrapped(told[:-2]) + "\r\n"), r)
                self.assertEqual(r.stderr, b"Nothing was written to %s.\r\n" % OUT.encode())
                self.assertFalse(self.s.exists(OUT))

    def test_the_check_of_the_rows_names_each_by_its_row(self):
        r = self.convert(b"name,address\nLAB01,00A0C9000001\nLAB02,00A0C9000002\nlab01,00A0C9000003\n", "/C")
        self.assertEqual(r.status, 1, r)
        self.assertTrue(r.stdout.decode("latin-1").startswith(expected.finding(CSV, 4, expected.name_given_already(
            expected.fields("LAB01", "00A0C9000003"), 2, expected.fields("LAB01", "00A0C9000001")))), r)
        self.assertFalse(self.s.exists(OUT))

    def test_the_boot_reads_what_the_export_gave(self):
        r = self.convert(b"Name;Address;Workgroup;Description\nLAB07;00A0C9000007;ROOM5;Teacher's desk\n", "/C")
        self.assertEqual(r.status, 0, r)
        self.s.write("C:\\WINDOWS\\NetNames.db", self.s.read(OUT))
        r = self.s.run(env={"HWA": "00A0C9000007"})
        self.assertEqual(r.status, 0, r)
        with open(self.s.regedit_copy, "rb") as f:
            self.assertEqual(f.read(), expected.script_with(b"LAB07", b"ROOM5", b"Teacher's desk"))

    def test_errors(self):
        cases = [
            ("a header without the columns", b"pc;mac?\nLAB01;00A0C9000001\n", ["/C"],
             b"%s(1): the header names no column of the name (NAME) or of the address (ADDRESS, MAC): give them "
             b"with /C:name,address[,workgroup[,description]].\r\n" % CSV.encode()),
            ("columns that are none", b"name,address\n", ["/C:1"],
             b"/C:1 gives no columns: /C:name,address[,workgroup[,description]], each from 1 to 32.\r\n"),
            ("an empty file", b"", ["/C"], b"%s holds no header line.\r\n" % CSV.encode()),
        ]
        for what, data, switches, told in cases:
            with self.subTest(what):
                r = self.convert(data, *switches)
                self.assertEqual((r.status, r.stderr), (255, told), r)
                self.assertFalse(self.s.exists(OUT))
        self.s.write(CSV, b"name,address\n")
        r = self.s.run([CSV, "/C"], program=NNCHECK)
        self.assertEqual((r.status, r.stderr), (255, b"/C reads a CSV export: it needs /F:file, for the names "
                                                      b"database it writes.\r\n"), r)


if __name__ == "__main__":
    unittest.main()
