"""onbname /N: what this boot would do for this PC, told on standard output, with nothing changed."""
import os
import unittest

from scenario import PROGRAM, Scenario, hold_guard
import expected
from expected import PAUSE, TITLE, lab_entries

DB = "C:\\WINDOWS\\NetNames.db"
HWA = "00A0C9AABBCC"
LISTED = b"# room 1\r\n" + lab_entries([1]) + expected.entry("LAB07", "00-A0-C9-AA-BB-CC") + lab_entries([2])
UNLISTED = lab_entries([1, 2, 4])
READING = expected.reading(DB)
REPORT = b"Network card address      \\\\00A0C9AABBCC\r\n"
SETTINGS = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:"}


def drive_files(s):
    """Every file of every drive of the scenario, by its path, with its bytes."""
    files = {}
    for letter, root in s.drives.items():
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    files[letter + ":" + os.path.relpath(path, root)] = f.read()
    return files


def listed(line_name, line, named):
    return expected.computer_name_is(line_name) + expected.dry_listed(line_name, line, named)


CASES = [
    # (case, database, environment, the rest of standard output after the title, standard error, status)
    ("listed", LISTED, {"HWA": HWA}, READING + listed("LAB07", 3, "LAB07"), b"", 0),
    # The address from the network's report, as the boot takes it; its file is removed again. The whole
    # answer is on standard output, the address included.
    ("listed from the report", LISTED, {}, expected.hardware_address(HWA) + READING + listed("LAB07", 3, "LAB07"),
     b"", 0),
    # When CHN or HWCHN decides, the answer says so, and what the database says of this PC.
    ("HWCHN", LISTED, {"HWA": HWA, "HWCHN": "1"},
     READING + expected.computer_name_is("LAB07") + b"LAB07 (line 3), HWCHN=1: this PC is named %s\r\n" % HWA.encode(),
     b"", 0),
    ("CHN", LISTED, {"HWA": HWA, "CHN": "pc7"},
     READING + expected.computer_name_is("LAB07") + b"CHN=pc7: this PC is named pc7\r\n", b"", 0),
    ("CHN, the PC not listed", UNLISTED, {"HWA": HWA, "CHN": "pc7", "CHNPREFIX": "LAB"},
     READING + b"The database gives this PC no name.\r\nCHN=pc7: this PC is named pc7\r\n", b"", 0),
    ("CHN and HWCHN", LISTED, {"HWA": HWA, "CHN": "pc7", "HWCHN": "1"},
     READING + expected.computer_name_is("LAB07") + b"CHN=pc7, HWCHN=1: this PC is named %s\r\n" % HWA.encode(),
     b"", 0),
    ("a name Windows cuts", LISTED.replace(b"LAB07", b"LABORATORY-ROOM-7"), {"HWA": HWA},
     READING + expected.computer_name_is("LABORATORY-ROOM-7")
     + expected.name_warning("LABORATORY-ROOM-7", expected.NAME_TOO_LONG, "LABORATORY-ROOM")
     + expected.dry_listed("LABORATORY-ROOM-7", 3, "LABORATORY-ROOM-7"), b"", 0),
    ("a name the boot refuses", LISTED.replace(b"LAB07", b"LAB*7"), {"HWA": HWA},
     READING, expected.name_unusable("LAB*7", 3, DB, expected.NAME_CHARACTER) + PAUSE, 255),
    ("numbered", UNLISTED, {"HWA": HWA, "CHNPREFIX": "lab"}, READING + expected.dry_numbered("LAB03"),
     b"", 1),
    ("typed", UNLISTED, {"HWA": HWA}, READING + expected.DRY_TYPED, b"", 1),
    ("a numbered name the boot refuses", UNLISTED, {"HWA": HWA, "CHNPREFIX": "ABCDEFGHIJKLMN"}, READING,
     expected.fit(b"The numbered name ABCDEFGHIJKLMN01 cannot be used: %s. Nothing was added to %s.\r\n"
                  % (expected.NAME_TOO_LONG, DB.encode())) + PAUSE, 255),
    ("a prefix the boot refuses", UNLISTED, {"HWA": HWA, "CHNPREFIX": "#LAB"}, READING,
     expected.prefix_refused("#LAB", expected.NAME_HASH) + PAUSE, 255),
    # An unlisted PC's boot needs the share's settings: the dry run says so as the boot would.
    ("no SERVER", UNLISTED, {"HWA": HWA, "CHNPREFIX": "LAB", "SERVER": None}, READING,
     expected.not_set("SERVER") + PAUSE, 255),
]


class DryRun(unittest.TestCase):
    def run_case(self, data, env, args=("/N",), stdin=b"", **scenario_env):
        s = Scenario()
        self.addCleanup(s.close)
        s.env.update(SETTINGS, **scenario_env)
        s.write(DB, data)
        s.net_report(REPORT)
        before = drive_files(s)
        r = s.run(args, env=env, stdin=stdin)
        # Nothing changed on any drive: no script, batch file, entry, log or report file left.
        self.assertEqual(drive_files(s), before)
        return s, r

    def test_what_the_boot_would_do_told_and_nothing_changed(self):
        for case, data, env, stdout, stderr, status in CASES:
            with self.subTest(case):
                s, r = self.run_case(data, env)
                self.assertEqual((r.status, r.stdout, r.stderr), (status, TITLE + stdout, stderr), r)
                # The report is asked for when HWA is unset; nothing else is run.
                self.assertEqual(s.logged(), [] if "HWA" in env else
                                 ["command: net config /yes > C:\\TEMP\\$onetn$.$$$", "net: config /yes"])

    def test_no_lock_no_relogin_no_question(self):
        # Another PC holds the guard and the share refuses writes: the dry run
        # neither waits for the guard nor asks for a user name, and reads no key.
        s, r = self.run_case(UNLISTED, {"HWA": HWA, "CHNPREFIX": "LAB"}, stdin=b"admin\nPw7kq\n\n",
                             ONBNAME_READONLY_C="1", ONBNAME_TICK_US="1000")
        self.assertEqual((r.status, r.stdout, r.stderr),
                         (1, TITLE + READING + expected.dry_numbered("LAB03"), b""), r)
        self.assertEqual(r.unread, b"admin\nPw7kq\n\n")
        guard = hold_guard(s.host(DB))
        self.addCleanup(os.close, guard)
        r = s.run(["/n", DB], env={"HWA": HWA, "CHNPREFIX": "LAB", "ONBNAME_TICK_US": "1000"})
        self.assertEqual((r.status, r.stdout, r.stderr),
                         (1, TITLE + READING + expected.dry_numbered("LAB03"), b""), r)

    def test_the_command_line(self):
        # /N takes the path after it as the boot does; anything more is the usage.
        cases = [
            (["/N", DB], 0, TITLE + READING + listed("LAB07", 3, "LAB07"), b""),
            (["/n"], 0, TITLE + READING + listed("LAB07", 3, "LAB07"), b""),
            (["/N", DB, "x"], 255, TITLE, expected.usage(PROGRAM) + PAUSE),
            (["/N", "/?"], 255, TITLE, expected.usage(PROGRAM) + PAUSE),
            (["/NN"], 255, TITLE, expected.couldnt_open("/NN", "read") + expected.file_not_there("/NN")
             + expected.usage(PROGRAM) + PAUSE),
        ]
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                s, r = self.run_case(LISTED, {"HWA": HWA}, args=args)
                self.assertEqual((r.status, r.stdout, r.stderr), (status, stdout, stderr), r)


if __name__ == "__main__":
    unittest.main()
