"""The workgroup and the description: from the PC's entry or WORKGROUP, into the registry script, the batch file and the dry run."""
import os
import unittest

from scenario import Scenario
import expected
from expected import (NAME_BLANK, NAME_CHARACTER, NAME_TOO_LONG, PAUSE, TITLE, DESCRIPTION_FAULT, batch_file,
                      changing, computer_name_is, dry_listed, script_with, setting_unusable)

DB = "C:\\WINDOWS\\NetNames.db"
READING = expected.reading(DB)
HWA = "00A0C9123456"


class Settings(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def run_pc(self, entry, env=None, args=()):
        self.s.write(DB, entry)
        for path in (self.s.regedit_copy, self.s.host("C:\\TEMP\\onbname.bat")):
            if os.path.exists(path):
                os.remove(path)
        return self.s.run(list(args), env=dict({"HWA": HWA}, **(env or {})), stdin=b"\n")

    def test_settings_reach_the_script_and_the_batch_file(self):
        cases = [
            # (what it shows, database, environment, workgroup and comment as the script writes them,
            #  the batch file's workgroup)
            ("both, the description to the end of the line", b"PC01 " + HWA.encode()
             + b" WORKGROUP=ROOM5 DESCRIPTION=Teacher's PC, by the door  \r\n", {},
             b"ROOM5", b"Teacher's PC, by the door", b"ROOM5"),
            ("keys in lower case; the description keeps its case, quotes and backslashes escaped",
             b"pc01\t" + HWA.encode() + b"\tworkgroup=room5\tdescription=Room \"5\" \\ left\r\n", {},
             b"ROOM5", b'Room \\"5\\" \\\\ left', b"ROOM5"),
            ("a description alone: no workgroup anywhere", b"PC01 " + HWA.encode() + b" description=Spare\r\n", {},
             None, b"Spare", None),
            ("the lab's workgroup", b"PC01 " + HWA.encode() + b"\r\n", {"WORKGROUP": "LAB"}, b"LAB", None, b"LAB"),
            ("the entry's workgroup before the lab's", b"PC01 " + HWA.encode() + b" workgroup=ROOM5\r\n",
             {"WORKGROUP": "LAB"}, b"ROOM5", None, b"ROOM5"),
            ("a percent sign doubled in the batch file only", b"PC01 " + HWA.encode() + b" workgroup=50%1\r\n", {},
             b"50%1", None, b"50%%1"),
            ("in a remark they are no settings", b"PC01 " + HWA.encode() + b" # workgroup=ROOM5 description=x\r\n",
             {}, None, None, None),
            ("behind the description they are part of it", b"PC01 " + HWA.encode()
             + b" description=see workgroup=ROOM5\r\n", {}, None, b"see workgroup=ROOM5", None),
            ("a byte order mark before the entry's line", b"\xef\xbb\xbfPC01 " + HWA.encode()
             + b" description=Front Desk\r\n", {}, None, b"Front Desk", None),
            ("CHN set: the database is not read, the lab's workgroup is taken", b"PC01 " + HWA.encode()
             + b" workgroup=ROOM5\r\n", {"CHN": "PC01", "WORKGROUP": "LAB"}, b"LAB", None, b"LAB"),
        ]
        for what, database, env, workgroup, comment, batch_workgroup in cases:
            with self.subTest(what):
                r = self.run_pc(database, env)
                self.assertEqual((r.status, r.stderr), (0, b""), r)
                road = b"" if "CHN" in env else READING + computer_name_is("PC01")
                self.assertEqual(r.stdout, TITLE + road + changing("PC01"))
                with open(self.s.regedit_copy, "rb") as f:
                    self.assertEqual(f.read(), script_with(b"PC01", workgroup, comment))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("PC01", HWA, batch_workgroup))

    def test_values_that_break_their_rules_are_refused(self):
        cases = [
            # (database, environment, refusal)
            (b"# lab\r\nPC01 " + HWA.encode() + b" workgroup=ROOM*5\r\n", {},
             setting_unusable("workgroup", 2, DB, NAME_CHARACTER)),
            (b"PC01 " + HWA.encode() + b" workgroup=ABCDEFGHIJKLMNOP\r\n", {},
             setting_unusable("workgroup", 1, DB, NAME_TOO_LONG)),
            (b"PC01 " + HWA.encode() + b" description=" + b"x" * 49 + b"\r\n", {},
             setting_unusable("description", 1, DB, DESCRIPTION_FAULT)),
            (b"PC01 " + HWA.encode() + b" description=bell\x07\r\n", {},
             setting_unusable("description", 1, DB, DESCRIPTION_FAULT)),
            (b"PC01 " + HWA.encode() + b"\r\n", {"WORKGROUP": "A;B"},
             expected.fit(b"WORKGROUP=A;B: %s. Nothing is changed.\r\n" % NAME_CHARACTER)),
            (b"PC01 " + HWA.encode() + b"\r\n", {"WORKGROUP": "ABCDEFGHIJKLMNOP"},
             expected.too_long("WORKGROUP", 15)),
        ]
        for database, env, refusal in cases:
            with self.subTest(database=database, env=env):
                r = self.run_pc(database, env)
                self.assertEqual((r.status, r.stderr), (255, refusal + PAUSE), r)
                self.assertFalse(os.path.exists(self.s.regedit_copy))
                self.assertFalse(self.s.exists("C:\\TEMP\\onbname.bat"))

    def test_the_longest_values_are_taken_whole(self):
        r = self.run_pc(b"PC01 " + HWA.encode() + b" workgroup=ABCDEFGHIJKLMNO description=" + b"~" * 48 + b"\r\n")
        self.assertEqual(r.status, 0, r)
        with open(self.s.regedit_copy, "rb") as f:
            self.assertEqual(f.read(), script_with(b"PC01", b"ABCDEFGHIJKLMNO", b"~" * 48))

    def test_the_dry_run_tells_them(self):
        cases = [
            (b"PC01 " + HWA.encode() + b" workgroup=ROOM5 description=Teacher's PC\r\n", {},
             expected.fit(b"PC01 (line 1): this PC is named PC01, workgroup ROOM5, description \"Teacher's PC\"\r\n")),
            (b"PC01 " + HWA.encode() + b"\r\n", {"WORKGROUP": "LAB"},
             b"PC01 (line 1): this PC is named PC01, workgroup LAB\r\n"),
            (b"PC01 " + HWA.encode() + b"\r\n", {}, dry_listed("PC01", 1, "PC01")),
        ]
        for database, env, told in cases:
            with self.subTest(database=database, env=env):
                r = self.run_pc(database, env, ["/N"])
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + READING + computer_name_is("PC01") + told)
                self.assertFalse(os.path.exists(self.s.regedit_copy))


if __name__ == "__main__":
    unittest.main()
