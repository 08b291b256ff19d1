"""The program's own messages fit an 80-column screen: broken between words, no line past column 79."""
import os
import unittest

from scenario import PROGRAM, Scenario
import expected
from expected import looks_like_digit

DB = "C:\\WINDOWS\\NetNames.db"
UPDATE = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "HWA": "00A0C9999999", "CHNPREFIX": "LAB"}
LONG_FOLDER = "C:\\" + "LABORATORY" * 6  # 63 characters
LONG_TEMP = "C:\\" + "T" * 60


def setup_long_temp(s):
    os.makedirs(s.host(LONG_TEMP), exist_ok=True)


# (what, database or None, environment, set-up, the sentence as one line, lines kept as they stand)
CASES = [
    ("a server that does not lock", b"LAB01\t\t00A0C9000001\r\n", dict(UPDATE, ONBNAME_LOCK_ERROR="1"), None,
     b"The server does not lock: PCs added at once may collide. Load SHARE, or use a server that locks.",
     [b"Please be sure that LAB02 has a home directory in LABSRV with the correct permissions (Full Control)"]),
    ("no network client", b"", {"ONBNAME_BIN": None}, None,
     b"No hardware address was found for this PC: the network client was not found (check PATH).", []),
    ("a letter for a digit in HWA", b"", {"HWA": "00-A0-C9-12-O4-56"}, None,
     expected.hwa_refused.plain("00-A0-C9-12-O4-56", looks_like_digit("O", 13, "0"))[:-2], []),
    ("an import that cannot start, TEMP long", b"PC01 00A0C9123456\r\n",
     {"HWA": "00A0C9123456", "TEMP": LONG_TEMP, "COMSPEC": "C:\\NOPE.COM"}, setup_long_temp,
     b"Could not run regedit %s\\onbname.reg > NUL through COMSPEC: No such file or directory. The computer name "
     b"was not changed." % LONG_TEMP.encode(), []),
    ("a database in a folder that is not there", None, {"HWA": "00A0C9123456"}, None,
     b"The drive or folder of %s\\NetNames.db does not exist: is the share connected?" % LONG_FOLDER.encode(),
     [expected.couldnt_open(LONG_FOLDER + "\\NetNames.db", "read")[:-2],
      b"If [Path to NetNames Database] isn't given, then %WINDIR%\\netnames.db will be used"]),
]


class ScreenWidth(unittest.TestCase):
    def test_long_messages_break_between_words(self):
        for what, database, env, setup, sentence, kept in CASES:
            with self.subTest(what):
                self.assertGreater(len(sentence), expected.WIDTH, "the case must cross the 80th column")
                s = Scenario()
                self.addCleanup(s.close)
                if setup:
                    setup(s)
                if database is not None:
                    s.write(DB, database)
                    args = []
                else:
                    args = [LONG_FOLDER + "\\NetNames.db"]
                if env.get("ONBNAME_BIN", "") is None:
                    env = dict(env, ONBNAME_BIN=s.root)  # a folder without the network client
                r = s.run(args, env=env, stdin=b"\n")
                # The usage names the program by the path it was started by: on DOS a short one
                # (C:\ONBNAME.COM), here the build folder's, however deep the checkout lies.
                lines = r.stderr.replace(PROGRAM.encode(), b"C:\\ONBNAME.COM").split(b"\r\n")
                # The sentence is all there, each line break in place of one blank.
                self.assertIn(sentence, b" ".join(lines), r)
                self.assertNotIn(sentence, lines, r)
                for line in lines:
                    if line not in kept:
                        self.assertLessEqual(len(line), expected.WIDTH, (line, r))
                # A text the program keeps as it stands is not broken, however long.
                for line in kept:
                    self.assertGreater(len(line), expected.WIDTH)
                    self.assertIn(line, lines, r)


if __name__ == "__main__":
    unittest.main()
