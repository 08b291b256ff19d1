#!/usr/bin/env python3
"""The main sequence of ONBNAME.COM in DOSBox: title, usage, the read check of the names database, WINDIR and TEMP."""

import os
import unittest
from pathlib import Path

from dosbox import Case, DosBox

BUILD = Path(os.environ.get("ONBNAME_BUILD", "/work/main/build"))
PROGRAM = "C:\\ONBNAME.COM"
TITLE = b"Orvanta NetBIOS Name utility (C) 2026 the onbname developers\r\n"
PAUSE = b"\x07Press Enter to exit\r\n"
USAGE = (b"usage: C:\\ONBNAME.COM [Path to NetNames Database]\r\n"
         b"If [Path to NetNames Database] isn't given, then %WINDIR%\\netnames.db will be used\r\n"
         b"In your case, C:\\WINDOWS\\netnames.db will be used by default\r\n")
BASE_ENV = [("WINDIR", "C:\\WINDOWS"), ("TEMP", "C:\\TEMP")]

# (name, arguments, environment, standard error before the pause)
USAGE_ENDINGS = [
    ("help", "/?", BASE_ENV, USAGE),
    ("two", "C:\\WINDOWS\\NETNAMES.DB extra", BASE_ENV, USAGE),
    ("missing", "C:\\NOTHERE.DB", BASE_ENV, b"Couldn't open C:\\NOTHERE.DB (read mode)\r\n" + USAGE),
    ("nowindir", "", [("TEMP", "C:\\TEMP")], b"Environment variable WINDIR not set.\r\n"),
    ("helpnowin", "/?", [("TEMP", "C:\\TEMP")],
     USAGE.split(b"In your case")[0] + b"Environment variable WINDIR not set.\r\n"),
    ("notemp", "", [("WINDIR", "C:\\WINDOWS")], b"Environment variable TEMP not set.\r\n"),
]


def files():
    return {"ONBNAME.COM": BUILD / "ONBNAME.COM", "WINDOWS\\NETNAMES.DB": b"", "TEMP\\KEEP": b""}


class MainSequenceInDosBox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = [Case(f"{PROGRAM} {args}".rstrip(), c_files=files(), env=env, stdin=b"x" * 100 + b"\r\n",
                      name=name) for name, args, env, _ in USAGE_ENDINGS]
        # A normal run: CHN and HWA name the PC, TEMP carries trailing backslashes.
        cases.append(Case(PROGRAM, c_files=files(), name="normal", stdin=b"",
                          env=[("WINDIR", "C:\\WINDOWS"), ("TEMP", "C:\\TEMP\\\\"), ("CHN", "PC01"),
                               ("HWA", "00A0C9123456")]))
        # abort_with_logoff on its own: NET.COM, the stand-in, logs what it is asked.
        cases.append(Case("C:\\ABORTRUN.COM", c_files={"ABORTRUN.COM": BUILD / "ABORTRUN.COM",
                                                       "NET.COM": BUILD / "NET.COM"},
                          halts=True, name="abort"))
        cls.results = {r.case.name: r for r in DosBox(BUILD / "ERRCAP.COM").run(cases)}

    def test_usage_endings(self):
        for name, _, _, stderr in USAGE_ENDINGS:
            with self.subTest(name=name):
                r = self.results[name]
                self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE, stderr + PAUSE))

    def test_normal_run_ends_with_status_0(self):
        r = self.results["normal"]
        self.assertEqual(r.status, 0, r)
        self.assertTrue(r.stdout.startswith(TITLE), r.stdout)
        self.assertEqual(r.stderr, b"")

    def test_abort_with_logoff_rings_three_times_logs_off_and_halts(self):
        r = self.results["abort"]
        self.assertEqual((r.status, r.stdout, r.stderr), ("halted", b"", b"\x07\x07\x07"), r)
        self.assertEqual(r.read("C", "STANDIN.LOG"), b"net: logoff /y\r\n")


if __name__ == "__main__":
    unittest.main()
