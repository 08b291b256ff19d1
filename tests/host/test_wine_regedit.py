"""A real Registry Editor as the peer: Wine's regedit imports the scripts the host build writes.

Wine's regedit always exits with 0, so only reading the values back tells
whether a script was taken. One wineserver is kept running from before the
first import until after the last query: a new wine session resets the
ComputerName key to the host's own name.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from scenario import Scenario

KEYS = (r"HKLM\System\CurrentControlSet\Services\VxD\VNETSUP",
        r"HKLM\System\CurrentControlSet\Control\ComputerName\ComputerName")
NAMES = ["PC01", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "PC%7'A"]
# An entry that gives a workgroup and a description, and what the VNETSUP key must then hold beside the name.
SETTINGS_ENTRY = b'PC09 00A0C9123456 workgroup=room5 description=Teacher\'s "desk" \\ 2\r\n'
SETTINGS = {"ComputerName": "PC09", "Workgroup": "ROOM5", "Comment": 'Teacher\'s "desk" \\ 2'}


def value_of(name):
    return re.compile(r"^\s*%s\s+REG_SZ {4}(.*?)\r?$" % name, re.MULTILINE)


VALUE = value_of("ComputerName")


@unittest.skipIf(shutil.which("wine") is None or shutil.which("wineserver") is None,
                 "wine is not installed (apt-get install -y --no-install-recommends wine wine64)")
class WineRegistryEditor(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="onbname-wine-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        prefix = os.path.join(self.scratch, "prefix")
        os.mkdir(prefix)  # wineserver starts only in an existing prefix; wine fills it on first use
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")

    def wine(self, *args):
        # Output through a file, not a pipe: wine's helper processes outlive the
        # command and would hold a pipe open until the wineserver ends.
        with tempfile.TemporaryFile(dir=self.scratch) as out:
            subprocess.run(["wine"] + list(args), cwd=self.scratch, env=self.env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.DEVNULL, timeout=120)
            out.seek(0)
            return out.read().decode("utf-8", "replace")

    def scripts_from_host_build(self):
        """(name, script file) for each name, the script as the Registry Editor stand-in received it."""
        scripts = []
        with Scenario() as s:
            s.write("C:\\WINDOWS\\NetNames.db", b"")
            for i, name in enumerate(NAMES):
                r = s.run(env={"CHN": name, "HWA": "00A0C9123456"})
                self.assertEqual(r.status, 0, r)
                path = os.path.join(self.scratch, "script%d.reg" % i)
                shutil.move(s.regedit_copy, path)
                scripts.append((name, os.path.basename(path)))
        return scripts

    def settings_script_from_host_build(self):
        with Scenario() as s:
            s.write("C:\\WINDOWS\\NetNames.db", SETTINGS_ENTRY)
            r = s.run(env={"HWA": "00A0C9123456"})
            self.assertEqual(r.status, 0, r)
            shutil.move(s.regedit_copy, os.path.join(self.scratch, "settings.reg"))
        return "settings.reg"

    def test_names_read_back_from_the_registry(self):
        scripts = self.scripts_from_host_build()
        settings = self.settings_script_from_host_build()
        started = time.monotonic()
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=60)
        try:
            for name, script in scripts:
                with self.subTest(name=name):
                    self.wine("regedit", script)
                    for key in KEYS:
                        out = self.wine("reg", "query", key, "/v", "ComputerName")
                        self.assertEqual(VALUE.findall(out), [name], (key, out))
            # The workgroup and the description beside the name, under the VNETSUP key.
            self.wine("regedit", settings)
            for value, want in SETTINGS.items():
                with self.subTest(value=value):
                    out = self.wine("reg", "query", KEYS[0], "/v", value)
                    self.assertEqual(value_of(value).findall(out), [want], out)
        finally:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=60)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        sys.stderr.write("wine: a fresh prefix, %d imports and %d queries took %.1f s\n"
                         % (len(scripts) + 1, 2 * len(scripts) + len(SETTINGS), time.monotonic() - started))


if __name__ == "__main__":
    unittest.main()
