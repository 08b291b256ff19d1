"""The road of a PC that the names database lists: address, lookup, registry script, batch file."""
import os
import unittest

from scenario import Scenario
import expected
from expected import (CONFIG_WORDS, NAME_NOT_CHANGED, PAUSE, TITLE, batch_file, changing, computer_name_is,
                      NAME_CHARACTER, digit_count, hardware_address, holds_redirection, hwa_refused, name_unusable,
                      cant_create, no_address_in_report, no_hardware_address, not_hex, not_run, report_refused, script_with, too_long)

DATABASE = (b"# names of lab 3\r\n"
            b"PC01\t\t00A0C9123456\r\n"
            b"pc02\t\t00a0c9654321\r\n")
REPORT = (b"Computer name             \\\\OLDNAME\r\n"
          b"User name                 STUDENT\r\n"
          b"Network card address      \\\\00A0C9123456\r\n")
READING = expected.reading("C:\\WINDOWS\\NetNames.db")
ROAD = READING + computer_name_is("PC01") + changing("PC01")


class ListedPC(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)
        self.s.write("C:\\WINDOWS\\NetNames.db", DATABASE)
        self.s.net_report(REPORT)

    def received_script(self):
        if not os.path.exists(self.s.regedit_copy):
            return None
        with open(self.s.regedit_copy, "rb") as f:
            return f.read()

    def forget_commands(self):
        for path in (self.s.log, self.s.regedit_copy):
            if os.path.exists(path):
                os.remove(path)

    def temp_files(self, dos="C:\\TEMP"):
        return sorted(os.listdir(self.s.host(dos)))

    def test_whole_road(self):
        # Left-overs of an earlier run: all three are replaced, never appended to.
        self.s.write("C:\\TEMP\\$onetn$.$$$", b"stale report \\\\FFFFFFFFFFFF\r\n")
        self.s.write("C:\\TEMP\\onbname.reg", b"x" * 500)
        self.s.write("C:\\TEMP\\onbname.bat", b"SET CHN=OLD\r\n" * 20)
        r = self.s.run()
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.stdout, TITLE + ROAD)
        self.assertEqual(r.stderr, hardware_address("00A0C9123456"))
        self.assertEqual(self.s.logged(), [
            "command: net %s > C:\\TEMP\\$onetn$.$$$" % CONFIG_WORDS,
            "net: " + CONFIG_WORDS,
            "command: regedit C:\\TEMP\\onbname.reg > NUL",
            "regedit: C:\\TEMP\\onbname.reg",
        ])
        self.assertEqual(self.received_script(), script_with(b"PC01"))
        self.assertEqual(len(self.received_script()), 201 + 2 * 4)
        self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file("PC01", "00A0C9123456"))
        # The report file and the script are gone; only the batch file stays.
        self.assertEqual(self.temp_files(), ["onbname.bat"])

    def test_hwchn_override(self):
        cases = [
            # (environment, name applied)
            ({"HWCHN": "1"}, b"00A0C9123456"),
            ({"HWCHN": "1", "CHN": "LABPC"}, b"00A0C9123456"),
            ({"HWCHN": "1 "}, b"PC01"),
            ({"HWCHN": "01"}, b"PC01"),
            ({"HWCHN": "yes"}, b"PC01"),
            ({"HWCHN": "1" * 40}, b"PC01"),
            ({"HWCHN": "yes", "CHN": "labpc"}, b"labpc"),
        ]
        for env, name in cases:
            with self.subTest(env=env):
                r = self.s.run(env=env)
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.stdout.endswith(b"\r\n" + changing(name)), r)
                self.assertEqual(self.received_script(), script_with(name))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file(name, "00A0C9123456"))

    def test_names_reach_the_registry_editor_escaped_and_the_batch_file_unchanged(self):
        cases = [
            # (CHN, as written into the script, as written into the batch file, which doubles a '%')
            (b"PC%7", b"PC%7", b"PC%%7"),
            (b"N" * 31, b"N" * 31, b"N" * 31),
            (b"pc07\xe9", b"pc07\xe9", b"pc07\xe9"),
        ]
        for name, written, batched in cases:
            with self.subTest(name=name):
                r = self.s.run(env={"CHN": os.fsdecode(name), "HWA": "00a0c9123456"})
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + changing(name))
                self.assertEqual(r.stderr, b"")
                self.assertEqual(self.received_script(), script_with(written))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), batch_file(batched, "00a0c9123456"))

    def test_temp_with_trailing_backslashes(self):
        # The report path takes TEMP as set; the script and batch file take it trimmed.
        for temp, report, folder in [("C:\\TEMP\\\\", "C:\\TEMP\\\\\\$onetn$.$$$", "C:\\TEMP"),
                                     ("C:\\", "C:\\\\$onetn$.$$$", "C:")]:
            with self.subTest(temp=temp):
                r = self.s.run(env={"TEMP": temp})
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stderr, hardware_address("00A0C9123456"))
                self.assertEqual(self.s.logged()[0], "command: net %s > %s" % (CONFIG_WORDS, report))
                self.assertIn("command: regedit %s\\onbname.reg > NUL" % folder, self.s.logged())
                self.assertEqual(self.received_script(), script_with(b"PC01"))
                self.assertEqual(self.s.read(folder + "\\onbname.bat"), batch_file("PC01", "00A0C9123456"))
                self.assertFalse(self.s.exists(folder + "\\$onetn$.$$$"))
                self.forget_commands()

    def test_temp_limit(self):
        # TEMP as set goes into "net config /yes > %s\$onetn$.$$$" (30 characters
        # of its own): at 93 characters that line is 123, the most the interpreter
        # takes, and the Registry Editor's is 119. A longer TEMP is refused before
        # anything runs, whether or not HWA spares the report: no command would
        # be left out unseen.
        cases = [
            # (TEMP, HWA, runs)
            ("C:\\" + "a" * 90, None, True),
            ("C:\\" + "b" * 91, None, False),
            ("C:\\" + "c" * 90 + "\\", None, False),  # trimmed it would fit; the report takes it as set
            ("C:\\" + "d" * 95, "00A0C9123456", False),
            ("C:\\" + "e" * 112, "00A0C9123456", False),
        ]
        for temp, hwa, runs in cases:
            folder = temp.rstrip("\\")
            with self.subTest(length=len(temp), hwa=hwa):
                self.s.mkdir(folder)
                r = self.s.run(env={"TEMP": temp, "HWA": hwa}, stdin=b"\n")
                if runs:
                    self.assertEqual(r.status, 0, r)
                    self.assertEqual(r.stdout, TITLE + ROAD)
                    self.assertEqual(r.stderr, hardware_address("00A0C9123456"))
                    self.assertEqual(self.s.logged(), [
                        "command: net config /yes > %s\\$onetn$.$$$" % temp, "net: " + CONFIG_WORDS,
                        "command: regedit %s\\onbname.reg > NUL" % temp, "regedit: %s\\onbname.reg" % temp])
                    self.assertEqual(len(self.s.logged()[0]) - len("command: "), 123)
                    self.assertEqual(self.received_script(), script_with(b"PC01"))
                    self.assertEqual(self.temp_files(folder), ["onbname.bat"])
                else:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stdout, TITLE)
                    self.assertEqual(r.stderr, too_long("TEMP", 93) + PAUSE)
                    self.assertEqual(self.s.logged(), [])
                    self.assertEqual(self.temp_files(folder), [])
                self.forget_commands()

    def test_an_import_that_cannot_run_changes_nothing(self):
        # The name is only changed once the Registry Editor has run: no batch
        # file, status 255, and one sentence with the line and the reason.
        cases = [
            # (environment, why)
            ({"COMSPEC": None}, "COMSPEC is not set"),
            ({"COMSPEC": "C:\\NOPE.COM"}, "No such file or directory"),
            ({"ONBNAME_FAULT": "exec:1"}, "Not enough memory"),
        ]
        for env, why in cases:
            with self.subTest(env=env):
                r = self.s.run(env=dict(env, HWA="00A0C9123456"), stdin=b"\n")
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stdout, TITLE + ROAD)
                self.assertEqual(r.stderr, not_run("regedit C:\\TEMP\\onbname.reg > NUL", why, NAME_NOT_CHANGED)
                                 + PAUSE)
                self.assertEqual(self.temp_files(), [])
                self.assertEqual(self.s.logged(), [])

    def test_a_script_or_batch_file_not_written_whole(self):
        # With HWA set the road writes the script (write 1, close 2) and,
        # after the import, the batch file (write 2, close 4). A script not
        # written whole is deleted and never imported; a batch file not
        # written whole is removed: either way one sentence and status 255.
        script, batch = "C:\\TEMP\\onbname.reg", "C:\\TEMP\\onbname.bat"
        imported = ["command: regedit C:\\TEMP\\onbname.reg > NUL", "regedit: C:\\TEMP\\onbname.reg"]
        cases = [
            # (fault, standard error before the pause, the commands run, the script imported)
            ("shortwrite:1", expected.script_not_written(script), [], None),
            ("write:1", expected.script_not_written(script), [], None),
            ("close:2", expected.script_not_written(script), [], None),
            ("shortwrite:2", expected.batch_not_written(batch), imported, script_with(b"PC01")),
            ("write:2", expected.batch_not_written(batch), imported, script_with(b"PC01")),
            ("close:4", expected.batch_not_written(batch), imported, script_with(b"PC01")),
        ]
        for fault, said, commands, received in cases:
            with self.subTest(fault=fault):
                self.forget_commands()
                self.s.write(batch, b"SET CHN=OLD\r\n")
                r = self.s.run(env={"HWA": "00A0C9123456", "ONBNAME_FAULT": fault}, stdin=b"\n")
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stdout, TITLE + (ROAD if commands else READING + computer_name_is("PC01")))
                self.assertEqual(r.stderr, said + PAUSE)
                self.assertEqual(self.s.logged(), commands)
                self.assertEqual(self.received_script(), received)
                # The script is gone either way; so is the batch file, the
                # earlier one too once the run came to writing its own.
                self.assertEqual(self.temp_files(), [] if commands else ["onbname.bat"])

    def test_refusals_write_nothing(self):
        long_temp = "C:\\" + "t" * 113  # 116 characters: far past TEMP's limit of 93
        listed = hardware_address("00A0C9123456")
        cases = [
            # (environment, names database or None for the default, report, standard error before the pause)
            ({"HWCHN": "1", "CHN": "LABPC"}, None, b"no address here\r\n",
             no_address_in_report("no address here") + hardware_address("")
             + expected.fit(b"The computer name is empty (HWCHN=1 and no hardware address was found). Nothing is "
                            b"changed.\r\n")),
            ({}, None, b"nothing\r\n",
             no_address_in_report("nothing") + hardware_address("")
             + no_hardware_address()),
            # A CHN is held to the database's rule for a name: what Windows refuses, a blank, a control character.
            ({"CHN": "PC>01"}, None, REPORT, listed + expected.chn_refused("PC>01", NAME_CHARACTER)),
            ({"CHN": "PC<01", "HWA": "00A0C9123456"}, None, None, expected.chn_refused("PC<01", NAME_CHARACTER)),
            ({"CHN": 'PC"7\\A'}, None, REPORT, listed + expected.chn_refused('PC"7\\A', NAME_CHARACTER)),
            ({"CHN": "A*B", "HWA": "00A0C9123456"}, None, None, expected.chn_refused("A*B", NAME_CHARACTER)),
            ({"CHN": "pc 07", "HWA": "00A0C9123456"}, None, None, expected.chn_refused("pc 07", expected.NAME_BLANK)),
            ({}, b"PC|01 00A0C9123456\r\n", REPORT,
             listed + name_unusable("PC|01", 1, "C:\\WINDOWS\\NetNames.db", NAME_CHARACTER)),
            ({"HWA": "00A0>C9", "CHN": "PC01"}, None, None, hwa_refused("00A0>C9", not_hex(">", 5))),
            ({"TEMP": long_temp, "HWA": "00A0C9123456"}, None, None,
             too_long("TEMP", 93)),
            ({"TEMP": long_temp}, None, REPORT, too_long("TEMP", 93)),
            ({"TEMP": "C:\\NOPE", "HWA": "00A0C9123456"}, None, None,
             cant_create("C:\\NOPE\\onbname.reg", "C:\\NOPE")),
            ({"HWA": "00A0C9123456ABCD"}, None, None, hwa_refused("00A0C9123456ABCD", digit_count(16))),
            ({}, None, b"Address \\\\00A0C9123456ABCD\r\n", report_refused("00A0C9123456ABCD", digit_count(16))),
            ({"CHN": "N" * 32}, None, REPORT, listed + too_long("CHN", 31)),
            ({}, b"N" * 32 + b" 00A0C9123456\r\n", REPORT,
             listed
             + expected.fit(b"The computer name for 00A0C9123456 in C:\\WINDOWS\\NetNames.db is longer than 31 "
                            b"characters.\r\n")),
        ]
        for env, database, report, stderr in cases:
            with self.subTest(env=env, database=database, report=report):
                self.s.write("C:\\WINDOWS\\NetNames.db", database or DATABASE)
                if report is not None:
                    self.s.net_report(report)
                r = self.s.run(env=env, stdin=b"\n")
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, stderr + PAUSE)
                self.assertNotIn(b"Changing computername", r.stdout)
                self.assertIsNone(self.received_script())
                self.assertEqual(self.temp_files(), [])
                self.assertFalse(any(line.startswith("regedit:") for line in self.s.logged()))


if __name__ == "__main__":
    unittest.main()
