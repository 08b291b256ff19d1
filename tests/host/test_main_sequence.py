"""The main sequence end to end: title, command line, names database read check, WINDIR and TEMP."""
import unittest

from scenario import PROGRAM, Scenario
import expected
from expected import PAUSE, TITLE, couldnt_open, no_folder, not_set, usage

USAGE = usage(PROGRAM)


class MainSequence(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)
        self.s.write("C:\\WINDOWS\\NetNames.db", b"")

    def test_usage_endings(self):
        cases = [
            # (arguments, environment, standard error before the pause)
            (["/?"], {}, USAGE),
            (["C:\\WINDOWS\\NetNames.db", "extra"], {}, USAGE),
            # The folder is there, the file is not: said before the usage.
            (["C:\\nothere.db"], {}, couldnt_open("C:\\nothere.db", "read") + expected.file_not_there("C:\\nothere.db")
             + USAGE),
            # a drive that is not connected, a folder that is not there: the cause is named
            (["H:\\NetNames.db"], {}, couldnt_open("H:\\NetNames.db", "read") + no_folder("H:\\NetNames.db") + USAGE),
            (["C:\\NOSUCH\\NetNames.db"], {},
             couldnt_open("C:\\NOSUCH\\NetNames.db", "read") + no_folder("C:\\NOSUCH\\NetNames.db") + USAGE),
            (["/h"], {}, couldnt_open("/h", "read") + expected.file_not_there("/h") + USAGE),
            (["/?"], {"WINDIR": None}, usage(PROGRAM, windir=None) + not_set("WINDIR")),
            ([], {"WINDIR": None}, not_set("WINDIR")),
            ([], {"WINDIR": ""}, not_set("WINDIR")),
            ([], {"WINDIR": None, "windir": "C:\\WINDOWS"}, not_set("WINDIR")),
            ([], {"TEMP": None}, not_set("TEMP")),
        ]
        for args, env, stderr in cases:
            with self.subTest(args=args, env=env):
                r = self.s.run(args, env=env, stdin=b"x" * 100 + b"\n")
                self.assertEqual(r.status, 255)
                self.assertEqual(r.stdout, TITLE)
                self.assertEqual(r.stderr, stderr + PAUSE)

    def test_pause_consumes_one_whole_line(self):
        # However long the line, the pause takes all of it and nothing behind it.
        for stdin, unread in [(b"a" * 100 + b"\nsecond\n", b"second\n"), (b"\r\n\n", b"\n"), (b"x", b""), (b"", b"")]:
            with self.subTest(stdin=stdin):
                r = self.s.run(["/?"], stdin=stdin)
                self.assertEqual((r.status, r.stderr[-len(PAUSE):], r.unread), (255, PAUSE, unread), r)

    def test_normal_run_from_argument_or_windir(self):
        for args in ([], ["C:\\WINDOWS\\NetNames.db"]):
            with self.subTest(args=args):
                r = self.s.run(args, env={"CHN": "PC01", "HWA": "00A0C9123456", "TEMP": "C:\\TEMP\\\\"})
                self.assertEqual(r.status, 0, r)
                self.assertTrue(r.stdout.startswith(TITLE))

    def test_path_longer_than_its_buffer_is_refused(self):
        r = self.s.run(["C:\\" + "d" * 300])
        self.assertEqual(r.status, 255)
        self.assertTrue(r.stderr.startswith(
            b"Path to NetNames Database is too long (at most 255 characters).\r\n"), r)


if __name__ == "__main__":
    unittest.main()
