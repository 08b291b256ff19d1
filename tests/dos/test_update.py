#!/usr/bin/env python3
"""test_update.py: adding an unlisted PC with ONBNAME.COM in headless DOSBox.

DOSBox has no SHARE, so the guard reports locking as not supported and the
run goes on unguarded: one line says so, each entry is written in a line of
one width (blanks before its line break), and a file that ends in Ctrl-Z is
not written to. The cases that end share one DOSBox session; each
numbering ends in a halt and gets a session of its own.
"""

import datetime
import re
import unittest

from dosbox import BUILD, HALTED, Case, run_module_cases
import expected
from expected import FLOPPY, PAUSE, TITLE, lab_entries, not_set

DB = "C:\\WINDOWS\\NetNames.db"
READING = expected.reading(DB)
OPENING = expected.opening(DB)
HWA = "00A0C9AABBCC"
ENV = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "HWA": HWA}


UNGUARDED = expected.unguarded(DB)


def entry(name):
    return expected.entry(name, HWA)


def unguarded(name, line_break=b""):
    return expected.unguarded_entry(name, HWA, line_break)


def advice(name):
    return expected.advice(name, DB, "LABSRV")


def adding(name):
    return expected.adding(name, HWA, DB)


def prompt():
    return expected.prompt(HWA)


def confirm(name):
    return expected.confirm(HWA, name)


def pc(name, database, env=None, stdin=b"\r\n", command="C:\\ONBNAME.COM", halts=False, unset=()):
    full_env = dict(ENV)
    full_env.update(env or {})
    for variable in unset:
        del full_env[variable]
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "WINDOWS/NETNAMES.DB": database, "TEMP/KEEP.TXT": b""}
    return Case(command, c_files=files, env=full_env, stdin=stdin, halts=halts, name=name)


NUMBERED = [
    # (case, database, name taken)
    ("lab01", b"# room 1\r\n\r\n   \r\n# LAB01 is the teacher's\r\n", "LAB01"),
    ("lab03", lab_entries([1, 2, 4]), "LAB03"),
    ("lab08", lab_entries(range(1, 7)) + b"lab07\t\t00A0C9FF0007 # lower case\r\n", "LAB08"),
    ("lab100", lab_entries(range(1, 100)), "LAB100"),
    ("lab512", lab_entries(range(1, 512)), "LAB512"),
]
FIRST = b"LAB01\t\t00A0C9FF0001"
ENDINGS = [
    # (case, database, what it holds afterwards; None: refused and unchanged)
    ("no_break", FIRST, FIRST + unguarded("PC1", line_break=b"\r\n")),
    ("ends_in_a_break", FIRST + b"\r\n", FIRST + b"\r\n" + unguarded("PC1")),
    # Unguarded, a Ctrl-Z can be neither cut nor overwritten: another PC may be writing there.
    ("ctrlz_tail", FIRST + b"\x1a" * 40, None),
    ("ctrlz_only", b"\x1a", None),
    ("ctrlz_hidden", FIRST + b"\r\n\x1a" + lab_entries([2]), None),
]
MISSING = ["SERVER", "SHARE", "WINDIR", "DRIVE"]

CASES = ([pc(n, db, {"CHNPREFIX": "lab"}, halts=True) for n, db, _ in NUMBERED]
         + [pc("operator", lab_entries([1]), stdin=b"PC-A\r\nxnpc-b\r\ny\r\n\r\n", halts=True)]
         + [pc(n, db, stdin=b"PC1\r\ny\r\n\r\n", halts=after is not None) for n, db, after in ENDINGS]
         + [pc("no_" + v, lab_entries([1]), command="C:\\ONBNAME.COM C:\\WINDOWS\\NetNames.db", unset=[v])
            for v in MISSING]
         + [Case("C:\\ONBNAME.COM D:\\NETNAMES.DB", c_files={"ONBNAME.COM": BUILD / "ONBNAME.COM"},
                 d_files={"NETNAMES.DB": lab_entries([1])}, env=dict(ENV, CHNPREFIX="LAB"), stdin=b"\r\n",
                 name="read_only")])
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS, halt_timeout=4)


class UpdateInDosBox(unittest.TestCase):
    def database(self, r):
        return r.read("C", "\\WINDOWS\\NETNAMES.DB")

    def test_numbering(self):
        for case, old, name in NUMBERED:
            with self.subTest(case):
                r = RESULTS[case]
                self.assertEqual(r.status, HALTED, (r.stdout, r.stderr))
                self.assertEqual(r.stdout, TITLE + READING + expected.prefix_line("LAB") + adding(name))
                self.assertEqual(r.stderr, OPENING + UNGUARDED + advice(name) + expected.RESTART)
                self.assertEqual(self.database(r), old + unguarded(name))
                # The audit log beside it: one line of the unguarded width, stamped by the PC's
                # clock, which DOSBox sets from the host's when it starts.
                log = r.read("C", "\\WINDOWS\\NETNAMES.LOG")
                stamp = re.fullmatch(rb"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\t.*", log, re.S).group(1).decode()
                self.assertEqual(log, expected.unguarded_log_line(stamp, name, HWA, "numbered"))
                taken = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S")
                self.assertLess(abs((datetime.datetime.now() - taken).total_seconds()), 600, stamp)

    def test_operator_naming_x_n_y(self):
        # A PC the operator named halts as a numbered one does.
        r = RESULTS["operator"]
        self.assertEqual(r.status, HALTED, (r.stdout, r.stderr))
        self.assertEqual(r.stdout, TITLE + READING + b"\x07" + adding("pc-b"))
        self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC-A") + prompt() + confirm("pc-b")
                         + UNGUARDED + advice("pc-b") + expected.RESTART)
        self.assertEqual(self.database(r), lab_entries([1]) + unguarded("pc-b"))

    def test_entry_on_a_line_of_its_own_before_any_ctrl_z(self):
        for case, old, after in ENDINGS:
            with self.subTest(case):
                r = RESULTS[case]
                if after is None:
                    refusal = expected.hidden_ctrl_z(DB) if case == "ctrlz_hidden" else expected.ends_in_ctrl_z(DB)
                    self.assertEqual(r.status, 255, (r.stdout, r.stderr))
                    self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1") + UNGUARDED + refusal + PAUSE)
                    self.assertEqual(self.database(r), old)
                else:
                    self.assertEqual(r.status, HALTED, (r.stdout, r.stderr))
                    self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1") + UNGUARDED + advice("PC1")
                                     + expected.RESTART)
                    self.assertEqual(self.database(r), after)

    def test_missing_settings_after_the_opening_messages(self):
        for variable in MISSING:
            with self.subTest(variable):
                r = RESULTS["no_" + variable]
                self.assertEqual(r.status, 255, (r.stdout, r.stderr))
                self.assertEqual(r.stdout, TITLE + READING)
                self.assertEqual(r.stderr, OPENING + not_set(variable) + PAUSE)
                self.assertEqual(self.database(r), lab_entries([1]))

    def test_write_refused_by_the_drive_goes_to_the_relogin(self):
        # DOSBox's read-only drive would grant a read/write open and refuse
        # only the write; the write test asks for the write right and is
        # refused, so the re-login takes over (and, with no floppy, stops).
        r = RESULTS["read_only"]
        self.assertEqual(r.status, 255, (r.stdout, r.stderr))
        shared = "D:\\NETNAMES.DB"
        self.assertEqual(r.stdout, TITLE + expected.reading(shared))
        self.assertEqual(r.stderr, expected.opening(shared) + expected.rights(shared) + FLOPPY + PAUSE)
        self.assertEqual(r.read("D", "\\NETNAMES.DB"), lab_entries([1]))


if __name__ == "__main__":
    unittest.main()
