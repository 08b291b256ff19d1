"""Address notations, and names that must not reach the names database, the batch file or Windows unseen."""
import os
import unittest

from scenario import Scenario
import expected
from expected import PAUSE, TITLE

DB = "C:\\WINDOWS\\NetNames.db"
READING = expected.reading(DB)
OPENING = expected.opening(DB)
UPDATE_ENV = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:"}


class Notations(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def test_lookup_finds_the_address_in_any_notation(self):
        bare = "00A0C9B92152"
        cases = [
            # (what it shows, HWA, database, name or None for an unlisted PC)
            ("a dashed entry, a bare address", bare, b"LAB45  00-A0-C9-B9-21-52\r\n", b"LAB45"),
            ("a colon entry in lower case", bare, b"lab46 00:a0:c9:b9:21:52\r\n", b"LAB46"),
            ("a dotted entry with a remark", bare, b"LAB47\t00A0.C9B9.2152 # by the door\r\n", b"LAB47"),
            ("a dashed address, a bare entry", "00-A0-C9-B9-21-52", b"LAB48\t\t00A0C9B92152\r\n", b"LAB48"),
            ("a dotted address in lower case, a colon entry", "00a0.c9b9.2152", b"LAB49 00:A0:C9:B9:21:52\r\n",
             b"LAB49"),
            ("bare digits still count inside a longer text", "00:A0:C9:B9:21:52", b"PC03 FF00A0C9B92152FF\r\n",
             b"PC03"),
            ("the first line wins, whatever its notation", bare,
             b"LAB01 00a0.c9b9.2152\r\nLAB02 00A0C9B92152\r\n", b"LAB01"),
            ("a comment holding it is passed over", bare, b"# LAB09 00-A0-C9-B9-21-52\r\nLAB10 00-A0-C9-B9-21-52\r\n",
             b"LAB10"),
            # A joined notation counts only as a whole address.
            ("a separator after it", bare, b"LAB45 00-A0-C9-B9-21-52-77\r\n", None),
            ("a hexadecimal digit before it", bare, b"LAB45 100-A0-C9-B9-21-52\r\n", None),
            ("a hexadecimal digit after it", bare, b"LAB45 00-A0-C9-B9-21-521\r\n", None),
            ("a separator before it", bare, b"LAB45 :00:A0:C9:B9:21:52\r\n", None),
            ("mixed separators", bare, b"LAB45 00-A0:C9-B9-21-52\r\n", None),
            ("groups of four joined by dashes", bare, b"LAB45 00A0-C9B9-2152\r\n", b"LAB45"),
            ("dashed groups of four from HWA, a colon entry", "00a0-c9b9-2152", b"LAB46 00:A0:C9:B9:21:52\r\n",
             b"LAB46"),
            ("groups of four with a separator after them", bare, b"LAB45 00A0-C9B9-2152-\r\n", None),
            ("a dotted one with a digit after it", bare, b"LAB45 00A0.C9B9.21529\r\n", None),
            ("another address", bare, b"LAB45 00-A0-C9-B9-21-53\r\n", None),
        ]
        for what, hwa, database, name in cases:
            with self.subTest(what):
                self.s.write(DB, database)
                r = self.s.run(env={"HWA": hwa}, stdin=b"\n")
                if name is None:
                    # Handed over to the update process, which stops for want of SERVER.
                    self.assertEqual((r.status, r.stdout), (255, TITLE + READING), r)
                    continue
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + READING + expected.computer_name_is(name) + expected.changing(name))
                # The batch file keeps HWA as it was set.
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), expected.batch_file(name, hwa))

    def test_hwa_and_the_report_may_join_the_digits(self):
        self.s.write(DB, b"PC01 00A0C9654321\r\n")
        cases = [
            # (HWA, report, standard error; None: the run names PC01)
            ("00-A0-C9-65-43-21", None, None),
            ("00:a0:c9:65:43:21", None, None),
            (None, b"Card \\\\00-A0-C9-65-43-21\r\n", expected.hardware_address("00-A0-C9-65-43-21")),
            (None, b"Card \\\\00A0-C965-4321\r\n", expected.hardware_address("00A0-C965-4321")),
            # Texts that are no address are refused with what is wrong with them.
            ("00-A0-C9-65-43-2X", None, expected.hwa_refused("00-A0-C9-65-43-2X", expected.not_hex("X", 17)) + PAUSE),
            ("00A0C9654321ABCD", None, expected.hwa_refused("00A0C9654321ABCD", expected.digit_count(16)) + PAUSE),
            (None, b"Card \\\\00-A0-C9-65-43:21\r\n",
             expected.report_refused("00-A0-C9-65-43:21", expected.mixed("-", ":")) + PAUSE),
        ]
        for hwa, report, stderr in cases:
            with self.subTest(hwa=hwa, report=report):
                if report is not None:
                    self.s.net_report(report)
                r = self.s.run(env={"HWA": hwa}, stdin=b"\n")
                if stderr is None or stderr.startswith(b"Hardware address is"):
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual(r.stderr, stderr or b"")
                    self.assertTrue(r.stdout.endswith(expected.changing("PC01")), r)
                else:
                    self.assertEqual((r.status, r.stderr), (255, stderr), r)

    def test_an_appended_entry_holds_the_address_bare(self):
        old = expected.lab_entries([1])
        self.s.write(DB, old)
        hwa = "00-a0-c9-aa-bb-cc"
        r = self.s.run(env=dict(UPDATE_ENV, HWA=hwa, CHNPREFIX="LAB"), stdin=b"\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, TITLE + READING + expected.prefix_line("LAB") + expected.adding("LAB02", hwa, DB))
        self.assertEqual(self.s.read(DB), old + expected.entry("LAB02", "00a0c9aabbcc"))
        # The next boot finds it under the notation it was given in.
        r = self.s.run(env={"HWA": hwa})
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), expected.batch_file("LAB02", hwa))


class Names(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)
        self.hwa = "00A0C9AABBCC"
        self.env = dict(UPDATE_ENV, HWA=self.hwa)

    def prompt(self):
        return expected.prompt(self.hwa)

    def confirm(self, name):
        return expected.confirm(self.hwa, name)

    def test_a_name_beginning_with_hash_is_refused(self):
        old = expected.lab_entries([1])
        self.s.write(DB, old)
        r = self.s.run(env=self.env, stdin=b"#PC2\nPC2\ny\n\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + self.prompt() + expected.NAME_HASH + b".\r\n" + self.prompt()
                         + self.confirm("PC2") + expected.advice("PC2", DB, "LABSRV") + expected.RESTART)
        self.assertEqual(self.s.read(DB), old + expected.entry("PC2", self.hwa))
        # A prefix beginning with '#' is refused before the write test, so no re-login is asked for.
        r = self.s.run(env=dict(self.env, HWA="00A0C9AABBDD", CHNPREFIX="#x", ONBNAME_READONLY_C="1"), stdin=b"\n")
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stderr, OPENING + expected.prefix_refused("#x", expected.NAME_HASH) + PAUSE)
        self.assertEqual(self.s.read(DB), old + expected.entry("PC2", self.hwa))

    def test_a_typed_name_another_entry_has_is_asked_again(self):
        old = b"# lab 1\r\nlab01\t\t00A0C9000001\r\nPC02 00-A0-C9-00-00-02 # spare\r\n"
        self.s.write(DB, old)
        r = self.s.run(env=self.env, stdin=b"LAB01\npc02\nLab03\ny\n\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING
                         + self.prompt() + expected.taken("LAB01", 2, DB, "00A0C9000001")
                         + self.prompt() + expected.taken("pc02", 3, DB, "00-A0-C9-00-00-02")
                         + self.prompt() + self.confirm("Lab03") + expected.advice("Lab03", DB, "LABSRV") + expected.RESTART)
        self.assertEqual(self.s.read(DB), old + expected.entry("Lab03", self.hwa))

    def test_a_name_taken_while_the_operator_confirms_is_asked_again(self):
        old = expected.lab_entries([1])
        self.s.write(DB, old)
        pc = self.s.start("pc", env=self.env, stdin=None)
        pc.type(b"PC7\n", close=False)
        pc.wait_for(self.confirm("PC7"))
        other = b"PC7\t\t00A0C9000777\r\n"  # another PC added itself under that name meanwhile
        with open(self.s.host(DB), "ab") as f:
            f.write(other)
        pc.type(b"yPC8\ny\n\n")
        r = pc.finish()
        self.assertTrue(r.halted, r)
        # The refusal goes on from the column where the question ended.
        self.assertEqual(r.stderr, OPENING + self.prompt()
                         + expected.fit(self.confirm("PC7") + expected.taken.plain("PC7", 2, DB, "00A0C9000777"))
                         + self.prompt() + self.confirm("PC8") + expected.advice("PC8", DB, "LABSRV") + expected.RESTART)
        self.assertEqual(self.s.read(DB), old + other + expected.entry("PC8", self.hwa))

    def test_a_percent_reaches_the_batch_file_doubled_and_the_registry_as_it_is(self):
        cases = [
            # (environment, database, name, address as the batch file writes them)
            ({"CHN": "50%1OFF", "HWA": "00A0C9123456"}, b"", b"50%1OFF", b"50%%1OFF", b"00A0C9123456"),
            ({"HWA": "00A0C9123456"}, b"PC%PATH% 00A0C9123456\r\n", b"PC%PATH%", b"PC%%PATH%%", b"00A0C9123456"),
        ]
        for env, database, name, batch_name, batch_address in cases:
            with self.subTest(name=name):
                self.s.write(DB, database)
                r = self.s.run(env=env)
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.stdout.endswith(expected.changing(name)), r)
                with open(self.s.regedit_copy, "rb") as f:
                    self.assertEqual(f.read(), expected.script_with(name))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), expected.batch_file(batch_name, batch_address))

    def test_a_database_name_longer_than_windows_keeps_is_applied_with_a_warning(self):
        cases = [
            (b"LAB-ROOM102-PC33", expected.name_warning("LAB-ROOM102-PC33", expected.NAME_TOO_LONG, "LAB-ROOM102-PC3")),
            (b"ABCDEFGHIJKLMNO", b""),
        ]
        for name, warning in cases:
            with self.subTest(name=name):
                self.s.write(DB, name + b"\t\t00A0C9123456\r\n")
                r = self.s.run(env={"HWA": "00A0C9123456"})
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + READING + expected.computer_name_is(name) + expected.changing(name))
                self.assertEqual(r.stderr, warning)
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), expected.batch_file(name, "00A0C9123456"))

    def test_strict_names_refuse_a_database_name_longer_than_windows_keeps(self):
        a = b"00A0C9123456"
        cases = [
            # (CHNSTRICT, database, the line's refusal or None for a name applied as without the setting)
            ("1", b"# lab\r\nLAB-ROOM102-PC33\t\t" + a + b"\r\n",
             expected.name_unusable("LAB-ROOM102-PC33", 2, DB, expected.NAME_TOO_LONG)),
            ("1", b"LAB-ROOM-102/PC33 " + a + b"\r\n",
             expected.name_unusable("LAB-ROOM-102/PC33", 1, DB, expected.NAME_CHARACTER)),
            ("1", b"ABCDEFGHIJKLMNO " + a + b"\r\n", None),
            ("yes", b"LAB-ROOM102-PC33 " + a + b"\r\n", None),
        ]
        for strict, database, refusal in cases:
            with self.subTest(strict=strict, database=database):
                self.s.write(DB, database)
                if os.path.exists(self.s.regedit_copy):
                    os.remove(self.s.regedit_copy)
                r = self.s.run(env={"HWA": "00A0C9123456", "CHNSTRICT": strict}, stdin=b"\n")
                if refusal is None:
                    self.assertEqual(r.status, 0, r)
                    self.assertTrue(self.s.exists("C:\\TEMP\\onbname.bat"))
                    continue
                self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE + READING, refusal + PAUSE), r)
                self.assertFalse(self.s.exists("C:\\TEMP\\onbname.bat"))
                self.assertFalse(os.path.exists(self.s.regedit_copy))
                # The dry run ends with the boot's own refusal.
                r = self.s.run(["/N"], env={"HWA": "00A0C9123456", "CHNSTRICT": strict}, stdin=b"\n")
                self.assertEqual((r.status, r.stderr), (255, refusal + PAUSE), r)

    def test_a_database_name_windows_refuses_is_not_applied(self):
        a = b"00A0C9123456"
        cases = [
            # (database, the line's refusal)
            (b"# lab\r\nLAB01," + a + b"\r\n", expected.name_unusable("LAB01,00A0C9123456", 2, DB, expected.NAME_CHARACTER)),
            (b"PC*1\t\t" + a + b"\r\n", expected.name_unusable("PC*1", 1, DB, expected.NAME_CHARACTER)),
            (b"PC|01 " + a + b"\r\n", expected.name_unusable("PC|01", 1, DB, expected.NAME_CHARACTER)),
            (b"LAB-ROOM-102/PC33 " + a + b"\r\n", expected.name_unusable("LAB-ROOM-102/PC33", 1, DB,
                                                                      expected.NAME_CHARACTER)),
            (b"PC01 111111111111\r\nP\0Z\t" + a + b"\r\n", expected.name_with_nul("P", 2, DB)),
            (b"P\x01Z\t" + a + b"\r\n", expected.name_unusable("P\x01Z", 1, DB, expected.NAME_BLANK)),
        ]
        for database, refusal in cases:
            with self.subTest(database=database):
                self.s.write(DB, database)
                r = self.s.run(env={"HWA": "00A0C9123456"}, stdin=b"\n")
                self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE + READING, refusal + PAUSE), r)
                self.assertFalse(self.s.exists("C:\\TEMP\\onbname.bat"))
                self.assertFalse(os.path.exists(self.s.regedit_copy))


if __name__ == "__main__":
    unittest.main()
