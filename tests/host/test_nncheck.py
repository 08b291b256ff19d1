"""nncheck, the names database checker: its findings over a table of small databases, and its errors."""
import os
import unittest

from scenario import BUILD, Scenario
from expected import (CTRL_Z_BEFORE_TEXT, LONG_COMMENT, SPACED_COMMENT, couldnt_open, counted_in_comment, finding,
                      found_first, listed_already, name_given_already, name_refused, not_an_address, not_set,
                      read_in_pieces, summary, usage_line)

NNCHECK = os.path.join(BUILD, "nncheck_asan")
DB = "C:\\WINDOWS\\NetNames.db"


def padded(head, tail):
    """One line whose first lookup read (2047 characters) is head and blanks; tail is read as a second piece."""
    return head + b" " * (2047 - len(head)) + tail


# (what it shows, database bytes, extra environment, (lines, entries) of the summary, findings as (line, text)).
# Lines count up to a Ctrl-Z; entries count per lookup read (the long line gives two).
CASES = [
    ("a clean database",
     b"# lab 3, room 5\r\n"
     b"\r\n"
     b"PC01\t\t00A0C9123456\r\n"
     b"pc02 00a0c9654321   # the teacher's PC\r\n"
     b"LAB07\t\t00A0C9000007\r\n"
     b"#LAB08 retired\r\n"
     b"ABCDEFGHIJKLMNO 00A0C9000015\r\n"
     b"\x1a",  # an editor's end-of-file mark, nothing behind it
     {"CHNPREFIX": "lab"}, (7, 4), []),
    ("an address found first in an earlier line",
     b"PC02 00A0C9111111 # was 00A0C9123456\r\n"
     b"A00A0C9654321 00A0C9222222\r\n"
     b"PC01 00A0C9123456\r\n"
     b"PC03 00A0C9654321\r\n",
     {}, (4, 4), [(3, found_first("00A0C9123456", 1, "PC02")), (4, found_first("00A0C9654321", 2, "A00A0C9654321"))]),
    ("the same address twice, in either case",
     b"PC01 00A0C9123456\r\nPC02\t00a0c9123456\r\n",
     {}, (2, 2), [(2, listed_already("00A0C9123456", 1))]),
    ("the same name for two addresses, in either case; for one address it is the address that is told",
     b"PC01 00A0C9000001\r\npc01 00A0C9000002\r\nPc01 00A0C9000001\r\n",
     {}, (3, 3), [(2, name_given_already("PC01", 1)), (3, listed_already("00A0C9000001", 1))]),
    ("names that cannot be NetBIOS names or that the batch file cannot carry",
     b"ABCDEFGHIJKLMNOP 00A0C9000001\r\nPC*1 00A0C9000002\r\nPC|3 00A0C9000003\r\nPC>4 00A0C9000004\r\n"
     b"PC\xe95 00A0C9000005\r\n",
     {}, (5, 5), [(1, "the name ABCDEFGHIJKLMNOP cannot be a NetBIOS computer name "
              "(A computer name has at most 15 characters)"),
          (2, "the name PC*1 cannot be a NetBIOS computer name "
              "(A computer name cannot hold \\ / : * ? \" < > | ; , = + [ ])"),
          (3, name_refused("PC|3")),
          (4, name_refused("PC>4"))]),
    ("addresses that are not 12 hexadecimal digits, and entries without one",
     b"PC01 00-A0-C9-00-00-01\r\nPC02 00:A0:C9:00:00:02\r\nPC03 00A0C900003\r\nPC04 00A0C90000G4\r\n"
     b"PC05\r\n\t\t00A0C9000006\r\n",
     {}, (6, 6), [(1, not_an_address("00-A0-C9-00-00-01")),
          (2, not_an_address("00:A0:C9:00:00:02")),
          (3, not_an_address("00A0C900003")),
          (4, not_an_address("00A0C90000G4")),
          (5, "no hardware address follows the name PC05"),
          (6, "the entry has no name: the lookup takes its address 00A0C9000006 as the name")]),
    ("entries behind a Ctrl-Z",
     b"PC01 00A0C9000001\r\n\x1aPC02 00A0C9000002\r\n",
     {}, (1, 1), [(2, CTRL_Z_BEFORE_TEXT)]),
    ("a last line without a line break",
     b"PC01 00A0C9000001\r\nPC02 00A0C9000002",
     {}, (2, 2), [(2, "the last line has no line break: a line appended without one would join it")]),
    ("a line longer than a lookup read: its second piece is taken as a line of its own",
     padded(b"PC01 00A0C9000001 # moved from", b"PC09 in room 5\r\n") + b"PC02 00A0C9000002\r\n",
     {}, (2, 3), [(1, not_an_address("IN")), (1, read_in_pieces(2))]),
    ("comments that the numbering still reads, for the prefix in CHNPREFIX",
     b"  # LAB05 retired, LAB100 too\r\n\t#PC100\r\n#LAB07 at the start\r\n#" + b" " * 130 + b"LAB08\r\n",
     {"CHNPREFIX": "lab"}, (4, 0),
     [(1, counted_in_comment(SPACED_COMMENT, "LAB05 LAB10 LAB100", "LAB")),
      (4, counted_in_comment(LONG_COMMENT, "LAB08", "LAB"))]),
    ("comments that the numbering still reads, without a prefix",
     b"  # LAB05 retired, 00A0C9123456 2026-05\r\n\t#(PC100), room-12\r\n #no numbers\r\n",
     {}, (3, 0),
     [(1, counted_in_comment(SPACED_COMMENT, "LAB05")),
      (2, counted_in_comment(SPACED_COMMENT, "PC100 ROOM-12"))]),
]


class Findings(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def test_each_finding(self):
        for what, database, env, counts, findings in CASES:
            with self.subTest(what):
                self.s.write(DB, database)
                # A drive that refuses every write: the check opens the file only for reading.
                r = self.s.run(env=dict(env, ONBNAME_READONLY_C="1"), program=NNCHECK)
                lines = [finding(DB, line, text) for line, text in findings] + [summary(DB, *counts, len(findings))]
                self.assertEqual(r.stdout.decode("latin-1"), "".join(line + "\r\n" for line in lines))
                self.assertEqual((r.status, r.stderr), (1 if findings else 0, b""), r)
                self.assertEqual(self.s.read(DB), database)

    def test_the_lookup_takes_the_names_the_findings_tell(self):
        # The same database through onbname itself: each shadowed PC gets the name of the line that wins.
        shadowed = next(c for c in CASES if c[0] == "an address found first in an earlier line")
        self.s.write(DB, shadowed[1])
        for address, name in [("00A0C9123456", b"PC02"), ("00A0C9654321", b"A00A0C9654321")]:
            with self.subTest(address):
                r = self.s.run(env={"HWA": address}, stdin=b"\n")
                self.assertEqual(r.status, 0, r)
                self.assertIn(b"ComputerName is " + name + b"\r\n", r.stdout)

    def test_tables_hold_1023_addresses_and_refuse_more(self):
        def database(count):
            return b"".join(b"PC%04d 00A0C90%05d\r\n" % (n, n) for n in range(count))
        self.s.write(DB, database(1023))
        r = self.s.run(program=NNCHECK)
        self.assertEqual((r.status, r.stdout), (0, (summary(DB, 1023, 1023, 0) + "\r\n").encode()), r)
        self.s.write(DB, database(1024))
        r = self.s.run(program=NNCHECK)
        self.assertEqual((r.status, r.stdout), (255, b""), r)
        self.assertEqual(r.stderr, (DB + " holds more than 1023 different hardware addresses: "
                                         "nncheck checks no more.\r\n").encode())


class Errors(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def usage(self):
        return (usage_line(NNCHECK)
                + b"Checks the names database for what the lookup and the numbering would get wrong, and\r\n")

    def test_path_and_errors(self):
        self.s.write("C:\\LAB\\NAMES.TXT", b"PC01 00A0C9000001\r\nPC02 00A0C9000001\r\n")
        cases = [
            # (what, arguments, environment, status, standard output starts, standard error starts)
            ("a path on the command line is the one checked and named", ["C:\\LAB\\NAMES.TXT"], {}, 1,
             (finding("C:\\LAB\\NAMES.TXT", 2, listed_already("00A0C9000001", 1)) + "\r\n").encode(), b""),
            ("a missing database", [], {}, 255, b"", couldnt_open(DB, "read")),
            ("no path and WINDIR unset", [], {"WINDIR": None}, 255, b"", not_set("WINDIR") + self.usage()),
            ("two arguments", ["A", "B"], {}, 255, b"", self.usage()),
            ("a prefix longer than 15 characters", ["C:\\LAB\\NAMES.TXT"], {"CHNPREFIX": "P" * 16}, 255, b"",
             b"CHNPREFIX is too long (at most 15 characters).\r\n" + self.usage()),
            ("/? prints the usage on standard output", ["/?"], {}, 0, self.usage(), b""),
        ]
        for what, args, env, status, out, err in cases:
            with self.subTest(what):
                r = self.s.run(args, env=env, program=NNCHECK)
                self.assertEqual(r.status, status, r)
                self.assertTrue(r.stdout.startswith(out), r)
                if status == 255:
                    self.assertTrue(r.stderr.startswith(err) and err, r)
                    if not out:
                        self.assertEqual(r.stdout, b"", r)
                else:
                    self.assertEqual(r.stderr, b"", r)


if __name__ == "__main__":
    unittest.main()
