#!/usr/bin/env python3
"""test_release.py: the release, built twice from this checkout in two different folders (DOS programs only).

Each build is `cmake -DONBNAME_TESTS=OFF` and `ninja release`: a few
seconds. Both must give the same programs byte for byte, an archive named
after the project version with the six files, and a SHA256SUMS that
sha256sum accepts. The texts of the archive are what a DOS screen shows
well: plain text within 79 columns (the manual, release/README.TXT, and
the start-up lines it shows), and a sample names database of comments.
"""

import hashlib
import os
import re
import shutil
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
TEXTS = ("README.TXT", "AUTOEXEC.TXT", "CONFIG.TXT", "NETNAMES.DB")
MANUAL = ROOT / "release" / "README.TXT"
SAMPLE = ROOT / "release" / "NETNAMES.DB"
COLUMNS = 79  # an 80-column screen: a line of 80 would wrap after its last character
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


def dos_lines(data):
    """The lines of a DOS text; refuses a line break that is not CR LF."""
    text = data.decode("ascii")
    if not (text.endswith("\r\n") and text.count("\r") == text.count("\n") == text.count("\r\n")):
        raise AssertionError("not CR LF line ends")
    return text[:-2].split("\r\n")


MARKDOWN_TABLE_ROW = re.compile(r"^\s*\|")
MARKDOWN_TABLE_RULE = re.compile(r"^\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)+\|?\s*$")
MARKDOWN_HEADING = re.compile(r"^ {0,3}#{1,6}(\s|$)")
MARKDOWN_UNDERLINE = re.compile(r"^ {0,3}(=+|-+)\s*$")


def screen_faults(lines):
    """What keeps the lines from reading as plain text on an 80-column DOS screen: (line number, why)."""
    faults = []
    for number, line in enumerate(lines, 1):
        if len(line.expandtabs(8)) > COLUMNS:
            faults.append((number, "over %d columns" % COLUMNS))
        if "\t" in line:
            faults.append((number, "a tab"))
        if "`" in line:
            faults.append((number, "a backtick"))
        if MARKDOWN_TABLE_ROW.match(line) or MARKDOWN_TABLE_RULE.match(line):
            faults.append((number, "a Markdown table"))
        if MARKDOWN_HEADING.match(line):
            faults.append((number, "a Markdown heading"))
        if MARKDOWN_UNDERLINE.match(line) and number > 1 and lines[number - 2].strip():
            faults.append((number, "a Markdown heading"))
    return faults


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

    def shipped(self):
        with zipfile.ZipFile(self.archive(BUILDS[0])) as z:
            return {name: z.read(name) for name in z.namelist()}

    def test_the_archive_holds_the_programs_and_the_dos_texts(self):
        folder = BUILDS[0]
        shipped = self.shipped()
        self.assertEqual(sorted(shipped), sorted(PROGRAMS + TEXTS))
        for name in PROGRAMS:
            self.assertEqual(shipped[name], (folder / name).read_bytes(), name)
        # The manual and the sample as they are in the repository, with DOS line ends.
        self.assertEqual(shipped["README.TXT"], MANUAL.read_bytes().replace(b"\n", b"\r\n"))
        self.assertEqual(shipped["NETNAMES.DB"], SAMPLE.read_bytes().replace(b"\n", b"\r\n"))

    def test_the_start_up_files_are_the_lines_the_manual_shows(self):
        shipped = self.shipped()
        manual = "\n".join(dos_lines(shipped["README.TXT"]))
        for name, start in (("AUTOEXEC.TXT", dos_text.EXCERPT_START), ("CONFIG.TXT", dos_text.CONFIG_START)):
            with self.subTest(name):
                self.assertEqual(dos_lines(shipped[name]), dos_text.code_block(manual, start))
        self.assertEqual(dos_lines(shipped["CONFIG.TXT"]),
                         ["rem CONFIG.SYS (excerpt)", "SHELL=A:\\COMMAND.COM A:\\ /E:1024 /P"])
        self.assertEqual(dos_lines(shipped["AUTOEXEC.TXT"])[0], "rem AUTOEXEC.BAT (excerpt)")
        # The repository's README shows the same lines to whoever reads it there.
        readme = (ROOT / "README.md").read_text(encoding="utf-8")
        for start in (dos_text.EXCERPT_START, dos_text.CONFIG_START):
            with self.subTest(start):
                self.assertEqual(dos_text.code_block(readme, start), dos_text.code_block(manual, start))

    def test_the_texts_are_plain_text_within_79_columns(self):
        shipped = self.shipped()
        for name in ("README.TXT", "AUTOEXEC.TXT", "CONFIG.TXT"):
            with self.subTest(name):
                self.assertEqual(screen_faults(dos_lines(shipped[name])), [])
        # The sample is a names database (tabs as the boot writes them, # for comments): only its width counts.
        width = [f for f in screen_faults(dos_lines(shipped["NETNAMES.DB"])) if f[1].startswith("over")]
        self.assertEqual(width, [])
        # The check itself finds what it is for: the repository's README is Markdown.
        found = {why for _, why in screen_faults((ROOT / "README.md").read_text(encoding="utf-8").splitlines())}
        self.assertEqual(found & {"over 79 columns", "a backtick", "a Markdown table", "a Markdown heading"},
                         {"over 79 columns", "a backtick", "a Markdown table", "a Markdown heading"})
        self.assertEqual(screen_faults(["Title", "=====", "", "| a | b |", "---|---", "  ## x", "`x`", "x" * 80]),
                         [(2, "a Markdown heading"), (4, "a Markdown table"), (5, "a Markdown table"),
                          (6, "a Markdown heading"), (7, "a backtick"), (8, "over 79 columns")])

    def test_the_sample_names_database_is_comments_only(self):
        lines = dos_lines(self.shipped()["NETNAMES.DB"])
        # Nothing an admin who starts the share's file from it would have to delete.
        self.assertEqual([line for line in lines if line.strip() and not line.startswith("#")], [])
        # It shows the format: an example line for each notation, and one with a remark.
        examples = [line[1:].split() for line in lines if line[1:2].isalnum()]
        self.assertEqual(sorted(len(words[1]) for words in examples if len(words) == 2), [12, 14, 17, 17])
        self.assertTrue(any(len(words) > 2 for words in examples), examples)

    def test_sha256sums_lists_the_archive_and_each_file_of_it(self):
        for folder in BUILDS:
            with self.subTest(folder.name):
                archive = self.archive(folder)
                names = [archive.name] + list(PROGRAMS) + list(TEXTS)
                self.assertEqual((folder / "SHA256SUMS").read_text(),
                                 "".join("%s  %s\n" % (sha256(folder / n), n) for n in names))
                check = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=folder,
                                       capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                # Downloaded, before and after unpacking: the archive, then each of its files, checked.
                with tempfile.TemporaryDirectory(prefix="download") as download:
                    shutil.copy(folder / "SHA256SUMS", download)
                    shutil.copy(archive, download)
                    for present in ([archive.name], names):
                        check = subprocess.run(["sha256sum", "--strict", "--ignore-missing", "-c", "SHA256SUMS"],
                                               cwd=download, capture_output=True, text=True)
                        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                        self.assertEqual(sorted(line.split(":")[0] for line in check.stdout.splitlines()),
                                         sorted(present))
                        with zipfile.ZipFile(archive) as z:
                            z.extractall(download)
                    os.remove(os.path.join(download, archive.name))
                    check = subprocess.run(["sha256sum", "--strict", "--ignore-missing", "-c", "SHA256SUMS"],
                                           cwd=download, capture_output=True, text=True)
                    self.assertEqual((check.returncode, len(check.stdout.splitlines())), (0, 6), check.stdout)

    def test_dos_text_refuses_what_a_dos_console_would_show_otherwise(self):
        self.assertEqual(dos_text.dos_text(["a\tb", ""]), b"a\tb\r\n\r\n")
        for line in ("caf\u00e9", "bell\x07", "cr\r"):
            with self.subTest(line=line), self.assertRaises(ValueError):
                dos_text.dos_text([line])


if __name__ == "__main__":
    unittest.main()
