"""nncheck, the names database checker: its findings over a table of small databases, and its errors."""
import os
import unittest

from scenario import BUILD, Scenario
from expected import (CTRL_Z_AT_END, CTRL_Z_BEFORE_TEXT, mixed, nul_in_name, LONG_COMMENT, NAME_CHARACTER, NAME_TOO_LONG, NO_NOTATION, SPACED_COMMENT,
                      address_refused, blank_in_name, couldnt_open, counted_in_comment, digit_count, fields, finding,
                      found_first, listed, listed_already, looks_like_digit, name_given_already, name_over_31,
                      name_refused, name_warned, nameless, no_address, not_an_address, not_hex, not_listed, not_set,
                      nncheck_usage_line, read_in_pieces, separated, summary)
import expected

NNCHECK = os.path.join(BUILD, "nncheck_asan")
DB = "C:\\WINDOWS\\NetNames.db"


def padded(head, tail):
    """One line whose first lookup read (2047 characters) is head and blanks; tail is read as a second piece."""
    return head + b" " * (2047 - len(head)) + tail


# (what it shows, database bytes, extra environment, (lines, entries[, numbering]) of the summary,
# findings as (line, text)). Lines count up to a Ctrl-Z; entries count per lookup read (the long line gives two).
CASES = [
    ("a clean database; the summary tells the next numbered name",
     b"# lab 3, room 5\r\n"
     b"\r\n"
     b"PC01\t\t00A0C9123456\r\n"
     b"pc02 00a0c9654321   # the teacher's PC\r\n"
     b"LAB07\t\t00A0C9000007\r\n"
     b"#LAB08 retired\r\n"
     b"ABCDEFGHIJKLMNO 00A0C9000015\r\n"
     b"\x1a",  # an editor's end-of-file mark, nothing behind it: PCs that cannot lock cannot add themselves
     {"CHNPREFIX": "lab"}, (7, 4, ("LAB01", 1)), [(8, CTRL_Z_AT_END)]),
    ("an address found first in an earlier line: both entries named",
     b"PC02 00A0C9111111 # was 00A0C9123456\r\n"
     b"A00A0C9654321 00A0C9222222\r\n"
     b"PC01 00A0C9123456\r\n"
     b"PC03 00A0C9654321\r\n"
     b"PC04 00A0C9333333 # old card 00-a0-c9-44-44-44\r\n"
     b"PC05 00A0C9444444\r\n"
     b"PC06 00A0C9555555 # not 00-A0-C9-66-66-66-01\r\n"
     b"PC07 00A0C9666666\r\n",
     {}, (8, 8), [(3, found_first(fields("PC01", "00A0C9123456"), 1, fields("PC02", "00A0C9111111"), "PC02")),
                  (4, found_first(fields("PC03", "00A0C9654321"), 2, fields("A00A0C9654321", "00A0C9222222"),
                                  "A00A0C9654321")),
                  # a whole address in a joined notation counts in a remark; one inside a longer run does not
                  (6, found_first(fields("PC05", "00A0C9444444"), 5, fields("PC04", "00A0C9333333"), "PC04"))]),
    ("the same address twice, in either case and in any notation: the earlier entry as it is written",
     b"PC01 00A0C9123456\r\nPC02\t00a0c9123456\r\n"
     b"LAB05 00-A0-C9-FD-7F-E4\r\nLAB30 00A0C9FD7FE4\r\nLAB31 00a0.c9fd.7fe4\r\nLAB32 00a0-c9fd-7fe4\r\n",
     {}, (6, 6), [(2, listed_already(fields("PC02", "00A0C9123456"), 1, fields("PC01", "00A0C9123456"))),
                  (3, separated(fields("LAB05", "00-A0-C9-FD-7F-E4"), "-", "00A0C9FD7FE4")),
                  (4, listed_already(fields("LAB30", "00A0C9FD7FE4"), 3, fields("LAB05", "00-A0-C9-FD-7F-E4"))),
                  (5, separated(fields("LAB31", "00A0.C9FD.7FE4"), ".", "00A0C9FD7FE4")),
                  (5, listed_already(fields("LAB31", "00A0.C9FD.7FE4"), 3, fields("LAB05", "00-A0-C9-FD-7F-E4"))),
                  (6, separated(fields("LAB32", "00A0-C9FD-7FE4"), "4-", "00A0C9FD7FE4")),
                  (6, listed_already(fields("LAB32", "00A0-C9FD-7FE4"), 3, fields("LAB05", "00-A0-C9-FD-7F-E4")))]),
    ("the same name for two addresses, in either case; for one address it is the address that is told",
     b"PC01 00A0C9000001\r\npc01 00A0C9000002\r\nPc01 00A0C9000001\r\n",
     {}, (3, 3), [(2, name_given_already(fields("PC01", "00A0C9000002"), 1, fields("PC01", "00A0C9000001"))),
                  (3, listed_already(fields("PC01", "00A0C9000001"), 1, fields("PC01", "00A0C9000001")))]),
    ("names the boot warns about, refuses, or stops at",
     b"ABCDEFGHIJKLMNOP 00A0C9000001\r\nPC*1 00A0C9000002\r\nPC|3 00A0C9000003\r\nPC>4 00A0C9000004\r\n"
     b"PC\xe95 00A0C9000005\r\n" + b"P" * 32 + b" 00A0C9000006\r\n"
     b"LAB07,00A0C9000007\r\nP\0Z\t00A0C9000008\r\n",
     {}, (8, 8), [(1, name_warned(fields("ABCDEFGHIJKLMNOP", "00A0C9000001"), "ABCDEFGHIJKLMNO")),
                  (2, name_refused(fields("PC*1", "00A0C9000002"), NAME_CHARACTER)),
                  (3, name_refused(fields("PC|3", "00A0C9000003"), NAME_CHARACTER)),
                  (4, name_refused(fields("PC>4", "00A0C9000004"), NAME_CHARACTER)),
                  (6, name_over_31(fields("P" * 32, "00A0C9000006"))),
                  (7, name_refused(fields("LAB07,00A0C9000007"), NAME_CHARACTER)),
                  (7, no_address("LAB07,00A0C9000007")),
                  (8, nul_in_name(fields("P", "00A0C9000008"), "P"))]),
    ("addresses that are none, each slip told apart, and entries without one",
     b"PC01 00A0C900003\r\nPC02 00A0C90000G4\r\nPC03 00A0CO1963C5\r\nPC04 00-A0-C9-I9-63-C5\r\n"
     b"PC05 00a0c9l963c5\r\nPC06 00A0C9000006A\r\nPC07 00-A0:C9-00-00-07\r\nPC08 00-A0-C9-00-00\r\n"
     b"PC09\r\nPC10 # spare\r\n\t\t00A0C9000011\r\n00-A0-C9-00-00-12 PC12\r\n",
     {}, (12, 12), [(1, not_an_address(fields("PC01", "00A0C900003"), digit_count(11))),
                    (2, not_an_address(fields("PC02", "00A0C90000G4"), not_hex("G", 11))),
                    (3, not_an_address(fields("PC03", "00A0CO1963C5"), looks_like_digit("O", 6, "0"))),
                    (4, not_an_address(fields("PC04", "00-A0-C9-I9-63-C5"), looks_like_digit("I", 10, "1"))),
                    (5, not_an_address(fields("PC05", "00A0C9L963C5"), looks_like_digit("l", 7, "1"))),
                    (6, not_an_address(fields("PC06", "00A0C9000006A"), digit_count(13))),
                    (7, not_an_address(fields("PC07", "00-A0:C9-00-00-07"), mixed("-", ":"))),
                    (8, not_an_address(fields("PC08", "00-A0-C9-00-00"), digit_count(10))),
                    (9, no_address("PC09")),
                    (10, no_address("PC10")),
                    (11, nameless("00A0C9000011")),
                    (12, nameless("00-A0-C9-00-00-12"))]),
    ("a blank inside a name: the PC gets its first word, and the address behind still counts",
     b"LAB 52  00A0C9FD7FE4\r\nLAB53 00A0C9FD7FE4\r\n",
     {}, (2, 2), [(1, blank_in_name(fields("LAB", "52", "00A0C9FD7FE4"), "LAB")),
                  (2, listed_already(fields("LAB53", "00A0C9FD7FE4"), 1, fields("LAB", "00A0C9FD7FE4")))]),
    ("entries behind a Ctrl-Z",
     b"PC01 00A0C9000001\r\n\x1aPC02 00A0C9000002\r\n",
     {}, (1, 1), [(2, CTRL_Z_BEFORE_TEXT)]),
    ("a last line without a line break",
     b"PC01 00A0C9000001\r\nPC02 00A0C9000002",
     {}, (2, 2), [(2, "the last line has no line break: a line appended without one would join it")]),
    ("a line longer than a lookup read: its second piece is taken as a line of its own",
     padded(b"PC01 00A0C9000001 # moved from", b"PC09 in room 5\r\n") + b"PC02 00A0C9000002\r\n",
     {}, (2, 3), [(1, not_an_address(fields("PC09", "IN"), not_hex("I", 1))), (1, read_in_pieces(2))]),
    ("comments that the numbering still reads, for the prefix in CHNPREFIX",
     b"  # LAB05 retired, LAB100 too\r\n\t#PC100\r\n#LAB07 at the start\r\n#" + b" " * 130 + b"LAB08\r\n",
     {"CHNPREFIX": "lab"}, (4, 0, ("LAB01", 4)),
     [(1, counted_in_comment(SPACED_COMMENT, "LAB05 LAB10 LAB100", "LAB")),
      (4, counted_in_comment(LONG_COMMENT, "LAB08", "LAB"))]),
    ("comments that the numbering still reads, without a prefix",
     b"  # LAB05 retired, 00A0C9123456 2026-05\r\n\t#(PC100), room-12\r\n #no numbers\r\n",
     {}, (3, 0),
     [(1, counted_in_comment(SPACED_COMMENT, "LAB05")),
      (2, counted_in_comment(SPACED_COMMENT, "PC100 ROOM-12"))]),
    ("the summary's numbering: the lowest free number, and a numbered name the boot refuses",
     expected.lab_entries([1, 2, 4]) + b"XLAB05 00A0C9000005\r\n",
     {"CHNPREFIX": "lab"}, (4, 4, ("LAB03", 4)), []),
    ("a numbered name the boot refuses",
     b"PC01 00A0C9000001\r\n",
     {"CHNPREFIX": "abcdefghijklmn"}, (1, 1, ("ABCDEFGHIJKLMN01", 0, NAME_TOO_LONG.decode())), []),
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
                lines = [finding(DB, line, text) for line, text in findings]
                lines.append(summary(DB, *counts[:2], len(findings), *counts[2:]))
                self.assertEqual(r.stdout.decode("latin-1"), "".join(line + "\r\n" for line in lines))
                self.assertEqual((r.status, r.stderr), (1 if findings else 0, b""), r)
                self.assertEqual(self.s.read(DB), database)

    def test_the_lookup_takes_the_names_the_findings_tell(self):
        # The same database through onbname itself: each shadowed PC gets the name of the line that wins, and an
        # address inside a longer run of a joined notation shadows nothing.
        shadowed = next(c for c in CASES if c[0].startswith("an address found first in an earlier line"))
        self.s.write(DB, shadowed[1])
        for address, name in [("00A0C9123456", b"PC02"), ("00A0C9654321", b"A00A0C9654321"),
                              ("00A0C9444444", b"PC04"), ("00A0C9666666", b"PC07")]:
            with self.subTest(address):
                r = self.s.run(env={"HWA": address}, stdin=b"\n")
                self.assertEqual(r.status, 0, r)
                self.assertIn(b"ComputerName is " + name + b"\r\n", r.stdout)

    def test_lines_fit_an_80_column_screen(self):
        # Whole bytes, written out here rather than through expected.wrapped: an entry is never broken, a word
        # longer than a line stays whole on a line of its own.
        long_name = "N" * 80
        self.s.write(DB, b"LAB05 00-A0-C9-FD-7F-E4\r\nLAB30 00A0C9FD7FE4\r\n" + long_name.encode() + b" 00A0C9000001\r\n")
        r = self.s.run(program=NNCHECK)
        self.assertEqual(r.stdout.decode(), (
            "C:\\WINDOWS\\NetNames.db(1): LAB05 00-A0-C9-FD-7F-E4: the address is in pairs\r\n"
            "  joined by '-', which the lookup finds; onbname writes it bare: 00A0C9FD7FE4\r\n"
            "C:\\WINDOWS\\NetNames.db(2): LAB30 00A0C9FD7FE4: the address is listed already in\r\n"
            "  line 1 (LAB05 00-A0-C9-FD-7F-E4): only the first line holding it counts\r\n"
            "C:\\WINDOWS\\NetNames.db(3):\r\n"
            "  %s 00A0C9000001:\r\n"
            "  the name is longer than 31 characters: onbname stops with an error for this\r\n"
            "  PC\r\n"
            "C:\\WINDOWS\\NetNames.db: 3 lines, 3 entries, 3 findings\r\n") % long_name)
        # Every finding of the table, each line within 79 columns where no longer word stands in it.
        for what, database, env, _, _ in CASES:
            with self.subTest(what):
                self.s.write(DB, database)
                out = self.s.run(env=env, program=NNCHECK).stdout.decode("latin-1")
                for line in out.split("\r\n"):
                    self.assertTrue(len(line) <= 79 or max(len(w) for w in line.split(" ")) > 77, line)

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


# The query: (what, address, CHNPREFIX, standard output, status, the name a boot gives the PC or adds it under
# when the next test boots it). One database holds each kind of PC.
QUERY_DB = (b"# lab 3\r\n"
            b"LAB01\t\t00A0C9000001\r\n"
            b"LAB02\t\t00-A0-C9-00-00-02\r\n"
            b"  #LAB03\t\t00A0C9000003\r\n"  # the lookup passes over it, the numbering still counts LAB03
            b"#LAB04\t\t00A0C9000004\r\n"    # passed over by both
            b"LAB07 00A0C9000007 # was 00A0C9000009\r\n"
            b"ABCDEFGHIJKLMNOP 00A0C9000016\r\n")
QUERIES = [
    ("a numbered PC", "00A0C9000007", None, listed("LAB07", 6), 0, "LAB07"),
    ("an entry in pairs, asked bare", "00A0C9000002", None, listed("LAB02", 3), 0, "LAB02"),
    ("asked in pairs joined by ':', in lower case", "00:a0:c9:00:00:01", None, listed("LAB01", 2), 0, "LAB01"),
    ("asked in groups of four, found in another entry's remark", "00A0.C900.0009", None, listed("LAB07", 6), 0,
     "LAB07"),
    ("an unlisted PC without a prefix", "00A0C9000099", None, not_listed(), 1, None),
    ("an unlisted PC: the lowest number no line uses", "00A0C9000099", "lab", not_listed("LAB04"), 1, "LAB04"),
    ("a PC commented out: its old number is free again", "00A0C9000004", "lab", not_listed("LAB04"), 1, "LAB04"),
    ("a PC commented out after a blank: its number stays taken", "00A0C9000003", "lab", not_listed("LAB04"), 1,
     "LAB04"),
    ("a name the boot applies with a warning", "00A0C9000016", None,
     listed("ABCDEFGHIJKLMNOP", 7) + "\r\n" + expected.wrapped(
         "onbname warns: A computer name has at most 15 characters, and Windows keeps ABCDEFGHIJKLMNO"), 0, None),
    ("a numbered name the boot refuses", "00A0C9000099", "abcdefghijklmn",
     not_listed("ABCDEFGHIJKLMN01", NAME_TOO_LONG.decode()), 1, None),
]
UPDATE_ENV = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:"}


class Query(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def test_what_a_pc_gets(self):
        for what, address, prefix, out, status, _ in QUERIES:
            with self.subTest(what):
                self.s.write(DB, QUERY_DB)
                r = self.s.run(["/A:" + address], env={"CHNPREFIX": prefix, "ONBNAME_READONLY_C": "1"},
                               program=NNCHECK)
                self.assertEqual((r.status, r.stdout.decode("latin-1"), r.stderr), (status, out + "\r\n", b""), r)

    def test_the_boot_gives_what_the_query_tells(self):
        # Each listed or numbered PC of the table booted for real: the name it is given, or the name it is added
        # under, is the one the query told.
        for what, address, prefix, _, status, name in QUERIES:
            if name is None:
                continue
            with self.subTest(what):
                self.s.write(DB, QUERY_DB)
                r = self.s.run(env=dict(UPDATE_ENV, HWA=address, CHNPREFIX=prefix), stdin=b"\n")
                if status == 0:
                    self.assertEqual(r.status, 0, r)
                    self.assertIn(expected.computer_name_is(name), r.stdout)
                else:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(self.s.read(DB), QUERY_DB + expected.entry(name, address))


class Errors(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def usage(self):
        return (nncheck_usage_line(NNCHECK)
                + b"Checks the names database for what the lookup and the numbering would get\r\n")

    def test_path_and_errors(self):
        self.s.write("C:\\LAB\\NAMES.TXT", b"PC01 00A0C9000001\r\nPC02 00A0C9000001\r\n")
        one_line = self.assertEqual
        starts = lambda err, want: self.assertTrue(err.startswith(want), err)
        cases = [
            # (what, arguments, environment, status, standard output starts, standard error, how it is compared)
            ("a path on the command line is the one checked and named", ["C:\\LAB\\NAMES.TXT"], {}, 1,
             (finding("C:\\LAB\\NAMES.TXT", 2, listed_already(fields("PC02", "00A0C9000001"), 1,
                                                              fields("PC01", "00A0C9000001"))) + "\r\n").encode(),
             b"", one_line),
            ("a missing database", [], {}, 255, b"", couldnt_open(DB, "read"), one_line),
            ("a missing database, asked for one PC", ["/A:00A0C9000001"], {}, 255, b"", couldnt_open(DB, "read"),
             one_line),
            ("no path and WINDIR unset", [], {"WINDIR": None}, 255, b"", not_set("WINDIR") + self.usage(), starts),
            ("two paths", ["A", "B"], {}, 255, b"", self.usage(), starts),
            ("a prefix longer than 15 characters", ["C:\\LAB\\NAMES.TXT"], {"CHNPREFIX": "P" * 16}, 255, b"",
             b"CHNPREFIX is too long (at most 15 characters).\r\n" + self.usage(), starts),
            ("a prefix the boot refuses", [], {"CHNPREFIX": "#x"}, 255, b"",
             expected.prefix_refused("#X", expected.NAME_HASH), one_line),
            ("a switch that is not known", ["/X"], {}, 255, b"",
             b"The switch /X is not known (%s /? shows the usage).\r\n" % NNCHECK.encode(), one_line),
            ("a letter for a digit", ["C:\\LAB\\NAMES.TXT", "/A:00A0CO1963C5"], {}, 255, b"",
             address_refused("00A0CO1963C5", looks_like_digit("O", 6, "0")), one_line),
            ("too few digits, in lower case", ["/a:00-a0-c9-00-00"], {}, 255, b"",
             address_refused("00-a0-c9-00-00", expected.digit_count(10)), one_line),
            ("an empty address", ["/A:"], {}, 255, b"", b"The address is empty.\r\n", one_line),
            ("two addresses", ["/A:00A0C9000001", "/A:00A0C9000002"], {}, 255, b"",
             b"Only one /A:address can be given.\r\n", one_line),
            ("/? prints the usage on standard output", ["/?"], {}, 0, self.usage(), b"", one_line),
        ]
        for what, args, env, status, out, err, compare in cases:
            with self.subTest(what):
                r = self.s.run(args, env=env, program=NNCHECK)
                self.assertEqual(r.status, status, r)
                self.assertTrue(r.stdout.startswith(out), r)
                if not out:
                    self.assertEqual(r.stdout, b"", r)
                compare(r.stderr, err)

    def test_usage_tells_the_switch_within_79_columns(self):
        r = self.s.run(["/?"], program=NNCHECK)
        lines = r.stdout.split(b"\r\n")
        self.assertIn(b"/A:address  what the PC with this address", r.stdout)
        self.assertEqual([line for line in lines[1:] if len(line) > 79], [])


if __name__ == "__main__":
    unittest.main()
