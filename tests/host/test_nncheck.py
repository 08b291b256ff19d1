"""nncheck, the names database checker: its findings over a table of small databases, and its errors."""
import os
import re
import unittest

from scenario import BUILD, Scenario
from expected import (CTRL_Z_AT_END, CTRL_Z_BEFORE_TEXT, mixed, nul_in_name, LONG_COMMENT, NAME_CHARACTER, NAME_TOO_LONG, SPACED_COMMENT,
                      address_refused, blank_in_name, couldnt_open, counted_in_comment, digit_count, fields, finding,
                      found_first, listed, listed_already, looks_like_digit, name_given_already, name_over_31,
                      name_refused, name_warned, nameless, no_address, not_an_address, not_hex, not_listed, not_set,
                      nncheck_usage_line, read_in_pieces, separated, summary)
import expected

NNCHECK = os.path.join(BUILD, "nncheck_asan")
DB = "C:\\WINDOWS\\NetNames.db"
NO_TABLES = b"Not enough memory for nncheck's tables (29 KB).\r\n"


def padded(head, tail):
    """One line whose first lookup read (2047 characters) is head and blanks; tail is read as a second piece."""
    return head + b" " * (2047 - len(head)) + tail


# (what it shows, database bytes, extra environment, (lines, entries, mistakes, notes[, numbering]) of the
# summary, what is printed before it: (line, text) for a finding, or a whole line). The mistakes come first in
# the order of the lines, then the notes (those of a kind that comes more than once summed up in one line); the
# status is 1 with a mistake, else 0. Lines count up to a Ctrl-Z; entries count per lookup read (the long line
# gives two).
CASES = [
    ("a database without mistakes; the summary tells the next numbered name",
     b"# lab 3, room 5\r\n"
     b"\r\n"
     b"PC01\t\t00A0C9123456\r\n"
     b"pc02 00a0c9654321   # the teacher's PC\r\n"
     b"LAB07\t\t00A0C9000007\r\n"
     b"#LAB08 retired\r\n"
     b"ABCDEFGHIJKLMNO 00A0C9000015\r\n",
     {"CHNPREFIX": "lab"}, (7, 4, 0, 0, ("LAB01", 1)), []),
    ("a file that ends in an editor's end-of-file mark: PCs that cannot lock cannot add themselves",
     b"PC01\t\t00A0C9123456\r\n\x1a", {}, (1, 1, 1, 0), [(2, CTRL_Z_AT_END)]),
    ("an address found first in an earlier line: both entries named",
     b"PC02 00A0C9111111 # was 00A0C9123456\r\n"
     b"A00A0C9654321 00A0C9222222\r\n"
     b"PC01 00A0C9123456\r\n"
     b"PC03 00A0C9654321\r\n"
     b"PC04 00A0C9333333 # old card 00-a0-c9-44-44-44\r\n"
     b"PC05 00A0C9444444\r\n"
     b"PC06 00A0C9555555 # not 00-A0-C9-66-66-66-01\r\n"
     b"PC07 00A0C9666666\r\n",
     {}, (8, 8, 3, 0), [(3, found_first(fields("PC01", "00A0C9123456"), 1, fields("PC02", "00A0C9111111"), "PC02")),
                        (4, found_first(fields("PC03", "00A0C9654321"), 2, fields("A00A0C9654321", "00A0C9222222"),
                                        "A00A0C9654321")),
                        # a whole address in a joined notation counts in a remark; one inside a longer run does not
                        (6, found_first(fields("PC05", "00A0C9444444"), 5, fields("PC04", "00A0C9333333"), "PC04"))]),
    ("the same address twice, in either case and in any notation: the earlier entry as it is written; the joined "
     "notations are notes, summed up",
     b"PC01 00A0C9123456\r\nPC02\t00a0c9123456\r\n"
     b"LAB05 00-A0-C9-FD-7F-E4\r\nLAB30 00A0C9FD7FE4\r\nLAB31 00a0.c9fd.7fe4\r\nLAB32 00a0-c9fd-7fe4\r\n",
     {}, (6, 6, 4, 3), [(2, listed_already(fields("PC02", "00A0C9123456"), 1, fields("PC01", "00A0C9123456"))),
                        (4, listed_already(fields("LAB30", "00A0C9FD7FE4"), 3, fields("LAB05", "00-A0-C9-FD-7F-E4"))),
                        (5, listed_already(fields("LAB31", "00A0.C9FD.7FE4"), 3, fields("LAB05", "00-A0-C9-FD-7F-E4"))),
                        (6, listed_already(fields("LAB32", "00A0-C9FD-7FE4"), 3, fields("LAB05", "00-A0-C9-FD-7F-E4"))),
                        expected.joined_notes(DB, 3, [3, 5, 6])]),
    ("one address in a joined notation: the note in full",
     b"LAB05 00-A0-C9-FD-7F-E4\r\n", {}, (1, 1, 0, 1),
     [(1, separated(fields("LAB05", "00-A0-C9-FD-7F-E4"), "-", "00A0C9FD7FE4"))]),
    ("the same name for two addresses, in either case; for one address it is the address that is told",
     b"PC01 00A0C9000001\r\npc01 00A0C9000002\r\nPc01 00A0C9000001\r\n",
     {}, (3, 3, 2, 0), [(2, name_given_already(fields("PC01", "00A0C9000002"), 1, fields("PC01", "00A0C9000001"))),
                        (3, listed_already(fields("PC01", "00A0C9000001"), 1, fields("PC01", "00A0C9000001")))]),
    ("names alike in the 15 characters Windows keeps: a clash, whether the rest differs or not",
     b"LABORATORY-ROOM-28 00A0C9000028\r\nLABORATORY-ROOM-2X 00A0C900002A\r\nLABORATORY-ROOM 00A0C9000030\r\n"
     b"LABORATORY-ROOM-28 00A0C9000028\r\n",
     {}, (4, 4, 6, 0),
     [(1, name_warned(fields("LABORATORY-ROOM-28", "00A0C9000028"), "LABORATORY-ROOM")),
      (2, name_warned(fields("LABORATORY-ROOM-2X", "00A0C900002A"), "LABORATORY-ROOM")),
      (2, expected.clash(fields("LABORATORY-ROOM-2X", "00A0C900002A"), "LABORATORY-ROOM", 1, "00A0C9000028")),
      (3, expected.clash(fields("LABORATORY-ROOM", "00A0C9000030"), "LABORATORY-ROOM", 1, "00A0C9000028")),
      # the same PC again: the address is what is told
      (4, name_warned(fields("LABORATORY-ROOM-28", "00A0C9000028"), "LABORATORY-ROOM")),
      (4, listed_already(fields("LABORATORY-ROOM-28", "00A0C9000028"), 1, "00A0C9000028"))]),
    ("names the boot warns about, refuses, or stops at",
     b"ABCDEFGHIJKLMNOP 00A0C9000001\r\nPC*1 00A0C9000002\r\nPC|3 00A0C9000003\r\nPC>4 00A0C9000004\r\n"
     b"PC\xe95 00A0C9000005\r\n" + b"P" * 32 + b" 00A0C9000006\r\n"
     b"LAB07,00A0C9000007\r\nP\0Z\t00A0C9000008\r\n",
     {}, (8, 8, 8, 0), [(1, name_warned(fields("ABCDEFGHIJKLMNOP", "00A0C9000001"), "ABCDEFGHIJKLMNO")),
                        (2, name_refused(fields("PC*1", "00A0C9000002"), NAME_CHARACTER)),
                        (3, name_refused(fields("PC|3", "00A0C9000003"), NAME_CHARACTER)),
                        (4, name_refused(fields("PC>4", "00A0C9000004"), NAME_CHARACTER)),
                        (6, name_over_31(fields("P" * 32, "00A0C9000006"))),
                        (7, name_refused(fields("LAB07,00A0C9000007"), NAME_CHARACTER)),
                        (7, expected.comma_joins("LAB07,00A0C9000007")),
                        (8, nul_in_name(fields("P", "00A0C9000008"), "P"))]),
    ("a spreadsheet's header line, its fields between commas, semicolons or tabs, is no address to mend",
     b"Computer Name,MAC Address\r\nLAB01\t\t00A0C9000001\r\nComputer Name;MAC Address\r\nNAME\tADDRESS\r\n"
     b"name\tmac address\tworkgroup\r\n",
     {}, (5, 1, 4, 0), [(1, expected.HEADER_LINE), (3, expected.HEADER_LINE), (4, expected.HEADER_LINE),
                        (5, expected.HEADER_LINE)]),
    ("with CHNSTRICT=1 a name longer than Windows keeps is one the boot refuses; a clash stays a clash",
     b"ABCDEFGHIJKLMNOP 00A0C9000001\r\nABCDEFGHIJKLMNO 00A0C9000002\r\nPC*1 00A0C9000003\r\n",
     {"CHNSTRICT": "1"}, (3, 3, 3, 0),
     [(1, expected.name_strict(fields("ABCDEFGHIJKLMNOP", "00A0C9000001"))),
      (2, expected.clash(fields("ABCDEFGHIJKLMNO", "00A0C9000002"), "ABCDEFGHIJKLMNO", 1, "00A0C9000001")),
      (3, name_refused(fields("PC*1", "00A0C9000003"), NAME_CHARACTER))]),
    ("workgroups and descriptions the boot refuses; those it takes are no finding, nor the words of a description",
     b"PC01 00A0C9000001 workgroup=ROOM*5\r\n"
     b"PC02 00A0C9000002 WORKGROUP=ABCDEFGHIJKLMNOP description=" + b"x" * 49 + b"\r\n"
     b"PC03 00A0C9000003 workgroup=ROOM5 description=Front desk, old card 00-A0-C9-00-00 # spare\r\n"
     b"PC04 00A0C9000004 # workgroup=ROOM*5\r\n",
     {}, (4, 4, 3, 0),
     [(1, expected.setting_refused(fields("PC01", "00A0C9000001"), "workgroup", NAME_CHARACTER)),
      (2, expected.setting_refused(fields("PC02", "00A0C9000002"), "workgroup", NAME_TOO_LONG)),
      (2, expected.setting_refused(fields("PC02", "00A0C9000002"), "description", expected.DESCRIPTION_FAULT))]),
    ("addresses that are none, each slip told apart, and entries without one",
     b"PC01 00A0C900003\r\nPC02 00A0C90000G4\r\nPC03 00A0CO1963C5\r\nPC04 00-A0-C9-I9-63-C5\r\n"
     b"PC05 00a0c9l963c5\r\nPC06 00A0C9000006A\r\nPC07 00-A0:C9-00-00-07\r\nPC08 00-A0-C9-00-00\r\n"
     b"PC09\r\nPC10 # spare\r\n\t\t00A0C9000011\r\n00-A0-C9-00-00-12 PC12\r\n",
     {}, (12, 12, 12, 0), [(1, not_an_address(fields("PC01", "00A0C900003"), digit_count(11))),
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
    ("an address that blanks split into pairs or groups: the lookup never finds it",
     b"LAB07 00 A0 C9 93 2A 47\r\nLAB08\t00A0C9 932A48   # room 2\r\n",
     {}, (2, 2, 2, 0), [(1, expected.split_by_blanks(fields("LAB07", "00", "A0", "C9", "93", "2A", "47"),
                                                     "00A0C9932A47")),
                        (2, expected.split_by_blanks(fields("LAB08", "00A0C9", "932A48"), "00A0C9932A48"))]),
    ("several addresses on one entry: each is checked, against every address of the other entries",
     b"LAB01\t\t00A0C9123456\r\n"
     b"LAB10\t\t00A0C9000010 00A0C9123456\r\n"          # the second is LAB01's first
     b"LAB11 00A0C9000011 00-a0-c9-00-00-12 # a dock\r\n"  # a second in a joined notation
     b"LAB12 00A0C9000012\r\n"                            # LAB11's second is its first
     b"LAB13 00A0C9000013 00A0C900001 room 2\r\n",        # a second with a digit missing, then a remark
     {}, (5, 5, 3, 1),
     [(2, listed_already(fields("LAB10", "00A0C9000010", "00A0C9123456"), 1, fields("LAB01", "00A0C9123456"))),
      (4, listed_already(fields("LAB12", "00A0C9000012"), 3, fields("LAB11", "00-A0-C9-00-00-12"))),
      (5, not_an_address(fields("LAB13", "00A0C9000013", "00A0C900001"), digit_count(11))),
      (3, separated(fields("LAB11", "00A0C9000011", "00-A0-C9-00-00-12"), "-", "00A0C9000012"))]),
    ("a blank inside a name: the PC gets its first word, and the address behind still counts",
     b"LAB 52  00A0C9FD7FE4\r\nLAB53 00A0C9FD7FE4\r\n",
     {}, (2, 2, 2, 0), [(1, blank_in_name(fields("LAB", "52", "00A0C9FD7FE4"), "LAB")),
                        (2, listed_already(fields("LAB53", "00A0C9FD7FE4"), 1, fields("LAB", "00A0C9FD7FE4")))]),
    ("entries behind a Ctrl-Z",
     b"PC01 00A0C9000001\r\n\x1aPC02 00A0C9000002\r\n",
     {}, (1, 1, 1, 0), [(2, CTRL_Z_BEFORE_TEXT)]),
    ("a last line without a line break: a note",
     b"PC01 00A0C9000001\r\nPC02 00A0C9000002",
     {}, (2, 2, 0, 1), [(2, expected.NO_BREAK)]),
    ("a byte order mark: a note, and no part of the first line",
     b"\xef\xbb\xbf# lab 3\r\nLAB02 00A0C9000002\r\n", {}, (2, 1, 0, 1), [(1, expected.BYTE_ORDER_MARK)]),
    ("a line a NUL byte begins (a file partly overwritten), a byte order mark after the start (two files joined)",
     b"\0LAB01\t\t00A0C9000001\r\n\xef\xbb\xbfLAB02\t\t00A0C9000002\r\n", {}, (2, 1, 2, 0),
     [(1, "the line begins with a NUL byte: onbname refuses it"),
      (2, "the line begins with a byte order mark: onbname refuses it")]),
    ("a line longer than a lookup read: its second piece is taken as a line of its own",
     padded(b"PC01 00A0C9000001 # moved from", b"PC09 in room 5\r\n") + b"PC02 00A0C9000002\r\n",
     {}, (2, 3, 2, 0), [(1, not_an_address(fields("PC09", "IN"), not_hex("I", 1))), (1, read_in_pieces(2))]),
    ("comments that the numbering still reads, for the prefix in CHNPREFIX",
     b"  # LAB05 retired, LAB100 too\r\n\t#PC100\r\n#LAB07 at the start\r\n#" + b" " * 130 + b"LAB08\r\n",
     {"CHNPREFIX": "lab"}, (4, 0, 2, 0, ("LAB01", 4)),
     [(1, counted_in_comment(SPACED_COMMENT, "LAB05 LAB10 LAB100", "LAB")),
      (4, counted_in_comment(LONG_COMMENT, "LAB08", "LAB"))]),
    ("comments that the numbering still reads, without a prefix",
     b"  # LAB05 retired, 00A0C9123456 2026-05\r\n\t#(PC100), room-12\r\n #no numbers\r\n",
     {}, (3, 0, 2, 0),
     [(1, counted_in_comment(SPACED_COMMENT, "LAB05")),
      (2, counted_in_comment(SPACED_COMMENT, "PC100 ROOM-12"))]),
    ("names of the prefix with three digits or more: the numbers the numbering counts that no entry has",
     b"B010 00A0C9000010\r\nB011 00A0C9000011\r\nB05 00A0C9000005\r\nB100 00A0C9000100\r\nB10X 00A0C9000200\r\n",
     {"CHNPREFIX": "B"}, (5, 5, 1, 0, ("B02", 4)),
     # B010 and B011 count as B01, B100 as B10 and B100, B10X as B10; B05 and B100 are entries' names
     [(1, expected.numbered_skips("B010", 2, "B01 B10", "B"))]),
    ("the summary's numbering: the lowest free number, and a numbered name the boot refuses",
     expected.lab_entries([1, 2, 4]) + b"XLAB05 00A0C9000005\r\n",
     {"CHNPREFIX": "lab"}, (4, 4, 0, 0, ("LAB03", 4)), []),
    ("a numbered name the boot refuses",
     b"PC01 00A0C9000001\r\n",
     {"CHNPREFIX": "abcdefghijklmn"}, (1, 1, 0, 0, ("ABCDEFGHIJKLMN01", 0, NAME_TOO_LONG.decode())), []),
]


def printed(findings):
    """What a case prints before its summary."""
    return [finding(DB, *f) if isinstance(f, tuple) else f for f in findings]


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
                lines = printed(findings) + [summary(DB, *counts[:4], numbering=counts[4] if len(counts) > 4 else None)]
                self.assertEqual(r.stdout.decode("latin-1"), "".join(line + "\r\n" for line in lines))
                self.assertEqual((r.status, r.stderr), (1 if counts[2] else 0, b""), r)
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

    def test_a_utf16_file_is_told_once_as_that(self):
        text = "LAB01\t\t00A0C9000001\r\n"
        for data in (b"\xff\xfe" + text.encode("utf-16-le"), b"\xfe\xff" + text.encode("utf-16-be"),
                     text.encode("utf-16-le")):
            self.s.write(DB, data)
            for args in ([], ["/A:00A0C9000001"]):
                with self.subTest(data=data[:6], args=args):
                    r = self.s.run(args, program=NNCHECK)
                    self.assertEqual((r.status, r.stdout, r.stderr), (1, expected.utf16_refused(DB), b""), r)

    def test_lines_fit_an_80_column_screen(self):
        # Whole bytes, written out here rather than through expected.wrapped: an entry is never broken, a word
        # longer than a line stays whole on a line of its own.
        long_name = "N" * 80
        self.s.write(DB, b"LAB05 00-A0-C9-FD-7F-E4\r\nLAB30 00A0C9FD7FE4\r\n" + long_name.encode() + b" 00A0C9000001\r\n")
        r = self.s.run(program=NNCHECK)
        self.assertEqual(r.stdout.decode(), (
            "C:\\WINDOWS\\NetNames.db(2): LAB30 00A0C9FD7FE4: the address is listed already in\r\n"
            "  line 1 (LAB05 00-A0-C9-FD-7F-E4): only the first line holding it counts\r\n"
            "C:\\WINDOWS\\NetNames.db(3):\r\n"
            "  %s 00A0C9000001:\r\n"
            "  the name is longer than 31 characters: onbname stops with an error for this\r\n"
            "  PC\r\n"
            "C:\\WINDOWS\\NetNames.db(1): LAB05 00-A0-C9-FD-7F-E4: the address is in pairs\r\n"
            "  joined by '-', which the lookup finds; onbname writes it bare: 00A0C9FD7FE4\r\n"
            "C:\\WINDOWS\\NetNames.db: 3 lines, 3 entries, 2 mistakes, 1 note\r\n") % long_name)
        # Every finding of the table, each line within 79 columns where no longer word stands in it.
        for what, database, env, _, _ in CASES:
            with self.subTest(what):
                self.s.write(DB, database)
                out = self.s.run(env=env, program=NNCHECK).stdout.decode("latin-1")
                for line in out.split("\r\n"):
                    self.assertTrue(len(line) <= 79 or max(len(w) for w in line.split(" ")) > 77, line)

    def test_tables_hold_1023_addresses_and_1023_names_and_refuse_more(self):
        def database(count):
            """count addresses, two an entry (the last alone when count is odd)."""
            return b"".join(b"PC%04d %s\r\n" % (n, b" ".join(b"00A0C90%05d" % a for a in range(2 * n, min(2 * n + 2, count))))
                            for n in range((count + 1) // 2))
        self.s.write(DB, database(1023))
        r = self.s.run(program=NNCHECK)
        self.assertEqual((r.status, r.stdout), (0, (summary(DB, 512, 512) + "\r\n").encode()), r)
        self.s.write(DB, database(1024))
        r = self.s.run(program=NNCHECK)
        self.assertEqual((r.status, r.stdout), (255, b""), r)
        self.assertEqual(r.stderr, (DB + " holds more than 1023 different hardware addresses: "
                                         "nncheck checks no more.\r\n").encode())
        # Names without an address, each a mistake: 1023 are checked, one more is refused.
        for count, status in [(1023, 1), (1024, 255)]:
            self.s.write(DB, b"".join(b"PC%04d\r\n" % n for n in range(count)))
            r = self.s.run(program=NNCHECK)
            self.assertEqual(r.status, status, r)
        self.assertEqual(r.stderr, (DB + " holds more than 1023 different computer names: "
                                         "nncheck checks no more.\r\n").encode())


# The query: (what, address, CHNPREFIX, standard output, status, the name a boot gives the PC or adds it under
# when the next test boots it). One database holds each kind of PC.
QUERY_DB = (b"# lab 3\r\n"
            b"LAB01\t\t00A0C9000001\r\n"
            b"LAB02\t\t00-A0-C9-00-00-02\r\n"
            b"  #LAB03\t\t00A0C9000003\r\n"  # the lookup passes over it, the numbering still counts LAB03
            b"#LAB04\t\t00A0C9000004\r\n"    # passed over by both
            b"LAB07 00A0C9000007 # was 00A0C9000009\r\n"
            b"ABCDEFGHIJKLMNOP 00A0C9000016\r\n"
            b"LAB08 00A0C9000008 workgroup=room5 description=Teacher's PC\r\n")
QUERIES = [
    ("a numbered PC", "00A0C9000007", None, listed("LAB07", 6), 0, "LAB07"),
    # Under the answer, the findings of the entry, notes among them.
    ("an entry in pairs, asked bare", "00A0C9000002", None,
     listed("LAB02", 3) + "\r\n" + finding(DB, 3, separated(fields("LAB02", "00-A0-C9-00-00-02"), "-", "00A0C9000002")),
     0, "LAB02"),
    ("asked in pairs joined by ':', in lower case", "00:a0:c9:00:00:01", None, listed("LAB01", 2), 0, "LAB01"),
    ("asked in groups of four, found in another entry's remark", "00A0.C900.0009", None, listed("LAB07", 6), 0,
     "LAB07"),
    ("an unlisted PC without a prefix", "00A0C9000099", None, not_listed(), 1, None),
    ("an unlisted PC: the lowest number no line uses", "00A0C9000099", "lab", not_listed("LAB04"), 1, "LAB04"),
    ("a PC commented out: its old number is free again", "00A0C9000004", "lab", not_listed("LAB04"), 1, "LAB04"),
    ("a PC commented out after a blank: its number stays taken", "00A0C9000003", "lab", not_listed("LAB04"), 1,
     "LAB04"),
    # A mistake bears on the answer: status 1, though the boot applies the name.
    ("a name the boot applies with a warning", "00A0C9000016", None,
     listed("ABCDEFGHIJKLMNOP", 7) + "\r\n" + finding(DB, 7, name_warned(fields("ABCDEFGHIJKLMNOP", "00A0C9000016"),
                                                                         "ABCDEFGHIJKLMNO")), 1, None),
    ("an entry with a workgroup and a description: both told, as the lookup reads them", "00A0C9000008", None,
     listed("LAB08", 8) + "\r\nworkgroup ROOM5\r\ndescription TEACHER'S PC", 0, "LAB08"),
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


ADDRESS_TEXT = re.compile(rb"[0-9A-Fa-f]{2}(?:[-:][0-9A-Fa-f]{2}){5}|[0-9A-Fa-f]{4}[.-][0-9A-Fa-f]{4}[.-][0-9A-Fa-f]{4}"
                          rb"|[0-9A-Fa-f]{12}")
BOOT_LINE = re.compile(rb"^(?:The (?:name \S* ?|workgroup |description )in line|Line) (\d+) of ")


class QueryAndBoot(unittest.TestCase):
    """nncheck /A: and the boot's own answer, side by side, for every address of every database of the table."""

    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def test_the_query_answers_what_the_boot_does(self):
        databases = [(what, data) for what, data, env, _, _ in CASES if not env] + [
            ("a line a NUL byte begins, a mark after the start, a name joined by a comma",
             b"\0LAB01\t\t00A0C9000001\r\n\xef\xbb\xbfLAB02\t\t00A0C9000002\r\nLAB03;00A0C9000003\r\n"
             b"LAB04 00A0C9000004\r\n")]
        compared = set()
        for what, data in databases:
            self.s.write(DB, data)
            for address in sorted(set(ADDRESS_TEXT.findall(data))):
                address = address.decode()
                with self.subTest(what, address=address):
                    query = self.s.run(["/A:" + address], program=NNCHECK)
                    boot = self.s.run(["/N"], env=dict(UPDATE_ENV, HWA=address), stdin=b"\n")
                    # The boot's sentences as written, before their lines are broken for the screen.
                    boot_said = boot.stderr.replace(b"\r\n", b" ")
                    answer = query.stdout.decode("latin-1").split("\r\n")[0]
                    if query.status == 255:
                        # No address in a notation: both refuse it, for the same reason.
                        reason = query.stderr.split(b" ", 3)[3]
                        self.assertTrue(boot_said.startswith(b"HWA=%s is no hardware address: it %s"
                                                               % (address.encode(), reason[:-3])), (query, boot))
                        continue
                    if boot.status == 0:
                        # Named: the name and the line the dry run gives, and 0 only when no mistake bears on it.
                        told = [line for line in boot.stdout.split(b"\r\n") if b" (line " in line][0]
                        told = told.split(b":")[0].decode("latin-1")
                        self.assertEqual(answer, told.replace(" (line ", " (line\t").replace("\t", " "), (query, boot))
                        self.assertIn(query.status, (0, 1))
                        kind = "named"
                    elif boot.status == 1:
                        # Not listed: the dry run tells the update process.
                        self.assertEqual((query.status, answer), (1, "not listed"), (query, boot))
                        kind = "not listed"
                    else:
                        # Refused: the boot's sentence names the line the query names, and the query says 1.
                        self.assertEqual(boot.status, 255, boot)
                        self.assertEqual(query.status, 1, (query, boot))
                        line = BOOT_LINE.match(boot.stderr)
                        if line:
                            self.assertEqual(answer, "onbname refuses line %s" % line.group(1).decode(),
                                             (query, boot))
                        else:
                            self.assertIn(b"longer than 31 characters", boot_said)
                            self.assertTrue(answer.startswith("onbname refuses line"), query)
                        kind = "refused"
                    compared.add(kind)
        self.assertEqual(compared, {"named", "not listed", "refused"})


# ---- a lab of 120 PCs ------------------------------------------------------------------------------------------
# The file an admin pastes together from an inventory and two switches: a byte order mark, addresses in every
# notation and either case, blanks or tabs between the fields, remarks, docks on some entries, entries that
# unguarded adds wrote (blanks before their line break), and a dozen real mistakes in place of the right lines.
LAB = "D:\\LAB.DB"
COPY = "D:\\LAB.NEW"
MARK = b"\xef\xbb\xbf"
NOTATION_OF = ["", "-", ":", ".", "4-", ""]  # by the PC's number, modulo 6; the last bare in lower case


def address(n):
    return "00A0C9AB%04d" % n


def written(n):
    """The PC's address as the lab's file writes it."""
    bare = address(n)
    kind = NOTATION_OF[n % 6]
    text = {"": bare, "-": "-".join(bare[i:i + 2] for i in range(0, 12, 2)),
            ":": ":".join(bare[i:i + 2] for i in range(0, 12, 2)),
            ".": ".".join(bare[i:i + 4] for i in range(0, 12, 4)),
            "4-": "-".join(bare[i:i + 4] for i in range(0, 12, 4))}[kind]
    return text.lower() if n % 6 in (2, 3, 5) else text


def lab(mistakes=True, normalised=False):
    """(the file's bytes, its mistakes and its notes as (line, text) in the order nncheck prints them, its lines).
    normalised: the file as /F: writes it."""
    lines, found, notes = [], [], []

    def add(text, *finds):
        lines.append(text)
        found.extend((len(lines), f) for f in finds)

    def address_field(n):
        return address(n) if normalised else written(n)

    def shown(n):
        """The address as a finding about its entry shows it."""
        return address_field(n).upper()

    def entry(n, name=None, remark=""):
        name = name or "LAB%02d" % n
        field = address_field(n)
        if NOTATION_OF[n % 6] and not normalised:
            notes.append((len(lines) + 1, separated(fields(name, written(n).upper()), NOTATION_OF[n % 6], address(n))))
        dock = " 00A0C9DC%04d" % n if n % 25 == 0 else ""
        remark = remark or ("  # room %d" % (n // 10) if n % 10 == 0 else "")
        return name + ("\t\t" if n % 2 == 0 else "    ") + field + dock + remark

    def line_of(n):
        return next(i + 1 for i, text in enumerate(lines) if text.startswith("LAB%02d" % n))

    add("# lab 3: 120 PCs, from the inventory and two switches")
    for n in range(1, 121):
        if n in (50, 61) and mistakes:
            continue  # in the lines of LAB49 and LAB60
        if not mistakes or n not in (7, 13, 19, 23, 31, 37, 41, 42, 49, 55, 60, 70, 80):
            if n >= 118:  # added by PCs that could not lock the file
                add(expected.unguarded_entry("LAB%02d" % n, address(n)).decode()[:-2].rstrip(" ") if normalised
                    else expected.unguarded_entry("LAB%02d" % n, address(n)).decode()[:-2])
            else:
                add(entry(n))
            continue
        if n == 7:
            add("LAB07    00A0C9AB0O07", not_an_address(fields("LAB07", "00A0C9AB0O07"), looks_like_digit("O", 10, "0")))
        elif n == 13:
            add("LAB13    00A0C9AB013", not_an_address(fields("LAB13", "00A0C9AB013"), digit_count(11)))
        elif n == 19:
            add("LAB19\t00 A0 C9 AB 00 19",
                expected.split_by_blanks(fields("LAB19", "00", "A0", "C9", "AB", "00", "19"), address(19)))
        elif n == 23:
            add("LAB 23    " + address(23), blank_in_name(fields("LAB", "23", address(23)), "LAB"))
        elif n == 31:  # LAB30's address again
            add("LAB31    " + address(30), listed_already(fields("LAB31", address(30)), line_of(30),
                                                        fields("LAB30", address(30))))
        elif n == 37:  # LAB36's name again
            text = entry(37, name="LAB36")
            add(text, name_given_already(fields("LAB36", shown(37)), line_of(36), fields("LAB36", address(36))))
        elif n == 41:
            add("LABORATORY-ROOM-41 " + address(41), name_warned(fields("LABORATORY-ROOM-41", address(41)),
                                                                 "LABORATORY-ROOM"))
        elif n == 42:
            add("LABORATORY-ROOM-42 " + address(42), name_warned(fields("LABORATORY-ROOM-42", address(42)),
                                                                 "LABORATORY-ROOM"),
                expected.clash(fields("LABORATORY-ROOM-42", address(42)), "LABORATORY-ROOM", len(lines), address(41)))
        elif n == 49:  # its remark holds LAB50's address, which takes LAB50's PC
            add(entry(49, remark="  # old card " + address(50)))
            add(entry(50), found_first(fields("LAB50", shown(50)), len(lines), fields("LAB49", shown(49)), "LAB49"))
        elif n == 55:
            add("LAB*55\t\t" + address(55), name_refused(fields("LAB*55", address(55)), NAME_CHARACTER))
        elif n == 60:  # the dock is LAB61's card
            add("LAB60\t\t%s %s  # room 6" % (address(60), address(61)))
            add(entry(61), listed_already(fields("LAB61", shown(61)), len(lines), fields("LAB60", address(61))))
        elif n == 70:
            add("LAB70    # card broken", no_address("LAB70"))
        elif n == 80:
            add("  # LAB80 replaced, LAB81 too", counted_in_comment(SPACED_COMMENT, "LAB80 LAB81", "LAB"))
            add(entry(80))
    data = (b"" if normalised else MARK) + "".join(text + "\r\n" for text in lines).encode()
    if not normalised:
        notes.insert(0, (1, expected.BYTE_ORDER_MARK))
    found.sort(key=lambda f: f[0])
    return data, found, notes, len(lines)


class ALab(unittest.TestCase):
    """The admin's first day: one check puts the real mistakes first, /V lists every note, /F: writes the file
    the check asks for, /A: answers for a PC with what is wrong with its entry."""

    def setUp(self):
        self.s = Scenario(drives="CD")
        self.addCleanup(self.s.close)

    def check(self, path, *args, env=None):
        return self.s.run([path, *args], env=dict({"CHNPREFIX": "LAB", "ONBNAME_READONLY_C": "1"}, **(env or {})),
                          program=NNCHECK)

    def test_mistakes_first_then_the_notes_summed_up_then_each_with_v(self):
        data, found, notes, lines = lab()
        self.s.write(LAB, data)
        joined = [line for line, _ in notes[1:]]
        self.assertGreater(len(joined), 60)
        self.assertEqual(len(found), 14)  # twelve mistakes; the clash comes with the warning of each of its names
        r = self.check(LAB)
        head = [finding(LAB, line, text) for line, text in found]
        tail = summary(LAB, lines, 120, len(found), len(notes), numbering=("LAB23", 115))
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), "\r\n".join(
            head + [finding(LAB, 1, expected.BYTE_ORDER_MARK), expected.joined_notes(LAB, len(joined), joined), tail,
                    ""]).split("\r\n"))
        self.assertEqual((r.status, r.stderr), (1, b""))
        r = self.check(LAB, "/v")
        self.assertEqual(r.stdout.decode("latin-1").split("\r\n"), "\r\n".join(
            head + [finding(LAB, line, text) for line, text in notes] + [tail, ""]).split("\r\n"))
        self.assertEqual(r.status, 1)
        self.assertEqual(self.s.read(LAB), data)

    def test_notes_alone_end_with_status_0(self):
        data, found, notes, lines = lab(mistakes=False)
        self.assertEqual(found, [])
        self.s.write(LAB, data)
        r = self.check(LAB)
        joined = [line for line, _ in notes[1:]]
        self.assertEqual((r.status, r.stdout.decode("latin-1")), (0, "\r\n".join([
            finding(LAB, 1, expected.BYTE_ORDER_MARK), expected.joined_notes(LAB, len(joined), joined),
            summary(LAB, lines, 120, 0, len(notes), numbering=("LAB121", 120)), ""])))

    def test_the_copy_holds_what_the_notes_ask_for_and_nothing_else_changes(self):
        data, found, notes, lines = lab()
        self.s.write(LAB, data)
        plain = self.check(LAB).stdout
        r = self.check(LAB, "/F:" + COPY)
        self.assertEqual((r.status, r.stderr), (1, b""), r)
        copy, copy_found, _, _ = lab(normalised=True)
        # Rewritten: every address in a joined notation (a note each), and every bare one in lower case.
        rewritten = sum(a != b for old, new in zip(data.replace(MARK, b"", 1).split(b"\n"), copy.split(b"\n"))
                        for a, b in zip(old.split(), new.split()))
        self.assertGreater(rewritten, len(notes) - 1)
        self.assertEqual(r.stdout, plain + (expected.copy_written(COPY, rewritten, 3, mark=True) + "\r\n").encode())
        self.assertEqual(self.s.read(COPY), copy)
        self.assertEqual(self.s.read(LAB), data)
        # The copy has the same mistakes in the same lines, and no note left.
        r = self.check(COPY)
        self.assertEqual(r.stdout.decode("latin-1"), "\r\n".join(
            [finding(COPY, line, text) for line, text in copy_found]
            + [summary(COPY, lines, 120, len(found), 0, numbering=("LAB23", 115)), ""]))
        # Each PC gets from the copy what it got from the file.
        for n in (1, 2, 3, 4, 25, 50, 61, 118):
            with self.subTest(pc=n):
                answers = [self.check(path, "/A:" + address(n)).stdout.split(b"\r\n")[0] for path in (LAB, COPY)]
                self.assertEqual(answers[0], answers[1])
        # An OUT that is there is never written over.
        r = self.check(LAB, "/F:" + COPY)
        self.assertEqual((r.status, r.stdout, r.stderr),
                         (255, b"", b"%s exists: /F: writes a new file only.\r\n" % COPY.encode()))
        self.assertEqual(self.s.read(COPY), copy)
        r = self.check(LAB, "/F:" + LAB)
        self.assertEqual((r.status, r.stdout), (255, b""))
        self.assertEqual(self.s.read(LAB), data)

    def test_the_copy_changes_nothing_the_lookup_or_the_numbering_reads(self):
        long_remark = b" # " + b"r" * 110
        cases = [
            # (what, line or lines of the file, of the copy; "" when it stays as it is)
            ("a joined address goes bare and upper case", b"PC01 00-a0-c9-00-00-01 # room 1\r\n",
             b"PC01 00A0C9000001 # room 1\r\n"),
            ("a bare one in lower case goes upper case, as onbname writes it", b"PC03 00a0c9000003\r\n",
             b"PC03 00A0C9000003\r\n"),
            ("a further address too, and not one in a remark", b"PC02\t00A0C9000002 00a0.c900.0003 # was 00-A0-C9-00-00-04\n",
             b"PC02\t00A0C9000002 00A0C9000003 # was 00-A0-C9-00-00-04\n"),
            ("an unguarded entry loses its blanks, and so does a blanked one", b"PC05\t\t00A0C9000005      \r\n      \r\n",
             b"PC05\t\t00A0C9000005\r\n\r\n"),
            ("one in a joined notation is made bare first", b"PC06\t\t00-A0-C9-00-00-06   \r\n",
             b"PC06\t\t00A0C9000006\r\n"),
            ("blanks that end another line stay", b"PC07 00A0C9000007   \r\n", b""),
            ("bare, the digits would hold B12 for the numbering", b"PC08 00-0B-12-00-00-08\r\n", b""),
            ("a line that one numbering read does not take whole", b"PC09 00-A0-C9-00-00-09" + long_remark + b"\r\n", b""),
            ("a carriage return inside the line", b"PC10 00-A0-C9-00-00-10\r # x\r\n", b""),
            ("an address the lookup takes as the name", b"00-A0-C9-00-00-11\r\n", b""),
            ("nothing after a Ctrl-Z", b"\x1aPC12 00-A0-C9-00-00-12   \r\n", b""),
        ]
        for what, line, copied in cases:
            with self.subTest(what):
                self.s.write(LAB, line)
                if self.s.exists(COPY):
                    os.remove(self.s.host(COPY))
                r = self.check(LAB, "/F:" + COPY, env={"CHNPREFIX": "B"})
                self.assertIn(r.status, (0, 1), r)
                self.assertEqual(self.s.read(COPY), copied or line)
        # The last line of the run tells what was left joined, and why.
        self.s.write(LAB, b"PC08 00-0B-12-00-00-08\r\n")
        os.remove(self.s.host(COPY))
        r = self.check(LAB, "/F:" + COPY, env={"CHNPREFIX": "B"})
        self.assertTrue(r.stdout.endswith((expected.copy_written(COPY, 0, 0, kept=1) + "\r\n").encode()), r)

    def test_a_pc_s_answer_comes_with_the_findings_of_its_entry(self):
        data, found, notes, lines = lab()
        self.s.write(LAB, data)

        def line_of(name):
            return next(i + 1 for i, text in enumerate(data.decode("latin-1").split("\r\n")) if text.startswith(name))
        # (what, address asked, the name of the line that answers, the names of the other lines that hold it)
        for what, asked, name, others in [
            ("a dock's address: its entry, with its note", "00a0c9dc0025", "LAB25", []),
            ("a clash", address(42), "LABORATORY-ROOM-42", []),
            ("a name given twice", address(37), "LAB36    ", []),
            # The line meant for the PC never counts: its finding comes with the answer, and the status is 1.
            ("an address inside an earlier line's remark: that line's PC", address(50), "LAB49", ["LAB50"]),
            ("an entry without a finding", address(6), "LAB06", []),
        ]:
            with self.subTest(what):
                line = line_of(name)
                shown = [line] + [line_of(other) for other in others]
                r = self.check(LAB, "/A:" + asked)
                mistakes = [finding(LAB, n, text) for n, text in found if n in shown]
                want = ([listed(name.rstrip(" "), line)] + mistakes
                        + [finding(LAB, n, text) for n, text in notes if n in shown])
                self.assertEqual((r.status, r.stdout.decode("latin-1")),
                                 (1 if mistakes else 0, "\r\n".join(want + [""])), r)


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
             expected.prefix_refused.plain("#X", expected.NAME_HASH), one_line),
            ("a switch that is not known", ["/X"], {}, 255, b"",
             b"The switch /X is not known (%s /? shows the usage).\r\n" % NNCHECK.encode(), one_line),
            ("a letter for a digit", ["C:\\LAB\\NAMES.TXT", "/A:00A0CO1963C5"], {}, 255, b"",
             address_refused("00A0CO1963C5", looks_like_digit("O", 6, "0")), one_line),
            ("too few digits, in lower case", ["/a:00-a0-c9-00-00"], {}, 255, b"",
             address_refused("00-a0-c9-00-00", expected.digit_count(10)), one_line),
            ("an empty address", ["/A:"], {}, 255, b"", b"The address is empty.\r\n", one_line),
            ("an address with blanks between its pairs", ["/A:00 A0 C9 93 2A 47"], {}, 255, b"",
             address_refused("00 A0 C9 93 2A 47", expected.blank_at(3)), one_line),
            ("/F: with /A:", ["/A:00A0C9000001", "/F:C:\\COPY.DB"], {}, 255, b"",
             b"/F:file copies the whole database: it cannot go with /A:address.\r\n", one_line),
            ("an empty /F:", ["/F:"], {}, 255, b"", b"The file for the copy is empty.\r\n", one_line),
            ("two addresses", ["/A:00A0C9000001", "/A:00A0C9000002"], {}, 255, b"",
             b"Only one /A:address can be given.\r\n", one_line),
            ("/? prints the usage on standard output", ["/?"], {}, 0, self.usage(), b"", one_line),
            # The host's far memory one byte short of the tables: the run says so before any answer.
            ("too little memory for the tables", ["C:\\LAB\\NAMES.TXT"], {"ONBNAME_FAR_MEMORY": "29695"}, 255, b"",
             NO_TABLES, one_line),
            ("too little memory, asked for one PC", ["C:\\LAB\\NAMES.TXT", "/A:00A0C9000001"],
             {"ONBNAME_FAR_MEMORY": "29695"}, 255, b"", NO_TABLES, one_line),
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
        # The usage names the program by the path it was started by: on DOS a short one
        # (C:\NNCHECK.COM), here the build folder's, however deep the checkout lies.
        lines = r.stdout.replace(NNCHECK.encode(), b"C:\\NNCHECK.COM").split(b"\r\n")
        self.assertIn(b"/A:address  what the PC with this address", r.stdout)
        self.assertEqual([line for line in lines[1:] if len(line) > 79], [])


if __name__ == "__main__":
    unittest.main()
