#!/usr/bin/env python3
"""test_floppy.py: scripts/floppy.sh, the 1.44 MB floppy image with the DOS programs, read back with mtools.

Takes ONBNAME.COM, NNCHECK.COM, AUTOEXEC.TXT and CONFIG.TXT from
$ONBNAME_BUILD, or else build/ in this checkout.
"""

import hashlib
import os
import random
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ONBNAME_BUILD", ROOT / "build"))
SCRIPT = ROOT / "scripts" / "floppy.sh"
FLOPPY_BYTES = 1474560
ADDED = ("ONBNAME.COM", "NNCHECK.COM", "AUTOEXEC.TXT", "CONFIG.TXT")
MTOOLS_ENV = dict(os.environ, MTOOLS_NO_VFAT="1")


def mtools(*args):
    return subprocess.run(args, check=True, capture_output=True, env=MTOOLS_ENV).stdout


def floppy(*args):
    return subprocess.run(["bash", str(SCRIPT), "--build", str(BUILD), *map(str, args)], capture_output=True)


def image(path, files=(), size=1440):
    """A FAT12 image of mformat's size code with the files (DOS path, bytes) on it."""
    mtools("mformat", "-i", str(path), "-C", "-f", str(size), "::")
    for name, data in files:
        source = path.parent / "source.bin"
        source.write_bytes(data)
        if "/" in name:
            subprocess.run(["mmd", "-i", str(path), "::/" + name.rsplit("/", 1)[0]], capture_output=True,
                           env=MTOOLS_ENV)
        mtools("mcopy", "-i", str(path), str(source), "::/" + name)
        source.unlink()
    return path


def files_on(path):
    """Every file of the image: DOS path -> bytes."""
    out = path.parent / (path.name + ".files")
    out.mkdir()
    mtools("mcopy", "-s", "-n", "-i", str(path), "::/*", str(out))
    return {str(p.relative_to(out)): p.read_bytes() for p in sorted(out.rglob("*")) if p.is_file()}


def clusters(size):
    return (size + 511) // 512 * 512


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


class FloppyImage(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="floppy")
        self.addCleanup(work.cleanup)
        self.dir = Path(work.name)
        self.built = {name: (BUILD / name).read_bytes() for name in ADDED}

    def test_blank_image_holds_the_programs_and_the_start_up_lines(self):
        out = self.dir / "LAB.IMG"
        r = floppy(out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(out.stat().st_size, FLOPPY_BYTES)
        self.assertIn("small size: 2880 sectors", mtools("minfo", "-i", str(out), "::").decode())
        self.assertEqual(files_on(out), self.built)
        self.assertEqual(sorted(p.name for p in self.dir.iterdir()), ["LAB.IMG", "LAB.IMG.files"])

    def test_a_copy_of_the_boot_floppy_with_the_programs_added(self):
        own = {"COMMAND.COM": b"\xe9" + b"shell" * 500, "AUTOEXEC.BAT": b"@echo off\r\n",
               "WINBOOT/NET.EXE": b"MZ" + b"n" * 3000}
        boot = image(self.dir / "BOOT.IMG", list(own.items()) + [("ONBNAME.COM", b"an older version")])
        boot.chmod(0o444)  # an admin's image kept read-only
        before = digest(boot)
        out = self.dir / "LAB.IMG"
        r = floppy("--boot", boot, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(digest(boot), before)
        self.assertTrue(out.stat().st_mode & 0o200, "the copy is writable")
        self.assertEqual(files_on(out), dict(own, **self.built))  # the older ONBNAME.COM replaced
        # The boot sector, which starts the PC, is the boot floppy's own.
        self.assertEqual(out.read_bytes()[:512], boot.read_bytes()[:512])

    def test_files_that_just_fit_are_added_and_one_cluster_less_is_refused(self):
        need = sum(clusters(len(data)) for data in self.built.values())
        free = int(mtools("mdir", "-i", str(image(self.dir / "EMPTY.IMG")), "::/").decode()
                   .rsplit("bytes free", 1)[0].split("\n")[-1].replace(" ", ""))
        for short, fits in ((0, True), (512, False)):
            with self.subTest(short=short):
                boot = image(self.dir / "BOOT.IMG", [("FILL.BIN", b"f" * (free - need + short))])
                out = self.dir / "LAB.IMG"
                r = floppy("--boot", boot, out)
                self.assertEqual(r.returncode == 0, fits, r.stderr)
                self.assertEqual(out.exists(), fits)
                if not fits:
                    self.assertIn(b"they would not fit", r.stderr)
                boot.unlink()
                if out.exists():
                    out.unlink()

    def test_refusals_write_nothing(self):
        def sized(name, data):
            path = self.dir / name
            path.write_bytes(data)
            return path

        def padded_1200k(name):
            path = image(self.dir / name, size=1200)
            with open(path, "ab") as f:
                f.write(bytes(FLOPPY_BYTES - path.stat().st_size))
            return path

        cases = [
            ("missing", lambda: self.dir / "NONE.IMG", b"NONE.IMG: no such file"),
            ("720k", lambda: image(self.dir / "720.IMG", size=720), b"it has 737280 bytes, not 1474560"),
            # Bytes of one fixed seed: some random images happen to read as a FAT boot sector.
            ("not_fat", lambda: sized("RAND.IMG", random.Random(7).randbytes(FLOPPY_BYTES)), b"no FAT file system on it"),
            ("1200k_padded", lambda: padded_1200k("1200.IMG"), b"does not give 2880 sectors of 512 bytes"),
            ("full", lambda: image(self.dir / "FULL.IMG", [("FILL.BIN", b"f" * 1440000)]), b"would not fit"),
        ]
        # An image from before, which a run that went through would replace.
        out = image(self.dir / "OUT.IMG", [("OLD.TXT", b"an image from before")])
        kept = out.read_bytes()
        for name, make, message in cases:
            with self.subTest(name):
                boot = make()
                before = digest(boot) if boot.exists() else None
                r = floppy("--boot", boot, out)
                self.assertEqual(r.returncode, 1, r)
                self.assertIn(message, r.stderr)
                self.assertTrue(r.stderr.startswith(b"floppy.sh: "), r.stderr)
                self.assertEqual(out.read_bytes(), kept)
                self.assertEqual(digest(boot) if boot.exists() else None, before)
                self.assertEqual([p.name for p in self.dir.glob("OUT.IMG.*")], [])

    def test_out_may_not_be_boot_and_needs_a_folder_and_the_build_must_hold_the_files(self):
        boot = image(self.dir / "BOOT.IMG")
        before = digest(boot)
        r = floppy("--boot", boot, self.dir / "." / "BOOT.IMG")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"BOOT.IMG itself never changes", r.stderr)
        self.assertEqual(digest(boot), before)
        empty = self.dir / "empty"
        empty.mkdir()
        r = subprocess.run(["bash", str(SCRIPT), "--build", str(empty), str(self.dir / "LAB.IMG")],
                           capture_output=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"/ONBNAME.COM is missing: build the release first", r.stderr)
        self.assertFalse((self.dir / "LAB.IMG").exists())
        r = floppy(self.dir / "nowhere" / "LAB.IMG")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"nowhere: no such folder for OUT.IMG", r.stderr)

    def test_an_out_img_that_exists_is_replaced_only_when_it_is_an_image_or_with_force(self):
        notes = b"notes of the lab, no image\n"

        def text(path):
            path.write_bytes(notes)
            return path

        def zeros(path):
            path.write_bytes(bytes(FLOPPY_BYTES))
            return path

        def folder(path):
            path.mkdir()
            return path

        refused = b"exists and is no 1.44 MB floppy image"
        # (row, what OUT.IMG is, options, replaced, what the refusal says)
        cases = [
            ("a text file", text, [], False, refused + b" (it has %d bytes, not 1474560)" % len(notes)),
            ("1.44 MB of zeros", zeros, [], False, refused + b" (no FAT file system on it)"),
            ("a 720 KB image", lambda p: image(p, [("OLD.TXT", b"old")], size=720), [], False,
             refused + b" (it has 737280 bytes, not 1474560)"),
            ("a folder, even with --force", folder, ["--force"], False, b"is a folder"),
            ("an older image", lambda p: image(p, [("OLD.TXT", b"old"), ("ONBNAME.COM", b"old")]), [], True, None),
            ("a text file with --force", text, ["--force"], True, None),
        ]
        for row, make, options, replaced, message in cases:
            with self.subTest(row):
                work = self.dir / row.replace(" ", "_")
                work.mkdir()
                out = make(work / "OUT.IMG")
                before = None if out.is_dir() else out.read_bytes()
                r = floppy(*options, out)
                if replaced:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(files_on(out), self.built)  # a blank image: nothing of the old one is left
                else:
                    self.assertEqual(r.returncode, 1, r)
                    # One line that names the file and why, and the file left as it was.
                    self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
                    self.assertTrue(r.stderr.startswith(b"floppy.sh: " + bytes(out)), r.stderr)
                    self.assertIn(message, r.stderr)
                    if before is not None:
                        self.assertEqual(out.read_bytes(), before)
                    self.assertEqual(sorted(p.name for p in work.iterdir()), ["OUT.IMG"])

    def test_usage(self):
        r = subprocess.run(["bash", str(SCRIPT), "--help"], capture_output=True)
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith(
            b"Usage: scripts/floppy.sh [--boot BOOT.IMG] [--build DIR] [--force] OUT.IMG\n"))
        self.assertIn(b"OUT.IMG exists and is no 1.44 MB floppy image", r.stdout)
        for args in ([], ["--bogus", "X.IMG"], ["A.IMG", "B.IMG"], ["--boot"]):
            with self.subTest(args=args):
                r = subprocess.run(["bash", str(SCRIPT), *args], capture_output=True, cwd=self.dir)
                self.assertEqual(r.returncode, 2, r)
                self.assertIn(b"Usage: scripts/floppy.sh", r.stderr)
                self.assertEqual(list(self.dir.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
