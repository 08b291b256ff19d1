"""The names database lookup: which line names the PC, over a table of database files."""
import os
import unittest

from scenario import Scenario
import expected
from expected import PAUSE, TITLE, batch_file, changing, computer_name_is, reading

ADDRESS = "00A0C9123456"
MARK = b"\xef\xbb\xbf"  # UTF-8's byte order mark
READING = reading("C:\\WINDOWS\\NetNames.db")


def padded(head, tail, length):
    """One line of exactly `length` characters (its line feed included): head, blanks, tail."""
    return head + b" " * (length - len(head) - len(tail) - 1) + tail + b"\n"


class Lookup(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def test_which_line_names_the_pc(self):
        a = ADDRESS.encode()
        cases = [
            # (what it shows, database bytes, HWA, name or None for an unlisted PC)
            ("entry as the update process writes it", b"PC01\t\t" + a + b"\r\n", ADDRESS, b"PC01"),
            ("comment at the start", b"#PC09 " + a + b"\r\nPC01 " + a + b"\r\n", ADDRESS, b"PC01"),
            ("comment behind blanks and tabs", b" \t #PC09 " + a + b"\r\nPC01 " + a + b"\r\n", ADDRESS, b"PC01"),
            ("only comments and blank lines", b"# " + a + b"\r\n\r\n  \t\r\n", ADDRESS, None),
            ("empty file", b"", ADDRESS, None),
            ("a remark is no comment: its address matches",
             b"PC02 111111111111 # was " + a + b"\r\nPC01 " + a + b"\r\n", ADDRESS, b"PC02"),
            ("name and address in lower case in the file", b"pc-07\t\t00a0c9123456\r\n", ADDRESS, b"PC-07"),
            ("address in lower case from HWA", b"PC01\t\t" + a + b"\r\n", "00a0c9123456", b"PC01"),
            ("first of two lines wins", b"PC01 " + a + b"\r\nPC02 " + a + b"\r\n", ADDRESS, b"PC01"),
            ("inside a longer address", b"PC03 FF" + a + b"FF\r\nPC01 " + a + b"\r\n", ADDRESS, b"PC03"),
            ("inside a name", a + b"-PC 0\r\n", ADDRESS, a + b"-PC"),
            ("entry with an empty name", b"\t\t" + a + b"\r\n", ADDRESS, a),
            ("a name typed with white space", b"PC 01\t\t" + a + b"\r\n", ADDRESS, b"PC"),
            ("other addresses only", b"PC01 00A0C9123457\r\nPC02 00A0C912345\r\n", ADDRESS, None),
            ("last line without a line break", b"PC09 999\r\nPC01 " + a, ADDRESS, b"PC01"),
            ("carriage returns dropped anywhere", b"P\rC01 00A0C9\r123456\r\n", ADDRESS, b"PC01"),
            ("entries behind a Ctrl-Z are not seen", b"PC09 999\r\n\x1aPC01 " + a + b"\r\n", ADDRESS, None),
            ("an entry before a Ctrl-Z is", b"PC01 " + a + b"\r\n\x1a junk", ADDRESS, b"PC01"),
            ("a line of 2047 characters is one line", padded(b"PCLONG", a, 2047), ADDRESS, b"PCLONG"),
            ("the second piece gives its own first field",
             b"PCA " + b"x" * 2043 + b"PCB " + a + b"\n", ADDRESS, b"PCB"),
            ("an address cut by a piece boundary is not found",
             b"PCA " + b"x" * 2032 + a + b"\n", ADDRESS, None),
            ("a '#' opening a later piece makes it a comment",
             b"PCA " + b"x" * 2043 + b"#PCB " + a + b"\n", ADDRESS, None),
            # The byte order mark an editor may write at the very start.
            ("a byte order mark is no part of the first line", MARK + b"PC01\t\t" + a + b"\r\n", ADDRESS, b"PC01"),
            ("nor of a comment there", MARK + b"#PC09 " + a + b"\r\nPC01 " + a + b"\r\n", ADDRESS, b"PC01"),
            ("a file of the mark alone lists no PC", MARK, ADDRESS, None),
        ]
        for what, database, address, name in cases:
            with self.subTest(what):
                self.s.write("C:\\WINDOWS\\NetNames.db", database)
                r = self.s.run(env={"HWA": address}, stdin=b"\n")
                if name is None:
                    # Handed over to the update process, which ends the run: no name applied.
                    self.assertEqual((r.status, r.stdout), (255, TITLE + READING), r)
                else:
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual(r.stdout, TITLE + READING + computer_name_is(name) + changing(name))
                    self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file(name, address))

    def test_files_and_lines_the_lookup_cannot_read_are_refused(self):
        # One sentence and status 255, nothing added to the file, nothing applied: a UTF-16 file (with its mark,
        # or without, told by the NULs beside its first characters), and a line holding the address that a NUL
        # byte or a byte order mark begins.
        db = "C:\\WINDOWS\\NetNames.db"
        text = "LAB01\t\t00A0C9AAAAAA\r\nLAB02\t\t%s\r\n" % ADDRESS
        cases = [
            ("UTF-16, little-endian, with its mark", b"\xff\xfe" + text.encode("utf-16-le"),
             expected.utf16_refused(db)),
            ("UTF-16, big-endian, with its mark", b"\xfe\xff" + text.encode("utf-16-be"), expected.utf16_refused(db)),
            ("UTF-16 without a mark", text.encode("utf-16-le"), expected.utf16_refused(db)),
            ("a line a NUL byte begins", b"LAB01\t\t00A0C9AAAAAA\r\n\0LAB02\t\t" + ADDRESS.encode() + b"\r\n",
             expected.line_start_refused(2, db, "a NUL byte")),
            ("a byte order mark after the start: two files joined",
             MARK + b"LAB01\t\t00A0C9AAAAAA\r\n" + MARK + b"LAB02\t\t" + ADDRESS.encode() + b"\r\n",
             expected.line_start_refused(2, db, "a byte order mark")),
        ]
        for what, database, message in cases:
            with self.subTest(what):
                self.s.write(db, database)
                r = self.s.run(env={"HWA": ADDRESS, "CHNPREFIX": "LAB", "SERVER": "S", "SHARE": "N", "DRIVE": "H:"},
                               stdin=b"\n")
                self.assertEqual((r.status, r.stderr), (255, message + PAUSE), r)
                self.assertEqual(self.s.read(db), database)
                self.assertFalse(self.s.exists("C:\\TEMP\\onbname.bat"))
        # Such a line that holds another PC's address is passed over, as before.
        self.s.write(db, b"\0LAB01\t\t00A0C9AAAAAA\r\nLAB02\t\t" + ADDRESS.encode() + b"\r\n")
        r = self.s.run(env={"HWA": ADDRESS})
        self.assertEqual((r.status, r.stdout), (0, TITLE + READING + computer_name_is("LAB02") + changing("LAB02")), r)

    def test_a_registry_editor_the_interpreter_cannot_find_ends_the_run(self):
        # Searched as the interpreter searches: the current folder, then each folder of PATH, .COM and .EXE.
        self.s.write("C:\\WINDOWS\\NetNames.db", b"LAB02\t\t" + ADDRESS.encode() + b"\r\n")
        os.remove(self.s.host("C:\\WINDOWS\\REGEDIT.EXE"))
        self.s.write("D:\\TOOLS\\REGEDIT.COM", b"") if "D" in self.s.drives else None
        for path, found in [("C:\\WINDOWS", False), ("C:\\NOWHERE;C:\\TOOLS", False),
                            ("C:\\NOWHERE;C:\\TOOLS\\", True), ("C:\\BIN;C:\\TOOLS;C:\\X", True)]:
            with self.subTest(path=path):
                self.s.write("C:\\TOOLS\\REGEDIT.COM" if found else "C:\\TOOLS\\REGEDIT.TXT", b"")
                r = self.s.run(env={"HWA": ADDRESS, "ONBNAME_DOS_PATH": path}, stdin=b"\n")
                if found:
                    self.assertEqual(r.status, 0, r)
                    self.assertTrue(self.s.exists("C:\\TEMP\\onbname.bat"))
                    os.remove(self.s.host("C:\\TEMP\\onbname.bat"))
                    os.remove(self.s.host("C:\\TOOLS\\REGEDIT.COM"))
                else:
                    self.assertEqual((r.status, r.stderr), (255, expected.REGEDIT_NOT_FOUND + PAUSE), r)
                    self.assertNotIn(b"Changing computername", r.stdout)
                    self.assertEqual(os.listdir(self.s.host("C:\\TEMP")), [])
                    self.assertEqual(self.s.logged(), [])

    def test_chn_skips_the_database(self):
        # The database is not read at all: a file of 32-character names would be refused.
        self.s.write("C:\\WINDOWS\\NetNames.db", b"N" * 32 + b" 00A0C9123456\r\n")
        r = self.s.run(env={"CHN": "lab-pc7", "HWA": ADDRESS})
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stdout, TITLE + changing("lab-pc7"))
        self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("lab-pc7", ADDRESS))


if __name__ == "__main__":
    unittest.main()
