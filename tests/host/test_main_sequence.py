"""The main sequence end to end: title, command line, names database read check, WINDIR and TEMP."""
import unittest

from scenario import PAUSE, PROGRAM, TITLE, Scenario

USAGE = (b"usage: %s [Path to NetNames Database]\r\n"
         b"If [Path to NetNames Database] isn't given, then %%WINDIR%%\\netnames.db will be used\r\n"
         b"In your case, C:\\WINDOWS\\netnames.db will be used by default\r\n") % PROGRAM.encode()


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
            (["C:\\nothere.db"], {}, b"Couldn't open C:\\nothere.db (read mode)\r\n" + USAGE),
            (["/h"], {}, b"Couldn't open /h (read mode)\r\n" + USAGE),
            (["/?"], {"WINDIR": None}, USAGE.split(b"In your case")[0]
             + b"Environment variable WINDIR not set.\r\n"),
            ([], {"WINDIR": None}, b"Environment variable WINDIR not set.\r\n"),
            ([], {"WINDIR": ""}, b"Environment variable WINDIR not set.\r\n"),
            ([], {"WINDIR": None, "windir": "C:\\WINDOWS"}, b"Environment variable WINDIR not set.\r\n"),
            ([], {"TEMP": None}, b"Environment variable TEMP not set.\r\n"),
        ]
        for args, env, stderr in cases:
            with self.subTest(args=args, env=env):
                r = self.s.run(args, env=env, stdin=b"x" * 100 + b"\n")
                self.assertEqual(r.status, 255)
                self.assertEqual(r.stdout, TITLE)
                self.assertEqual(r.stderr, stderr + PAUSE)

    def test_pause_consumes_one_whole_line(self):
        # The rest of the input stays unread: only the first line is taken.
        r = self.s.run(["/?"], stdin=b"a" * 100 + b"\nsecond\n")
        self.assertEqual(r.status, 255)
        r = self.s.run(["/?"], stdin=b"")
        self.assertEqual((r.status, r.stderr[-len(PAUSE):]), (255, PAUSE))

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
