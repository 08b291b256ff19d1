"""The road of a PC that the names database lists: address, lookup, registry script, batch file."""
import os
import unittest

from scenario import PAUSE, TITLE, Scenario

DATABASE = (b"# names of lab 3\r\n"
            b"PC01\t\t00A0C9123456\r\n"
            b"pc02\t\t00a0c9654321\r\n")
REPORT = (b"Computer name             \\\\OLDNAME\r\n"
          b"User name                 STUDENT\r\n"
          b"Network card address      \\\\00A0C9123456\r\n")
READING = b"Reading C:\\WINDOWS\\NetNames.db to find Computer Name\r\n"
VXD_KEY = b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\r\n"
NAME_KEY = b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"


def script_with(value):
    """The script as the Registry Editor must receive it, value already in its written form."""
    line = b'"ComputerName"="' + value + b'"\r\n'
    return b"REGEDIT4\r\n\r\n" + VXD_KEY + line + NAME_KEY + line + b"\r\n"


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
        self.assertEqual(r.stdout, TITLE + READING + b"ComputerName is PC01\r\n"
                         + b"Changing computername to PC01\r\n")
        self.assertEqual(r.stderr, b"Hardware address is 00A0C9123456\r\n")
        self.assertEqual(self.s.logged(), [
            "command: net config /yes > C:\\TEMP\\$onetn$.$$$",
            "net: config /yes",
            "command: regedit C:\\TEMP\\onbname.reg > NUL",
            "regedit: C:\\TEMP\\onbname.reg",
        ])
        self.assertEqual(self.received_script(),
                         b"REGEDIT4\r\n"
                         b"\r\n"
                         b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\r\n"
                         b"\"ComputerName\"=\"PC01\"\r\n"
                         b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"
                         b"\"ComputerName\"=\"PC01\"\r\n"
                         b"\r\n")
        self.assertEqual(len(self.received_script()), 201 + 2 * 4)
        self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"), b"SET CHN=PC01\r\nSET HWA=00A0C9123456\r\n")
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
                self.assertTrue(r.stdout.endswith(b"\r\nChanging computername to " + name + b"\r\n"), r)
                self.assertEqual(self.received_script(), script_with(name))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"),
                                 b"SET CHN=" + name + b"\r\nSET HWA=00A0C9123456\r\n")

    def test_names_reach_the_registry_editor_escaped_and_the_batch_file_unchanged(self):
        cases = [
            # (CHN, as written into the script)
            (b'PC"7\\A', b'PC\\"7\\\\A'),
            (b"\\\\", b"\\\\\\\\"),
            (b"N" * 31, b"N" * 31),
            (b"pc 07\xe9", b"pc 07\xe9"),
        ]
        for name, written in cases:
            with self.subTest(name=name):
                r = self.s.run(env={"CHN": os.fsdecode(name), "HWA": "00a0c9123456"})
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stdout, TITLE + b"Changing computername to " + name + b"\r\n")
                self.assertEqual(r.stderr, b"")
                self.assertEqual(self.received_script(), script_with(written))
                self.assertEqual(self.s.read("C:\\TEMP\\onbname.bat"),
                                 b"SET CHN=" + name + b"\r\nSET HWA=00a0c9123456\r\n")

    def test_temp_with_trailing_backslashes(self):
        # The report path takes TEMP as set; the script and batch file take it trimmed.
        for temp, report, folder in [("C:\\TEMP\\\\", "C:\\TEMP\\\\\\$onetn$.$$$", "C:\\TEMP"),
                                     ("C:\\", "C:\\\\$onetn$.$$$", "C:")]:
            with self.subTest(temp=temp):
                r = self.s.run(env={"TEMP": temp})
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stderr, b"Hardware address is 00A0C9123456\r\n")
                self.assertEqual(self.s.logged()[0], "command: net config /yes > " + report)
                self.assertIn("command: regedit %s\\onbname.reg > NUL" % folder, self.s.logged())
                self.assertEqual(self.received_script(), script_with(b"PC01"))
                self.assertEqual(self.s.read(folder + "\\onbname.bat"), b"SET CHN=PC01\r\nSET HWA=00A0C9123456\r\n")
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
                    self.assertEqual(r.stdout, TITLE + READING + b"ComputerName is PC01\r\n"
                                     + b"Changing computername to PC01\r\n")
                    self.assertEqual(r.stderr, b"Hardware address is 00A0C9123456\r\n")
                    self.assertEqual(self.s.logged(), [
                        "command: net config /yes > %s\\$onetn$.$$$" % temp, "net: config /yes",
                        "command: regedit %s\\onbname.reg > NUL" % temp, "regedit: %s\\onbname.reg" % temp])
                    self.assertEqual(len(self.s.logged()[0]) - len("command: "), 123)
                    self.assertEqual(self.received_script(), script_with(b"PC01"))
                    self.assertEqual(self.temp_files(folder), ["onbname.bat"])
                else:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stdout, TITLE)
                    self.assertEqual(r.stderr, b"Environment variable TEMP is too long (at most 93 characters).\r\n"
                                     + PAUSE)
                    self.assertEqual(self.s.logged(), [])
                    self.assertEqual(self.temp_files(folder), [])
                self.forget_commands()

    def test_an_import_that_cannot_run_changes_nothing(self):
        # The name is only changed once the Registry Editor has run: no batch
        # file, status 255, and one sentence with the line and the reason.
        cases = [
            # (environment, why)
            ({"COMSPEC": None}, b"COMSPEC is not set"),
            ({"COMSPEC": "C:\\NOPE.COM"}, b"No such file or directory"),
            ({"ONBNAME_FAULT": "exec:1"}, b"Not enough memory"),
        ]
        for env, why in cases:
            with self.subTest(env=env):
                r = self.s.run(env=dict(env, HWA="00A0C9123456"), stdin=b"\n")
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stdout, TITLE + READING + b"ComputerName is PC01\r\n"
                                 + b"Changing computername to PC01\r\n")
                self.assertEqual(r.stderr, b"Could not run regedit C:\\TEMP\\onbname.reg > NUL through COMSPEC: "
                                 + why + b". The computer name was not changed.\r\n" + PAUSE)
                self.assertEqual(self.temp_files(), [])
                self.assertEqual(self.s.logged(), [])

    def test_refusals_write_nothing(self):
        long_temp = "C:\\" + "t" * 113  # 116 characters: temp_dir\onbname.reg would be 128
        cases = [
            # (environment, names database or None for the default, report, standard error before the pause)
            ({"HWCHN": "1", "CHN": "LABPC"}, None, b"no address here\r\n",
             b"The network report holds no hardware address; its first line: no address here\r\n"
             b"Hardware address is \r\n"
             b"The computer name is empty (HWCHN=1 and no hardware address was found). Nothing is changed.\r\n"),
            ({}, None, b"nothing\r\n",
             b"The network report holds no hardware address; its first line: nothing\r\n"
             b"Hardware address is \r\n"
             b"No hardware address was found for this PC: set HWA to its hardware address.\r\n"),
            ({"CHN": "PC>01"}, None, REPORT,
             b"Hardware address is 00A0C9123456\r\n"
             b"The computer name PC>01 holds <, > or |: the batch file would take it as a redirection. "
             b"Nothing is changed.\r\n"),
            ({"CHN": "PC<01", "HWA": "1"}, None, None,
             b"The computer name PC<01 holds <, > or |: the batch file would take it as a redirection. "
             b"Nothing is changed.\r\n"),
            ({}, b"PC|01 00A0C9123456\r\n", REPORT,
             b"Hardware address is 00A0C9123456\r\n"
             b"The computer name PC|01 holds <, > or |: the batch file would take it as a redirection. "
             b"Nothing is changed.\r\n"),
            ({"HWA": "00A0>C9", "CHN": "PC01"}, None, None,
             b"The hardware address 00A0>C9 holds <, > or |: the batch file would take it as a redirection. "
             b"Nothing is changed.\r\n"),
            ({"TEMP": long_temp, "HWA": "00A0C9123456"}, None, None,
             b"Environment variable TEMP is too long (at most 93 characters).\r\n"),
            ({"TEMP": long_temp}, None, REPORT,
             b"Environment variable TEMP is too long (at most 93 characters).\r\n"),
            ({"TEMP": "C:\\NOPE", "HWA": "00A0C9123456"}, None, None,
             b"Can't open C:\\NOPE\\onbname.reg (write mode)\r\n"),
            ({"HWA": "00A0C9123456ABCD"}, None, None,
             b"Environment variable HWA is too long (at most 15 characters).\r\n"),
            ({}, None, b"Address \\\\00A0C9123456ABCD\r\n",
             b"The hardware address in the network report is longer than 15 characters.\r\n"),
            ({"CHN": "N" * 32}, None, REPORT,
             b"Hardware address is 00A0C9123456\r\n"
             b"Environment variable CHN is too long (at most 31 characters).\r\n"),
            ({}, b"N" * 32 + b" 00A0C9123456\r\n", REPORT,
             b"Hardware address is 00A0C9123456\r\n"
             b"The computer name for 00A0C9123456 in C:\\WINDOWS\\NetNames.db is longer than 31 characters.\r\n"),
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
