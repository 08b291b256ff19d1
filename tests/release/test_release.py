#!/usr/bin/env python3
"""test_release.py: the release, built twice from this checkout in two different folders (DOS programs only).

Each build is `cmake -DONBNAME_TESTS=OFF` and `ninja release`: a few
seconds. Both must give the same programs byte for byte, an archive named
after the project version with the five files, and a SHA256SUMS that
sha256sum accepts.
"""

import hashlib
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "cmake"))
import dos_text  # noqa: E402

PROGRAMS = ("ONBNAME.COM", "NNCHECK.COM")
BUILDS = []


def setUpModule():
    work = tempfile.TemporaryDirectory(prefix="release")
    unittest.addModuleCleanup(work.cleanup)
    # Folders of different depths and name lengths.
    for folder in (Path(work.name) / "a", Path(work.name) / "second" / "build-release"):
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(folder), "-G", "Ninja", "-DONBNAME_TESTS=OFF"],
                       check=True, capture_output=True)
        subprocess.run(["ninja", "-C", str(folder), "release"], check=True, capture_output=True)
        BUILDS.append(folder)


def version():
    found = re.search(r"project\(onbname VERSION (\d+\.\d+\.\d+)", (ROOT / "CMakeLists.txt").read_text())
    return found.group(1)


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


class Release(unittest.TestCase):
    def archive(self, folder):
        return folder / ("onbname-%s-dos.zip" % version())

    def test_two_builds_give_the_same_programs(self):
        first, second = BUILDS
        for name in PROGRAMS:
            with self.subTest(name):
                self.assertEqual((first / name).read_bytes(), (second / name).read_bytes())
        with zipfile.ZipFile(self.archive(first)) as a, zipfile.ZipFile(self.archive(second)) as b:
            for name in a.namelist():
                self.assertEqual(a.read(name), b.read(name), name)

    def test_the_archive_holds_the_programs_and_the_dos_texts(self):
        folder = BUILDS[0]
        readme = (ROOT / "README.md").read_text(encoding="utf-8")
        with zipfile.ZipFile(self.archive(folder)) as z:
            self.assertEqual(sorted(z.namelist()),
                             ["AUTOEXEC.TXT", "NETNAMES.DB", "NNCHECK.COM", "ONBNAME.COM", "README.TXT"])
            for name in PROGRAMS:
                self.assertEqual(z.read(name), (folder / name).read_bytes(), name)
            self.assertEqual(z.read("README.TXT"), readme.replace("\n", "\r\n").encode("ascii"))
            self.assertEqual(z.read("AUTOEXEC.TXT"), dos_text.dos_text(dos_text.excerpt(ROOT / "README.md")))
            self.assertTrue(z.read("AUTOEXEC.TXT").startswith(b"rem AUTOEXEC.BAT (excerpt)\r\n"))
            self.assertEqual(z.read("NETNAMES.DB"),
                             (ROOT / "release" / "NETNAMES.DB").read_bytes().replace(b"\n", b"\r\n"))

    def test_sha256sums_lists_the_archive_and_each_program(self):
        for folder in BUILDS:
            with self.subTest(folder.name):
                names = [self.archive(folder).name] + list(PROGRAMS)
                self.assertEqual((folder / "SHA256SUMS").read_text(),
                                 "".join("%s  %s\n" % (sha256(folder / n), n) for n in names))
                check = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=folder,
                                       capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_dos_text_refuses_what_a_dos_console_would_show_otherwise(self):
        self.assertEqual(dos_text.dos_text(["a\tb", ""]), b"a\tb\r\n\r\n")
        for line in ("caf\u00e9", "bell\x07", "cr\r"):
            with self.subTest(line=line), self.assertRaises(ValueError):
                dos_text.dos_text([line])


if __name__ == "__main__":
    unittest.main()
