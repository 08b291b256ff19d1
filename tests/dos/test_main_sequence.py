#!/usr/bin/env python3
"""The main sequence of ONBNAME.COM in DOSBox: title, usage, the read check of the names database, WINDIR and TEMP."""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import ABORT, LOGOFF_WORDS, PAUSE, TITLE, couldnt_open, no_folder, not_set, usage
import expected

PROGRAM = "C:\\ONBNAME.COM"
USAGE = usage(PROGRAM)
BASE_ENV = [("WINDIR", "C:\\WINDOWS"), ("TEMP", "C:\\TEMP")]

# (name, arguments, environment, standard error before the pause)
USAGE_ENDINGS = [
    ("help", "/?", BASE_ENV, USAGE),
    ("two", "C:\\WINDOWS\\NETNAMES.DB extra", BASE_ENV, USAGE),
    ("missing", "C:\\NOTHERE.DB", BASE_ENV, couldnt_open("C:\\NOTHERE.DB", "read")
     + expected.file_not_there("C:\\NOTHERE.DB") + USAGE),
    # a drive that is not mounted, a folder that is not there: DOS's error 3 names the cause
    ("nodrive", "H:\\NETNAMES.DB", BASE_ENV,
     couldnt_open("H:\\NETNAMES.DB", "read") + no_folder("H:\\NETNAMES.DB") + USAGE),
    ("nofolder", "C:\\NOSUCH\\NETNAMES.DB", BASE_ENV,
     couldnt_open("C:\\NOSUCH\\NETNAMES.DB", "read") + no_folder("C:\\NOSUCH\\NETNAMES.DB") + USAGE),
    ("nowindir", "", [("TEMP", "C:\\TEMP")], not_set("WINDIR")),
    ("helpnowin", "/?", [("TEMP", "C:\\TEMP")], usage(PROGRAM, windir=None) + not_set("WINDIR")),
    ("notemp", "", [("WINDIR", "C:\\WINDOWS")], not_set("TEMP")),
]


def files():
    return {"ONBNAME.COM": BUILD / "ONBNAME.COM", "WINDOWS\\NETNAMES.DB": b"", "TEMP\\KEEP": b""}


class MainSequenceInDosBox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cases = [Case(f"{PROGRAM} {args}".rstrip(), c_files=files(), env=env, stdin=b"x" * 100 + b"\r\n",
                      name=name) for name, args, env, _ in USAGE_ENDINGS]
        # A normal run: CHN and HWA name the PC, TEMP carries trailing backslashes.
        cases.append(Case(PROGRAM, c_files=dict(files(), **{"REGEDIT.COM": BUILD / "REGEDIT.COM"}), name="normal",
                          stdin=b"",
                          env=[("WINDIR", "C:\\WINDOWS"), ("TEMP", "C:\\TEMP\\\\"), ("CHN", "PC01"),
                               ("HWA", "00A0C9123456")]))
        # abort_with_logoff on its own: NET.COM, the stand-in, logs what it is asked.
        cases.append(Case("C:\\ABORTRUN.COM", c_files={"ABORTRUN.COM": BUILD / "ABORTRUN.COM",
                                                       "NET.COM": BUILD / "NET.COM"},
                          halts=True, name="abort"))
        cls.results = {}
        run_module_cases(cases, cls.results)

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
        self.assertEqual((r.status, r.stdout, r.stderr), ("halted", b"", ABORT), r)
        self.assertEqual(r.read("C", "STANDIN.LOG"), b"net: %s\r\n" % LOGOFF_WORDS.encode())


if __name__ == "__main__":
    unittest.main()
