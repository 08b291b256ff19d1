"""Bad input end to end on the sanitizer build: each row a bad setting, file or typed input, and its outcome.

Every row must end with its clear message and status (or the normal road),
show no sanitizer report, and leave the names database as it was unless the
row adds a PC. Big files are made in the scenario's scratch folder.
"""
import os
import random
import sys
import unittest
from concurrent.futures import ProcessPoolExecutor

from scenario import Scenario
import expected
from expected import PAUSE, not_set, too_long

DB = "C:\\WINDOWS\\NetNames.db"
DATABASE = b"# names of lab 3\r\nPC01\t\t00A0C9123456\r\nLAB01\t\t00A0C9000001\r\n"
LISTED = "00A0C9123456"
NEW = "00A0C9999999"
UPDATE = {"HWA": NEW, "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:"}
REPORT = b"Network card address      \\\\00A0C9123456\r\n"
NORMAL = expected.computer_name_is("PC01") + expected.changing("PC01")
NO_ADDRESS = expected.no_hardware_address() + PAUSE
# Settings the program refuses when longer than its buffer, and that limit.
LIMITS = {"WINDIR": 127, "TEMP": 93, "CHN": 31, "CHNPREFIX": 15, "SERVER": 31, "SHARE": 31, "DRIVE": 3}
ROAD_OF = {"CHNPREFIX": UPDATE, "SERVER": UPDATE, "SHARE": UPDATE, "DRIVE": UPDATE}


def folder_of(length):
    """A TEMP value of exactly this many characters, naming a folder that exists."""
    return "C:\\" + "T" * (length - 3)


def database(data):
    return lambda s: s.write(DB, data)


def big_database(s):
    # 50 MB of other PCs' entries, this PC's at the very end.
    line = b"PC%06d\t\t00B0D0%06d\r\n"
    with open(s.host(DB), "wb") as f:
        f.write(DATABASE.split(b"PC01")[0])
        block = b"".join(line % (i, i) for i in range(100000))
        for _ in range(50 * 1024 * 1024 // len(block)):
            f.write(block)
        f.write(b"PC01\t\t00A0C9123456\r\n")


def random_database(s, ctrl_z=True):
    data = random.Random(6).randbytes(64 * 1024)
    s.write(DB, data if ctrl_z else data.replace(b"\x1a", b""))


def random_database_without_ctrl_z(s):
    random_database(s, ctrl_z=False)


def left_behind(name):
    return lambda s: s.mkdir("C:\\TEMP\\" + name)  # a folder: no run can create that file


def floppy(s):
    """The boot floppy on A:, for a re-login: the share (C:, made read-only by the row) stays so."""
    s.boot_floppy()


def long_temp(length):
    return lambda s: s.mkdir(folder_of(length))


# (row, set-up, environment, typed input, status (None: halted), text standard error must hold,
#  the bytes the row adds to the names database or None)
ROWS = []
for name, limit in LIMITS.items():
    for length in (limit + 1, 4000):
        env = dict(ROAD_OF.get(name, {"HWA": LISTED}), **{name: "X" * length})
        ROWS.append(("%s of %d characters" % (name, length), None, env, b"\n", 255, too_long(name, limit) + PAUSE,
                     None))
# HWA is taken only as a hardware address: a longer value is told as what it is.
for length in (16, 4000):
    ROWS.append(("HWA of %d characters" % length, None, {"HWA": "0" * length}, b"\n", 255,
                 expected.hwa_refused("0" * length, expected.digit_count(length)) + PAUSE, None))
ROWS += [
    ("SHARE holding a redirection", None, dict(UPDATE, SHARE="NAMES>C:\\WINDOWS\\NetNames.db"), b"\n", 255,
     b"Environment variable SHARE holds <, > or |: it cannot go into a command line.\r\n" + PAUSE, None),
    ("SERVER holding a pipe", None, dict(UPDATE, SERVER="SRV|DEL"), b"\n", 255,
     b"Environment variable SERVER holds <, > or |: it cannot go into a command line.\r\n" + PAUSE, None),
    ("HWCHN of 16 characters: no override", None, {"HWA": LISTED, "HWCHN": "1" * 16}, b"", 0, b"", None),
    ("HWCHN of 4000 characters: no override", None, {"HWA": LISTED, "HWCHN": "1" * 4000}, b"", 0, b"", None),
    ("COMSPEC of 4000 characters: nothing runs, and the name is not changed", None,
     {"HWA": LISTED, "COMSPEC": "C:\\" + "C" * 3997}, b"\n", 255,
     b"Could not run regedit C:\\TEMP\\onbname.reg > NUL through COMSPEC:\r\n", None),
    ("TEMP of 94 characters ending in a backslash", long_temp(93), {"TEMP": folder_of(93) + "\\"}, b"\n",
     255, too_long("TEMP", 93), None),
    ("names database of random bytes", random_database, {"HWA": LISTED}, b"\n", 255,
     expected.opening(DB) + not_set("SERVER"), None),
    ("names database of random bytes, a PC to number", random_database, dict(UPDATE, CHNPREFIX="LAB"), b"\n", 255,
     expected.hidden_ctrl_z(DB), None),
    ("names database of random bytes without Ctrl-Z, a PC to number", random_database_without_ctrl_z,
     dict(UPDATE, CHNPREFIX="LAB"), b"\n", None, b"LAB01 successfully added", b"\r\nLAB01\t\t00A0C9999999\r\n"),
    # A NUL byte where a name would start, in a line that holds the address: the PC's own line may be the one
    # hidden, so nothing is applied (a line of NULs alone holds no address and is passed over).
    ("names database with NUL bytes", database(
        b"# \0 remark\r\n\0\0\0\r\n \0 00A0C9123456\r\nPC01\t\t00A0C9123456\r\n"), {"HWA": LISTED}, b"\n", 255,
     expected.line_start_refused(3, "C:\\WINDOWS\\NetNames.db", "a NUL byte") + PAUSE, None),
    ("names database with a line of 100,000 characters", database(
        b"# x\r\n" + b"x" * 100000 + b"\r\nPC01\t\t00A0C9123456\r\n"), {"HWA": LISTED}, b"", 0, b"", None),
    ("the address inside a line of 100,000 characters", database(
        b"x" * 50000 + b" 00A0C9123456 " + b"x" * 50000 + b"\r\n"), {"HWA": LISTED}, b"\n", 255,
     expected.fit(b"The computer name for 00A0C9123456 in C:\\WINDOWS\\NetNames.db is longer than 31 "
                  b"characters.\r\n"), None),
    ("names database of 50 MB", big_database, {"HWA": LISTED}, b"", 0, b"", None),
    ("TEMP naming a missing folder", None, {"TEMP": "C:\\NOWHERE"}, b"\n", 255,
     expected.cant_create("C:\\NOWHERE\\$onetn$.$$$", "C:\\NOWHERE") + PAUSE, None),
    ("onbname.reg left behind that cannot be replaced", left_behind("onbname.reg"), {"HWA": LISTED}, b"\n", 255,
     b"Can't open C:\\TEMP\\onbname.reg (write mode)\r\n" + PAUSE, None),
    ("onbname.bat left behind that cannot be replaced", left_behind("onbname.bat"), {"HWA": LISTED}, b"\n", 255,
     b"Can't open C:\\TEMP\\onbname.bat (write mode)\r\n" + PAUSE, None),
    ("a network report of 1 MB with no pair", lambda s: s.net_report(b"Adapter 00A0C9123456 \\ \r\n" * 40330),
     {}, b"\n", 255, expected.hardware_address("") + NO_ADDRESS, None),
    # Standard input at its end at each prompt.
    ("input ended at Press Enter to exit", None, {"TEMP": None}, b"", 255,
     not_set("TEMP") + PAUSE, None),
    ("input ended at the name prompt", None, UPDATE, b"", 255,
     expected.fit(b"Input ended before a name was typed: nothing was added to C:\\WINDOWS\\NetNames.db.\r\n")
     + PAUSE, None),
    ("input ended at the Y/N confirmation", None, UPDATE, b"NEWPC\n", 255,
     b"Input ended before Y or N: nothing was added to C:\\WINDOWS\\NetNames.db.\r\n" + PAUSE, None),
    ("input ended at the wait after naming", None, UPDATE, b"NEWPC\ny", None,
     b"You MUST reboot this computer now.\r\n" + expected.RESTART, b"NEWPC\t\t00A0C9999999\r\n"),
    ("input ended at the wait after numbering", None, dict(UPDATE, CHNPREFIX="LAB"), b"", None,
     b"You MUST reboot this computer now.\r\n", b"LAB02\t\t00A0C9999999\r\n"),
    ("input ended at the user name", floppy, dict(UPDATE, ONBNAME_READONLY_C="1"), b"", 255,
     expected.USER_NAME + b"\r\nNo user name given: re-login cancelled.\r\n" + PAUSE, None),
    ("input ended at the password", floppy, dict(UPDATE, ONBNAME_READONLY_C="1"), b"admin\n", 255,
     expected.credentials("") + expected.LOGGING + expected.connecting("H:", "LABSRV", "NETNAMES")
     + expected.still(DB) + PAUSE, None),
    # TEMP's limit: at 93 characters the report's line is 123, the most the
    # interpreter takes; beyond it TEMP is refused before any line is left
    # out unseen, also when HWA spares the report.
    ("net config line of 123 characters", long_temp(93), {"TEMP": folder_of(93)}, b"", 0,
     expected.hardware_address(LISTED), None),
    ("TEMP of 94 characters: the report line would be 124", long_temp(94), {"TEMP": folder_of(94)}, b"\n", 255,
     too_long("TEMP", 93), None),
    ("TEMP of 97 characters, HWA set", long_temp(97), {"HWA": LISTED, "TEMP": folder_of(97)}, b"\n", 255,
     too_long("TEMP", 93), None),
    ("TEMP of 98 characters, HWA set: the regedit line would be 124", long_temp(98),
     {"HWA": LISTED, "TEMP": folder_of(98)}, b"\n", 255, too_long("TEMP", 93), None),
]


def run_row(index):
    title, setup, env, stdin, _, _, _ = ROWS[index]
    with Scenario() as s:
        s.write(DB, DATABASE)
        s.net_report(REPORT)
        if setup:
            setup(s)
        with open(s.host(DB), "rb") as f:
            before = f.read()
        r = s.run(env=dict(env, ONBNAME_TICK_US="100"), stdin=stdin, timeout=120)
        with open(s.host(DB), "rb") as f:
            after = f.read()
        return dict(status=r.status, halted=r.halted, stdout=r.stdout, stderr=r.stderr, logged=s.logged(),
                    grown=after[len(before):] if after[:len(before)] == before else None,
                    same=after == before)


class BadInput(unittest.TestCase):
    def test_table(self):
        with ProcessPoolExecutor(os.cpu_count()) as pool:
            results = list(pool.map(run_row, range(len(ROWS))))
        for (title, _, env, _, status, stderr, adds), r in zip(ROWS, results):
            with self.subTest(title):
                for marker in (b"AddressSanitizer", b"runtime error", b"LeakSanitizer"):
                    self.assertNotIn(marker, r["stderr"])
                if status is None:
                    self.assertTrue(r["halted"], r)
                else:
                    self.assertEqual(r["status"], status, r)
                self.assertIn(stderr, r["stderr"])
                if adds:
                    self.assertEqual(r["grown"], adds)
                else:
                    self.assertTrue(r["same"], "names database changed")
                if status == 0:
                    self.assertTrue(r["stdout"].endswith(NORMAL), r)
        self.check_commands(results)
        crashes = sum(r["status"] is not None and r["status"] < 0 for r in results)
        reports = sum(r["status"] in (98, 99) or b"Sanitizer" in r["stderr"] or b"runtime error" in r["stderr"]
                      for r in results)
        damaged = sum((r["grown"] != adds) if adds else not r["same"] for (*_, adds), r in zip(ROWS, results))
        sys.stderr.write("bad input: %d rows tried; crashes %d, sanitizer reports %d, databases damaged %d\n" % (
            len(ROWS), crashes, reports, damaged))

    def check_commands(self, results):
        by_title = {row[0]: r for row, r in zip(ROWS, results)}
        ran = lambda title, word: any(line.startswith(word + ":") for line in by_title[title]["logged"])
        self.assertTrue(ran("net config line of 123 characters", "net"))
        self.assertTrue(ran("net config line of 123 characters", "regedit"))
        for title in ("TEMP of 94 characters: the report line would be 124", "TEMP of 97 characters, HWA set",
                      "TEMP of 98 characters, HWA set: the regedit line would be 124",
                      "COMSPEC of 4000 characters: nothing runs, and the name is not changed"):
            self.assertFalse(ran(title, "command"), title)


if __name__ == "__main__":
    unittest.main()
