#!/usr/bin/env python3
"""test_wipe.py: no copy of the re-login password stays in conventional memory once the logon command has returned,
or once a break has cancelled the run while the password was typed.

MEMWALK.COM (programs/memwalk.cpp) searches all conventional memory outside
its own block for the password, byte after byte and at every second byte
(the BIOS keyboard buffer's layout), and plants one copy of each kind first
to show it finds them. NET.COM runs it at each of its calls, so memory is
seen while the logon runs (the password must be found there: the network
client holds it) and while the connection command runs; a batch line runs
it again once ONBNAME.COM has ended. Each road is taken with the keys read
from a file and typed at the console (TYPEIN.COM fills the BIOS keyboard
buffer as a keyboard would), on a drive that stays read-only (the logon is
refused) and on one that a right logon makes writable. One more road is
cancelled by a Ctrl-Break half-way through the password: TYPEIN types the
word 0000 into the buffer, as a BIOS does for Ctrl-Break, so no logon runs
and only the listing after the run is made.
"""

import re
import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import cancelled

SECRET = "Qz8Vw3Xk9Jp2Rt6"  # 15 characters, all different, as the scanner needs
OLD = b"PC01\t\t00A0C9123456\r\n"
# The plants, in the planted block: the whole password each way.
PLANTED = [("1", "1-15"), ("2", "1-15")]
COPY = re.compile(r"copy at (\w+) stride (\d) characters ([\d-]+) of 15 in (\w+)(?: owner (\w+))?( planted)?$")


def sections(log):
    """MEMWALK.LOG as {label: [(stride, characters, planted)]} for every copy found."""
    found, label = {}, None
    for line in log.decode("latin-1").splitlines():
        if line.startswith("== "):
            label = line[3:]
            found[label] = []
        elif line.startswith("copy "):
            m = COPY.match(line)
            found[label].append((m.group(2), m.group(3), bool(m.group(6))))
    return found


def pc(name, keys, console, share=None, prefix=None):
    c_files = {
        "ONBNAME.COM": BUILD / "ONBNAME.COM",
        "NET.COM": BUILD / "NET.COM",
        "MEMWALK.COM": BUILD / "MEMWALK.COM",
        "TYPEIN.COM": BUILD / "TYPEIN.COM",
        "FIXTURE/KEYS.BIN": keys,
        "FIXTURE/SECRET.HEX": SECRET.encode().hex(),
        "FIXTURE/NETUSERS.TXT": "admin:%s\r\n" % SECRET,
        "WINDOWS/KEEP.TXT": b"",
        "TEMP/KEEP.TXT": b"",
    }
    if share:
        c_files["FIXTURE/SHARE.TXT"] = str(share) + "\r\n"
    command = "C:\\ONBNAME.COM D:\\NETNAMES.DB"
    if console:
        command = "C:\\TYPEIN.COM C:\\FIXTURE\\KEYS.BIN " + command
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": "00A0C9AABBCC", "SERVER": "SRV", "SHARE": "NAMES",
           "DRIVE": "D:"}
    if prefix:
        env["CHNPREFIX"] = prefix
    return Case(command, c_files=c_files, a_files={"WINBOOT/NET.EXE": BUILD / "NET.COM"},
                d_files={"NETNAMES.DB": OLD}, env=env, setup=["copy Z:\\COMMAND.COM A:\\COMMAND.COM > NUL"],
                after=["C:\\MEMWALK.COM C:\\MEMWALK.LOG after"], stdin=None if console else keys, name=name)


# Ctrl-J (a line feed) ends each typed line, at the console as in a file.
REFUSED = b"admin\n" + SECRET.encode() + b"x\n\n"
REGAINED = b"admin\n" + SECRET.encode() + b"\n\n"
# A PC that adds itself halts, and memory is looked at once the program has
# ended: on the road that regains write access, the numbering makes a name
# the boot refuses (16 characters), so the run ends after the logon and the
# connection, with the entry not written.
LONG_PREFIX = "ABCDEFGHIJKLMN"
BROKEN = b"admin\n" + SECRET[:10].encode() + b"\x00"
ROADS = [
    # (case, keys, typed at the console, the drive made writable by the logon)
    ("refused, keys from a file", REFUSED, False, False),
    ("refused, keys at the console", REFUSED, True, False),
    ("regained, keys from a file", REGAINED, False, True),
    ("regained, keys at the console", REGAINED, True, True),
    ("cancelled by Ctrl-Break at the password", BROKEN, True, False),
]
# What each road's standard error holds, and the listings made: one at each
# network command and one after the run.
ENDINGS = {"refused": (b"Program aborted\r\n", ["net logon", "net use", "after"]),
           "regained": (b"cannot be used", ["net logon", "net use", "after"]),
           "cancelled": (cancelled("D:\\NETNAMES.DB"), ["after"])}
RESULTS = {}
SHARES = {}


def make_cases(work):
    chosen = []
    for k, (name, keys, console, writable) in enumerate(ROADS):
        if writable:
            SHARES[name] = work / ("share%d" % k)
            SHARES[name].mkdir()
            (SHARES[name] / "NETNAMES.DB").write_bytes(OLD)
        chosen.append(pc(name, keys, console, SHARES.get(name), LONG_PREFIX if writable else None))
    return chosen


def setUpModule():
    run_module_cases(make_cases, RESULTS)


class NoSecretLeft(unittest.TestCase):
    def test_every_road_leaves_no_copy(self):
        for name, *_ in ROADS:
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, 255, r)
                ending, listings = ENDINGS[name.split(",")[0].split()[0]]
                self.assertIn(ending, r.stderr)
                found = sections(r.read("C", "\\MEMWALK.LOG") or b"")
                self.assertEqual(list(found), listings, found)
                for label in listings:
                    self.assertEqual(sorted((s, chars) for s, chars, planted in found[label] if planted), PLANTED,
                                     label)
                    # While the logon runs the password is in use: the search finds it outside the plants.
                    unplanted = [c for c in found[label] if not c[2]]
                    self.assertTrue(unplanted, label) if label == "net logon" else self.assertEqual(unplanted, [], label)
                if name in SHARES:
                    # Write access was regained: the numbering read the share.
                    self.assertIn(b"Computer names prefix=%s\r\n" % LONG_PREFIX.encode(), r.stdout)
                    self.assertEqual((SHARES[name] / "NETNAMES.DB").read_bytes(), OLD)


if __name__ == "__main__":
    unittest.main()
