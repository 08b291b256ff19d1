#!/usr/bin/env python3
"""test_nncheck.py: NNCHECK.COM, the names database checker, in headless DOSBox.

One DOSBox session runs every case: a database full of faults on a drive that
refuses writes (mistakes first, then the notes summed up, or each with /V),
its normalised copy written to another drive (/F:), a clean one found
through WINDIR, a missing one, /?, and the query for a listed PC (with the
findings of its entry) and an unlisted one, a malformed address and a bad
switch. Takes the programs from the build folder (dosbox.BUILD).
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import (BYTE_ORDER_MARK, NAME_CHARACTER, CTRL_Z_BEFORE_TEXT, SPACED_COMMENT, address_refused, blank_in_name,
                      copy_written, couldnt_open, joined_notes,
                      counted_in_comment, fields, finding, found_first, listed, listed_already, looks_like_digit,
                      name_given_already, name_refused, nncheck_usage_line, not_an_address, not_listed,
                      read_in_pieces, separated, summary)

FAULTY = (b"\xef\xbb\xbf# lab 3\r\n"
          b"  # LAB05 retired\r\n"
          b"PC01\t\t00A0C9123456\r\n"
          b"pc02 00a0c9123456\r\n"
          b"PC03 00A0C9000003 # was 00A0C9000004\r\n"
          b"PC04 00A0C9000004\r\n"
          b"pc01 00A0C9000005\r\n"
          b"PC|06 00-A0-C9-00-00-06\r\n"
          b"LAB 52  00A0C9FD7FE4\r\n"
          b"PC11 00A0CO1963C5\r\n"
          + b"PC07 00A0C9000007 #" + b" " * 2028 + b"PC08 00A0C9000008\r\n"
          b"PC09 00A0C9000009\r\n"
          b"PC12 00a0.c9fd.7f12 00 A0 C9 00 00 13\r\n"
          b"\x1aPC10 00A0C9000010\r\n")
CLEAN = b"# lab 3\r\nPC01\t\t00A0C9123456\r\nPC02\t\t00A0C9654321\r\n"
QUERY = b"LAB01\t\t00A0C9000001\r\nLAB02\t\t00-A0-C9-00-00-02\r\n  #LAB03\t\t00A0C9000003\r\n"
# Several blocks of NNCHECK's walk, where every line is read.
MANY = b"".join(b"LAB%02d\t\t00-A0-C9-00-%02X-%02X\r\n" % (n, n >> 8, n & 255) for n in range(1, 401))

# The tables far from full of small ones: 1000 different addresses and names, and the findings that need them
# (a remark that the lookup finds an address in, at line 1; a second line for the first line's address at line
# 1000; and for the second line's name at line 1001).
THOUSAND = (b"PC0001 00A0C9000001 # was 00A0C9000500\r\n"
            + b"".join(b"PC%04d 00A0C90%05d\r\n" % (n, n) for n in range(2, 1000))
            + b"PC1000 00A0C9000001\r\nPC0002 00A0C9001001\r\n")

def nncheck(name, command, env=None, d_files=None, c_files=None):
    files = {"NNCHECK.COM": BUILD / "NNCHECK.COM"}
    files.update(c_files or {})
    return Case(command, c_files=files, d_files=d_files, env=env or {}, name=name)


CASES = [
    nncheck("faulty", "C:\\NNCHECK.COM D:\\NAMES.DB", env={"CHNPREFIX": "lab"}, d_files={"NAMES.DB": FAULTY}),
    nncheck("each note", "C:\\NNCHECK.COM D:\\NAMES.DB /V", env={"CHNPREFIX": "lab"}, d_files={"NAMES.DB": FAULTY}),
    nncheck("copy", "C:\\NNCHECK.COM D:\\NAMES.DB /F:C:\\NAMES.NEW", env={"CHNPREFIX": "lab"},
            d_files={"NAMES.DB": FAULTY}),
    nncheck("clean", "C:\\NNCHECK.COM", env={"WINDIR": "C:\\WINDOWS"}, c_files={"WINDOWS/NETNAMES.DB": CLEAN}),
    nncheck("missing", "C:\\NNCHECK.COM C:\\NONE.DB"),
    nncheck("usage", "C:\\NNCHECK.COM /?"),
    nncheck("listed", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00a0c9000002", d_files={"NAMES.DB": QUERY}),
    nncheck("numbered", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00-A0-C9-00-00-03", env={"CHNPREFIX": "lab"},
            d_files={"NAMES.DB": QUERY}),
    nncheck("malformed", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00A0CO1963C5", d_files={"NAMES.DB": QUERY}),
    nncheck("in pieces", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00A0C9000008", d_files={"NAMES.DB": FAULTY}),
    nncheck("behind pieces", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00A0C9000009", d_files={"NAMES.DB": FAULTY}),
    nncheck("behind Ctrl-Z", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00A0C9000010", env={"CHNPREFIX": "lab"},
            d_files={"NAMES.DB": FAULTY}),
    nncheck("last of many", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00A0C9000190", d_files={"NAMES.DB": MANY}),
    nncheck("after many", "C:\\NNCHECK.COM D:\\NAMES.DB /A:00A0C9000191", env={"CHNPREFIX": "lab"},
            d_files={"NAMES.DB": MANY}),
    nncheck("switch", "C:\\NNCHECK.COM /X"),
    nncheck("thousand", "C:\\NNCHECK.COM D:\\NAMES.DB", d_files={"NAMES.DB": THOUSAND}),
    # A spreadsheet's export, on the read-only drive; the database written to C:.
    nncheck("csv", "C:\\NNCHECK.COM D:\\LAB.CSV /C /F:C:\\LAB.DB", d_files={"LAB.CSV": b"\xef\xbb\xbfName;MAC;Workgroup\r\n"
            b"LAB01;00-A0-C9-00-00-01;\"ROOM5\"\r\nLAB02;00A0C9000002;\r\n"}),
    nncheck("csv refused", "C:\\NNCHECK.COM D:\\LAB.CSV /C /F:C:\\LAB.DB",
            d_files={"LAB.CSV": b"Name,MAC\r\nLAB01,00A0C9000001\r\nLAB02,\r\n"}),
]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS, backends=("dosbox", "freedos"))


class NncheckInDosBox(unittest.TestCase):
    DB = "D:\\NAMES.DB"
    MISTAKES = [
        (2, counted_in_comment(SPACED_COMMENT, "LAB05", "LAB")),
        (4, listed_already(fields("PC02", "00A0C9123456"), 3, fields("PC01", "00A0C9123456"))),
        (6, found_first(fields("PC04", "00A0C9000004"), 5, fields("PC03", "00A0C9000003"), "PC03")),
        (7, name_given_already(fields("PC01", "00A0C9000005"), 3, fields("PC01", "00A0C9123456"))),
        (8, name_refused(fields("PC|06", "00-A0-C9-00-00-06"), NAME_CHARACTER)),
        (9, blank_in_name(fields("LAB", "52", "00A0C9FD7FE4"), "LAB")),
        (10, not_an_address(fields("PC11", "00A0CO1963C5"), looks_like_digit("O", 6, "0"))),
        (11, read_in_pieces(2)),
        (14, CTRL_Z_BEFORE_TEXT),
    ]
    NOTES = [(1, BYTE_ORDER_MARK),
             (8, separated(fields("PC|06", "00-A0-C9-00-00-06"), "-", "00A0C9000006")),
             (13, separated(fields("PC12", "00A0.C9FD.7F12"), ".", "00A0C9FD7F12"))]

    def test_faulty_database_on_a_read_only_drive(self):
        # The address split by blanks is PC12's second: a remark without '#', which only the first would be.
        r = RESULTS["faulty"]
        self.assertEqual((r.status, r.stderr), (1, b""), r)
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), "\r\n".join(
            [finding(self.DB, *f) for f in self.MISTAKES]
            + [finding(self.DB, *self.NOTES[0]), joined_notes(self.DB, 2, [8, 13]),
               summary(self.DB, 13, 12, 9, 3, numbering=("LAB01", 1)), ""]).split("\r\n"))
        self.assertEqual(r.read("D", "\\NAMES.DB"), FAULTY)
        r = RESULTS["each note"]
        self.assertEqual(r.status, 1, r)
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), "\r\n".join(
            [finding(self.DB, *f) for f in self.MISTAKES + self.NOTES]
            + [summary(self.DB, 13, 12, 9, 3, numbering=("LAB01", 1)), ""]).split("\r\n"))

    def test_the_copy_with_the_notes_mended(self):
        r = RESULTS["copy"]
        self.assertEqual((r.status, r.stderr), (1, b""), r)
        # The addresses bare and upper case, as onbname writes them: two joined, one bare in lower case.
        self.assertTrue(r.stdout.endswith((copy_written("C:\\NAMES.NEW", 3, 0, mark=True) + "\r\n").encode()), r)
        self.assertEqual(r.read("C", "\\NAMES.NEW"),
                         FAULTY[3:].replace(b"00-A0-C9-00-00-06", b"00A0C9000006").replace(b"00a0.c9fd.7f12",
                                                                                          b"00A0C9FD7F12")
                         .replace(b"pc02 00a0c9123456", b"pc02 00A0C9123456"))
        self.assertEqual(r.read("D", "\\NAMES.DB"), FAULTY)

    def test_a_names_database_from_a_csv_export(self):
        r = RESULTS["csv"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertEqual(r.stdout, summary("D:\\LAB.CSV", 3, 2).encode() + b"\r\n"
                         + b"C:\\LAB.DB written from D:\\LAB.CSV\r\n")
        self.assertEqual(r.read("C", "\\LAB.DB"), b"# row 1: the header\r\nLAB01\t\t00A0C9000001 WORKGROUP=ROOM5\r\n"
                         b"LAB02\t\t00A0C9000002\r\n")
        r = RESULTS["csv refused"]
        self.assertEqual((r.status, r.stdout, r.stderr), (1, b"D:\\LAB.CSV(3): the row has no hardware address\r\n",
                                                          b"Nothing was written to C:\\LAB.DB.\r\n"), r)
        self.assertIsNone(r.read("C", "\\LAB.DB"))

    def test_clean_database_through_windir(self):
        r = RESULTS["clean"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertEqual(r.stdout, (summary("C:\\WINDOWS\\NetNames.db", 3, 2) + "\r\n").encode())

    def test_a_thousand_addresses_and_names(self):
        r = RESULTS["thousand"]
        self.assertEqual((r.status, r.stderr), (1, b""), r)
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), "\r\n".join([
            finding(self.DB, 500, found_first(fields("PC0500", "00A0C9000500"), 1, fields("PC0001", "00A0C9000001"),
                                              "PC0001")),
            finding(self.DB, 1000, listed_already(fields("PC1000", "00A0C9000001"), 1,
                                                  fields("PC0001", "00A0C9000001"))),
            finding(self.DB, 1001, name_given_already(fields("PC0002", "00A0C9001001"), 2,
                                                      fields("PC0002", "00A0C9000002"))),
            summary(self.DB, 1001, 1001, 3), ""]).split("\r\n"))

    def test_missing_database(self):
        r = RESULTS["missing"]
        self.assertEqual((r.status, r.stdout), (255, b""), r)
        self.assertEqual(r.stderr, couldnt_open("C:\\NONE.DB", "read"))

    def test_usage(self):
        r = RESULTS["usage"]
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        self.assertTrue(r.stdout.startswith(nncheck_usage_line("C:\\NNCHECK.COM")), r)
        self.assertTrue(r.stdout.endswith(b"Limits: 1023 different addresses, 1023 different names, 65535 lines.\r\n"),
                        r)

    def test_query(self):
        for name, status, out, err in [
            ("listed", 0, listed("LAB02", 2) + "\r\n" + finding("D:\\NAMES.DB", 2, separated(
                fields("LAB02", "00-A0-C9-00-00-02"), "-", "00A0C9000002")) + "\r\n", b""),
            ("numbered", 1, not_listed("LAB04") + "\r\n", b""),
            ("malformed", 255, "", address_refused("00A0CO1963C5", looks_like_digit("O", 6, "0"))),
            # The byte order mark, a line read in pieces, a Ctrl-Z and many blocks, as the boot reads them.
            # A mistake bears on the answer: status 1.
            ("in pieces", 1, listed("PC08", 11) + "\r\n" + finding("D:\\NAMES.DB", 11, read_in_pieces(2)) + "\r\n",
             b""),
            ("behind pieces", 0, listed("PC09", 12) + "\r\n", b""),
            ("behind Ctrl-Z", 1, not_listed("LAB01") + "\r\n", b""),
            ("last of many", 0, listed("LAB400", 400) + "\r\n" + finding("D:\\NAMES.DB", 400, separated(
                fields("LAB400", "00-A0-C9-00-01-90"), "-", "00A0C9000190")) + "\r\n", b""),
            ("after many", 1, not_listed("LAB401") + "\r\n", b""),
            ("switch", 255, "", b"The switch /X is not known (C:\\NNCHECK.COM /? shows the usage).\r\n"),
        ]:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual((r.status, r.stdout.decode("latin-1"), r.stderr), (status, out, err), r)


if __name__ == "__main__":
    unittest.main()
