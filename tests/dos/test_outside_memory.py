#!/usr/bin/env python3
"""test_outside_memory.py: the machine's memory read from outside, on FreeDOS in QEMU.

The re-login typed at the keyboard: HOLD.COM (programs/hold.cpp), run by
NET.COM at each of its calls, holds each command the program runs after
the logon while the harness saves the first megabyte (pmemsave), and once
more when the run has ended (at the halt, or at the last wait for Enter).
The logon's own command line carries the password, so its dump must hold
it: the search finds what it looks for. Every later dump must hold no 6
characters of the password in a row, byte after byte or at every second
byte (the BIOS keyboard buffer's pairs). DOSBox cannot show this: its DOS
and its keyboard live outside the guest's memory (test_wipe searches from
inside instead).

The memory walk of test_memory on a real kernel and a real interpreter:
what ONBNAME.COM holds while net config and the import run, against the
same goals.
"""

import re
import unittest

from dosbox import BUILD, HALTED, run_module_cases
from freedos import Step
import test_memory
from test_keyboard import EXIT, REBOOT, RELOGIN_DB, relogin

PASSWORD = "Qz8rTy2mWx"
USERS = b"admin:%s\r\n" % PASSWORD.encode()


def copies(memory, secret, run=6):
    """Where memory holds run characters of secret in a row, byte after byte or at every second byte."""
    found = []
    for i in range(len(secret) - run + 1):
        piece = secret[i:i + run].encode()
        found += [m.start() for m in re.finditer(re.escape(piece), memory)]
        spread = b".".join(re.escape(piece[k:k + 1]) for k in range(run))
        found += [m.start() for m in re.finditer(spread, memory, re.DOTALL)]
    return found


def outside_the_log(memory):
    """The memory with the lines NET.COM writes into C:\\STANDIN.LOG blanked: the kernel's disk buffers hold
    that file's sectors, and the stand-in, unlike a network client, records its arguments, the password
    among them."""
    return re.sub(rb"net: logon [^\r]*\r\n", lambda m: bytes(len(m.group(0))), memory)


def held(name, *steps, users=USERS, halts=True):
    case = relogin(name, *steps, halts=halts)
    case.c_files = dict(case.c_files, **{"HOLD.COM": BUILD / "HOLD.COM", "FIXTURE/NETUSERS.TXT": users})
    return case


USER = Step("User Name: ", "admin\\r")
TYPED = Step("Password: ", PASSWORD + "\\r")
AT_LOGON = Step("hold: net logon", "\\h", dump="logon")
AT_USE = Step("hold: net use", "\\h", dump="use")

CASES = [
    held("regained", USER, TYPED, AT_LOGON, AT_USE, Step(REBOOT, "\\r"), Step("Halted:", dump="after")),
    held("wrong_password", USER, TYPED, AT_LOGON, AT_USE, Step(EXIT, "\\r", dump="after"),
         users=b"admin:Other\r\n", halts=False),
    # A Ctrl-Break after seven characters of the password: no logon runs.
    held("break_in_the_password", USER, Step("Password: ", PASSWORD[:7] + "\\k"),
         Step("Cancelled", dump="after"), halts=False),
    test_memory.pc("walk", walk=True),
]
RESULTS = {}


def setUpModule():
    run_module_cases(CASES, RESULTS, backends=("freedos",), timeout=40)


class PasswordWiped(unittest.TestCase):
    def test_the_search_finds_a_planted_copy(self):
        memory = bytes(64) + b"Q\x10z\x2c8\x09r\x13T\x14y\x15" + bytes(64) + b"xTy2mWxx"
        self.assertEqual(copies(memory, PASSWORD), [64, 64 + 12 + 64 + 1])
        self.assertEqual(copies(b"Qz8rT" + bytes(9) + b"y2mWx", PASSWORD), [])

    def test_no_copy_after_the_logon(self):
        for name, status, dumps in (("regained", HALTED, ("logon", "use", "after")),
                                    ("wrong_password", 255, ("logon", "use", "after"))):
            with self.subTest(name):
                r = RESULTS[name]
                self.assertEqual(r.status, status, r.stderr)
                self.assertEqual(sorted(r.dumps), sorted(dumps))
                # The logon's command line carries the password while the logon runs.
                self.assertTrue(copies(r.dumps["logon"], PASSWORD), "the logon's dump holds no password")
                for label in dumps[1:]:
                    self.assertEqual(copies(outside_the_log(r.dumps[label]), PASSWORD), [], label)

    def test_no_copy_after_a_break_in_the_password(self):
        r = RESULTS["break_in_the_password"]
        self.assertEqual(r.status, 255, r.stderr)
        self.assertIsNone(r.read("C", "\\STANDIN.LOG"))  # no logon ran
        self.assertEqual(copies(outside_the_log(r.dumps["after"]), PASSWORD[:7]), [])


class HeldOnARealKernel(unittest.TestCase):
    def test_held_while_the_network_client_and_the_registry_editor_run(self):
        r = RESULTS["walk"]
        self.assertEqual(r.status, 0, r.stderr)
        figures = test_memory.held(r.read("C", "\\MEMWALK.LOG") or b"")
        self.assertEqual(sorted(figures), sorted(test_memory.HELD_GOALS), figures)
        for label, goal in test_memory.HELD_GOALS.items():
            with self.subTest(label):
                self.assertLessEqual(figures[label], goal, figures)
                self.assertGreater(figures[label], 1024, figures)


if __name__ == "__main__":
    unittest.main()
