"""A names database path that names a device, refused by onbname and nncheck alike; names that only look like one.

DOS opens a device (NUL, CON, AUX, PRN, COM1-COM4, LPT1-LPT3) whatever the
case, the extension or the folder, when the folder is there: reading one
waits for keys (CON) or finds nothing, and the DOS programs would wait on
it for ever. The host maps such a name to /dev/null, so these runs see
what DOS gives them.
"""
import os
import unittest

from scenario import BUILD, PROGRAM, Scenario
from expected import PAUSE, TITLE, computer_name_is, couldnt_open, is_device, no_folder, summary, usage

NNCHECK = os.path.join(BUILD, "nncheck_asan")
LISTED = "00A0C9123456"
DATABASE = b"PC01\t\t00A0C9123456\r\n"

DEVICES = [
    "NUL", "nul", "NUL:", "NUL.DB", "C:\\NUL", "C:NUL.DB", "C:\\WINDOWS\\con.txt", "aux", "PRN.LOG",
    "C:\\TEMP\\COM1", "com4.db", "LPT1", "C:\\WINDOWS\\Lpt3.x",
]
# Files that a looser rule would take for devices.
LOOK_ALIKES = ["C:\\WINDOWS\\NULL.DB", "C:\\WINDOWS\\CONFIG.DB", "C:\\WINDOWS\\COM5", "C:\\WINDOWS\\LPT4.DB",
               "C:\\WINDOWS\\AUX1"]


class DevicePaths(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)

    def onbname(self, path):
        return self.s.run([path], env={"HWA": LISTED}, stdin=b"\n", cwd=self.s.root)

    def nncheck(self, *args):
        return self.s.run(list(args), program=NNCHECK, cwd=self.s.root)

    def test_a_device_is_refused_before_anything_is_read(self):
        for path in DEVICES:
            with self.subTest(path=path):
                r = self.onbname(path)
                self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE, is_device(path) + PAUSE))
                for args in ([path], [path, "/A:" + LISTED]):
                    r = self.nncheck(*args)
                    self.assertEqual((r.status, r.stdout, r.stderr), (255, b"", is_device(path)), args)

    def test_a_device_name_in_a_folder_that_is_not_there_does_not_open(self):
        path = "C:\\NOSUCH\\NUL"
        r = self.onbname(path)
        self.assertEqual((r.status, r.stderr),
                         (255, couldnt_open(path, "read") + no_folder(path) + usage(PROGRAM) + PAUSE))
        r = self.nncheck(path)
        self.assertEqual((r.status, r.stderr), (255, couldnt_open(path, "read")))

    def test_names_that_only_look_like_devices_are_files(self):
        for path in LOOK_ALIKES:
            with self.subTest(path=path):
                self.s.write(path, DATABASE)
                r = self.onbname(path)
                self.assertEqual(r.status, 0, r)
                self.assertIn(computer_name_is("PC01"), r.stdout)
                r = self.nncheck(path)
                self.assertEqual((r.status, r.stdout), (0, (summary(path, 1, 1, 0) + "\r\n").encode()), r)


if __name__ == "__main__":
    unittest.main()
