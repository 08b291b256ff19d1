#!/usr/bin/env python3
"""test_memory.py: what ONBNAME.COM holds of conventional memory while its commands run, and what a boot short of memory comes to.

MEMWALK.COM (programs/memwalk.cpp) lists the memory control blocks as a
program started at that moment finds them; the stand-ins run it at each of
their calls when it is on C:: NET.COM as "net config", REGEDIT.COM as
"regedit". What ONBNAME.COM holds is every block its PSP owns, each with
its 16-byte header. The goals: at most 3 KiB while the Registry Editor
imports, at most 22 KiB while the network client reports.

SQUEEZE.COM (programs/squeeze.cpp) leaves only so many paragraphs free:
swept from below what ONBNAME.COM needs to start to well above what the
import needs, every run either names the name change and ends with status 0
with the script imported and the batch file written, or ends with status
255 and changes nothing, having said why. A command that leaves a program
resident right above ONBNAME.COM, or takes its file away or changes it
(a new release of the same size copied over it), ends the run with one
line that says so and status 255.
"""

import re
import sys
import unittest

from dosbox import BUILD, Case, held_paragraphs, image_paragraphs, memory_walk, run_module_cases
from expected import CONFIG_WORDS, FILE_LOST, LEFT_RESIDENT, NO_START, PAUSE, batch_file, script_with

KIB = 1024
HELD_GOALS = {"net config": 22 * KIB, "regedit": 3 * KIB}
DATABASE = b"pc01\t\t00a0c9123456\r\n"
REPORT = b"Network card address      \\\\00A0C9123456\r\n"
OLD_BATCH = b"SET CHN=OLD\r\n"


def held(walk):
    """{label: bytes ONBNAME.COM's PSP holds} from a MEMWALK.LOG, each block with its header."""
    figures = {}
    for label, blocks in memory_walk(walk).items():
        paragraphs = held_paragraphs(blocks)
        if paragraphs is None:
            raise AssertionError("no one block of ONBNAME.COM's own at %s: %r" % (label, blocks))
        figures[label] = sum((p + 1) * 16 for p in paragraphs)
    return figures


def pc(name, env=None, squeeze=None, walk=False, extra=None):
    files = {
        "ONBNAME.COM": BUILD / "ONBNAME.COM",
        "NET.COM": BUILD / "NET.COM",
        "REGEDIT.COM": BUILD / "REGEDIT.COM",
        "WINDOWS/NETNAMES.DB": DATABASE,
        "FIXTURE/NETCFG.TXT": REPORT,
        "TEMP/ONBNAME.BAT": OLD_BATCH,
    }
    command = "C:\\ONBNAME.COM"
    if walk:
        files["MEMWALK.COM"] = BUILD / "MEMWALK.COM"
    if squeeze is not None:
        files["SQUEEZE.COM"] = BUILD / "SQUEEZE.COM"
        command = "C:\\SQUEEZE.COM %d C:\\ONBNAME.COM" % squeeze
    files.update(extra or {})
    files = {path: data for path, data in files.items() if data is not None}  # None: no such file
    full_env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}
    full_env.update(env or {})
    return Case(command, c_files=files, env=full_env, stdin=b"\r\n", name=name)


# Paragraphs free for the sweep, around what ONBNAME.COM needs to start:
# from just below it to some 10 KB above, every 8 paragraphs; HWA set, so
# the Registry Editor is the only command.
SWEEP = range(image_paragraphs() - 8, image_paragraphs() + 640, 8)
# What the program gave a command cannot always be taken back: a network
# client that stays resident right above it (TSR.COM as net), or its own
# file gone (a net that deletes it; DOSBox runs a batch file for net).
def changed_copy(overrun=False):
    """ONBNAME.COM as a new release of the same size might be: one name in its constant data changed.

    The file holds, behind the resident part, the packed code and .data,
    then the packed constant data, where it is read again after a command,
    each behind a word with the count of its packed bytes; the name is one
    of the packing's literal bytes there. With overrun, the packed
    constant data is all FFh instead: each a copy of 66 bytes per 3 read,
    which would write far past the constant data's end if nothing stopped
    it."""
    image = bytearray((BUILD / "ONBNAME.COM").read_bytes())
    linked = (BUILD / "onbname_com.dos" / "ONBNAME.COM.map").read_text()
    load = int(re.search(r"(0x[0-9a-f]+)\s+__rodata_load = ", linked).group(1), 16) - 0x100
    load += 2 + int.from_bytes(image[load:load + 2], "little")  # past the packed code and .data
    size = int.from_bytes(image[load:load + 2], "little")
    if overrun:
        image[load + 2:load + 2 + size] = b"\xff" * size
        return bytes(image)
    at = image.find(b"COMSPEC")
    assert load + 2 <= at < load + 2 + size, "COMSPEC lies outside the packed constant data"
    image[at + 6] ^= 0x01
    return bytes(image)


RESIDENT = pc("resident", extra={"NET.COM": BUILD / "TSR.COM"})
GONE = pc("file gone", extra={"NET.COM": None, "NET.BAT": b"@del C:\\ONBNAME.COM\r\n"})
CHANGED = pc("file changed", extra={"NET.COM": None, "CHANGED.COM": changed_copy(),
                                    "NET.BAT": b"@copy C:\\CHANGED.COM C:\\ONBNAME.COM > NUL\r\n"})
OVERRUN = pc("file overruns", extra={"NET.COM": None, "CHANGED.COM": changed_copy(overrun=True),
                                     "NET.BAT": b"@copy C:\\CHANGED.COM C:\\ONBNAME.COM > NUL\r\n"})
CASES = [pc("walk", walk=True), RESIDENT, GONE, CHANGED, OVERRUN] + [pc("free %d" % n, {"HWA": "00A0C9123456"}, squeeze=n) for n in SWEEP]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS, timeout=300)


class MemoryWhileCommandsRun(unittest.TestCase):
    def test_held_while_the_network_client_and_the_registry_editor_run(self):
        r = RESULTS["walk"]
        self.assertEqual(r.status, 0, r)
        self.assertEqual(r.read("C", "\\STANDIN.LOG"),
                         b"net: %s\r\nregedit: C:\\TEMP\\onbname.reg\r\n" % CONFIG_WORDS.encode())
        self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(b"PC01"))
        figures = held(r.read("C", "\\MEMWALK.LOG") or b"")
        self.assertEqual(sorted(figures), sorted(HELD_GOALS), figures)
        for label, goal in HELD_GOALS.items():
            with self.subTest(label):
                self.assertLessEqual(figures[label], goal, figures)
                # A walk that found too little would pass as well: the image alone is far more.
                self.assertGreater(figures[label], 1 * KIB, figures)

    def test_what_cannot_be_taken_back_ends_the_run(self):
        for name, said in (("resident", LEFT_RESIDENT), ("file gone", FILE_LOST), ("file changed", FILE_LOST),
                           ("file overruns", FILE_LOST)):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, said)
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), OLD_BATCH)

    def test_no_run_short_of_memory_passes_for_a_name_change(self):
        imported, refused = [], []
        for n in SWEEP:
            with self.subTest(free=n):
                r = RESULTS["free %d" % n]
                batch = r.read("C", "\\TEMP\\ONBNAME.BAT")
                if r.status == 0:
                    imported.append(n)
                    self.assertEqual(r.read("C", "\\STANDIN.LOG"), b"regedit: C:\\TEMP\\onbname.reg\r\n")
                    self.assertEqual(r.read("C", "\\IMPORTED.REG"), script_with(b"PC01"))
                    self.assertEqual(batch, batch_file("PC01", "00A0C9123456"))
                else:
                    refused.append(n)
                    self.assertEqual(r.status, 255, r)
                    self.assertTrue(r.stderr == NO_START or r.stderr.endswith(PAUSE), r)
                    self.assertEqual(batch, OLD_BATCH)
        # The sweep spans both outcomes.
        self.assertTrue(imported and refused, (imported, refused))
        # More memory never turns an import into a refusal: one edge, which the line below tells.
        self.assertLess(max(refused), min(imported), (refused, imported))
        sys.stderr.write("free memory sweep, HWA set, a step of %d bytes: refused up to %d bytes free, "
                         "imported from %d bytes\n" % (SWEEP.step * 16, max(refused) * 16, min(imported) * 16))


if __name__ == "__main__":
    unittest.main()
