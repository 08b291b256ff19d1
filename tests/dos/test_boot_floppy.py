#!/usr/bin/env python3
"""test_boot_floppy.py: the manual's start-up lines, run as written from a floppy image in headless DOSBox.

The lines come from the manual itself, release/README.TXT (cmake/dos_text.py
finds them, as it does for the release's AUTOEXEC.TXT and CONFIG.TXT), so a
manual that drifts from lines that work fails here. They go into
AUTOEXEC.BAT of a boot floppy image made for the test, beside the manual's
CONFIG.SYS lines and the project's stand-ins in the real tools' places: NET.COM as A:\\WINBOOT\\NET.EXE and
REGEDIT.COM as A:\\WINBOOT\\REGEDIT.EXE. scripts/floppy.sh --boot adds the
programs; DOSBox mounts the result as A: (IMGMOUNT) and its shell calls
AUTOEXEC.BAT (a called batch file's output cannot be redirected in DOSBox:
the files it leaves tell what happened). The stand-in's "net use" mounts the share, a host
folder holding the release's sample NETNAMES.DB with an admin's three
entries added, as H:. A line added after
the excerpt shows what CHN and HWA hold for the batch steps that follow.
DOSBox does not read CONFIG.SYS: its SHELL line is checked for room for
the excerpt's variables instead. Takes the programs from the build folder
(dosbox.BUILD).
"""

import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

from dosbox import BUILD, HALTED, Case, run_module_cases
from expected import CONFIG_WORDS, script_with, summary, unguarded_entry, use_words

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "cmake"))
import dos_text  # noqa: E402

MANUAL = ROOT / "release" / "README.TXT"

SEEN = "echo %CHN% %HWA%> C:\\SEEN.TXT"
# What an admin adds to the sample, which holds comments only.
ENTRIES = b"LAB01\t\t00A0C9123456\r\nLAB02\t\t00A0C9654321   # by the window\r\nLAB03\t\t0060B0ABCDEF\r\n"
LISTED_HWA = b"00A0C9654321"  # LAB02
NEW_HWA = b"00A0C9AABBCC"


def report(address):
    return (b"Computer name             \\\\OLDNAME\r\n"
            b"User name                 STUDENT\r\n"
            b"Network card address      \\\\" + address + b"\r\n")


def mtools(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, MTOOLS_NO_VFAT="1"))


def boot_image(path, autoexec, config):
    """A 1.44 MB image standing for the admin's boot floppy with the network client and the Registry Editor."""
    mtools("mformat", "-i", str(path), "-C", "-f", "1440", "::")
    mtools("mmd", "-i", str(path), "::/WINBOOT")
    for name, data in (("AUTOEXEC.BAT", autoexec), ("CONFIG.SYS", config)):
        source = path.parent / name
        source.write_bytes(data)
        mtools("mcopy", "-i", str(path), str(source), "::/" + name)
    mtools("mcopy", "-i", str(path), str(BUILD / "NET.COM"), "::/WINBOOT/NET.EXE")
    mtools("mcopy", "-i", str(path), str(BUILD / "REGEDIT.COM"), "::/WINBOOT/REGEDIT.EXE")


def pc(name, image, share, address, keys=None):
    """The excerpt runs in DOSBox's first shell, which has room for its variables (a child shell has little)."""
    setup = ["Z:\\MOUNT.COM -u a > NUL", "Z:\\IMGMOUNT.COM a %s -t floppy > NUL" % image]
    files = {"WINDOWS/TEMP/KEEP.TXT": b"", "FIXTURE/NETCFG.TXT": report(address),
             "FIXTURE/SESSION.TXT": b"STUDENT\r\n", "FIXTURE/SHARE.TXT": str(share).encode() + b"\r\n"}
    if keys:
        files["KEYFEED.COM"] = BUILD / "KEYFEED.COM"
        setup.append("C:\\KEYFEED.COM " + keys)
    setup.append("call A:\\AUTOEXEC.BAT")
    # Then the floppy's checker on the share's database, which the sample and the entries pass.
    return Case("A:\\NNCHECK.COM H:\\NetNames.db", c_files=files, setup=setup, halts=keys is not None, name=name)


RESULTS = {}


def database():
    """The share's names database: the release's sample, then the admin's entries."""
    return (BUILD / "NETNAMES.DB").read_bytes() + ENTRIES


def make_cases(root):
    RESULTS["excerpt"] = excerpt = dos_text.excerpt(MANUAL)
    RESULTS["config"] = config = dos_text.config_excerpt(MANUAL)
    boot = root / "BOOT.IMG"
    boot_image(boot, dos_text.dos_text(excerpt + [SEEN]), dos_text.dos_text(config))
    out = root / "LAB.IMG"
    subprocess.run(["bash", str(ROOT / "scripts" / "floppy.sh"), "--build", str(BUILD), "--boot", str(boot),
                    str(out)], check=True, stdout=subprocess.DEVNULL)
    cases = []
    for name, address, keys in (("listed", LISTED_HWA, None), ("numbered", NEW_HWA, r"\r")):
        share = root / ("share_" + name)
        share.mkdir()
        (share / "NETNAMES.DB").write_bytes(database())
        RESULTS["share_" + name] = share
        cases.append(pc(name, out, share, address, keys))
    return cases


def setUpModule():
    run_module_cases(make_cases, RESULTS, timeout=30, halt_timeout=5)


class ManualStartUpLinesOnAFloppy(unittest.TestCase):
    def log(self, r):
        return (r.read("C", "\\STANDIN.LOG") or b"").decode("latin-1").splitlines()

    def test_a_listed_pc_gets_its_name_and_the_batch_sees_chn_and_hwa(self):
        r = RESULTS["listed"]
        self.assertEqual(r.read("C", "\\SEEN.TXT"), b"LAB02 " + LISTED_HWA + b"\r\n", r)
        self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with("LAB02"))
        self.assertEqual(self.log(r), ["net: " + use_words("H:", "LABSRV", "NETNAMES"), "net: " + CONFIG_WORDS,
                                       "regedit: C:\\WINDOWS\\TEMP\\onbname.reg"])
        self.assertEqual((RESULTS["share_listed"] / "NETNAMES.DB").read_bytes(), database())
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        # With CHNPREFIX=LAB, as the PCs boot: no findings in the sample's
        # comments or the entries, and the number the next new PC gets.
        lines = database().count(b"\r\n")
        self.assertEqual(r.stdout, summary("H:\\NetNames.db", lines, 3, numbering=("LAB04", 3)).encode() + b"\r\n")

    def test_an_unlisted_pc_is_numbered_and_halts(self):
        # Its console is DOSBox's screen; test_console_keys sees the lines after the numbering.
        # DOSBox has no SHARE: the entry is written as an unguarded one.
        r = RESULTS["numbered"]
        self.assertEqual(r.status, HALTED, r)
        self.assertEqual((RESULTS["share_numbered"] / "NETNAMES.DB").read_bytes(),
                         database() + unguarded_entry("LAB04", NEW_HWA))
        self.assertIsNone(r.read("C", "\\SEEN.TXT"))
        self.assertIsNone(r.read("C", "\\IMPORTED.REG"))

    def test_the_shell_line_leaves_room_for_the_variables(self):
        # What the environment holds once the excerpt has run: its SET lines,
        # COMSPEC from the SHELL line, and the longest CHN and HWA.
        shell = [line for line in RESULTS["config"] if line.upper().startswith("SHELL=")]
        self.assertEqual(len(shell), 1, RESULTS["config"])
        found = re.match(r"SHELL=(\S+) .*/E:(\d+)", shell[0], re.IGNORECASE)
        self.assertIsNotNone(found, shell[0])
        strings = ["COMSPEC=" + found.group(1), "CHN=" + "N" * 15, "HWA=" + "0" * 12]
        for line in RESULTS["excerpt"]:
            variable = re.match(r"set (\w+)=(.*)", line, re.IGNORECASE)
            if variable:
                strings.append(variable.group(1).upper() + "=" + variable.group(2))
        needed = sum(len(s) + 1 for s in strings) + 1
        self.assertTrue(needed <= int(found.group(2)) <= 32768, (needed, shell[0]))


if __name__ == "__main__":
    unittest.main()
