#!/usr/bin/env python3
"""test_device_paths.py: ONBNAME.COM and NNCHECK.COM refuse a names database path that DOS opens as a device.

NUL is a device, and so is NUL.DB in any folder: a program that read it
would wait for ever. The session has a short time-out, so a hang fails the
module in seconds rather than holding the suite. A name that only starts like a
device's (NULL.DB) is a file. Takes the programs from the build folder
(dosbox.BUILD).
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import PAUSE, TITLE, is_device, summary

ENV = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": "00A0C9123456"}
FILES = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "NNCHECK.COM": BUILD / "NNCHECK.COM", "TEMP/KEEP.TXT": b"",
         "NULL.DB": b"PC01\t\t00A0C9123456\r\n"}
DEVICES = ["NUL", "C:\\NUL.DB"]
COMMANDS = {
    # case name: (command, the device path it names)
    **{"onbname %s" % path: ("C:\\ONBNAME.COM " + path, path) for path in DEVICES},
    **{"nncheck %s" % path: ("C:\\NNCHECK.COM " + path, path) for path in DEVICES},
    "nncheck query": ("C:\\NNCHECK.COM C:\\NUL.DB /A:00A0C9123456", "C:\\NUL.DB"),
}
CASES = [Case(command, c_files=FILES, env=ENV, stdin=b"\r\n", name=name) for name, (command, _) in COMMANDS.items()]
CASES.append(Case("C:\\NNCHECK.COM C:\\NULL.DB", c_files=FILES, name="look-alike"))
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS, backends=("dosbox", "freedos"), timeout=20)


class DevicePathsInDosBox(unittest.TestCase):
    def test_a_device_is_refused_at_once(self):
        for name, (_, path) in COMMANDS.items():
            with self.subTest(name):
                r = RESULTS[name]
                onbname = name.startswith("onbname")
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stdout, TITLE if onbname else b"")
                self.assertEqual(r.stderr, is_device(path) + (PAUSE if onbname else b""))

    def test_a_name_that_only_looks_like_a_device_is_a_file(self):
        r = RESULTS["look-alike"]
        self.assertEqual((r.status, r.stdout), (0, (summary("C:\\NULL.DB", 1, 1, 0) + "\r\n").encode()), r)


if __name__ == "__main__":
    unittest.main()
