"""Adding an unlisted PC: numbering, operator naming, the guard shared by many PCs, and the file left whole."""
import fcntl
import os
import struct
import subprocess
import sys
import time
import unittest

from scenario import PAUSE, PROGRAM, TITLE, Result, Scenario, wait

DB = "C:\\WINDOWS\\NetNames.db"
HWA = "00A0C9AABBCC"
OPENING = (b"\x07\r\nComputerName not found in C:\\WINDOWS\\NetNames.db\r\n"
           b"Launching automatic C:\\WINDOWS\\NetNames.db update process...\r\n")
READING = b"Reading C:\\WINDOWS\\NetNames.db to find Computer Name\r\n"
NOTICE = b"Another PC is adding itself to C:\\WINDOWS\\NetNames.db: waiting for it...\r\n"
UNGUARDED = b"\r\nC:\\WINDOWS\\NetNames.db cannot be locked: this PC adds itself unguarded.\r\n"
LOGOFF = b"\x07\x07\x07"


def entry(name, address=HWA):
    return b"%s\t\t%s\r\n" % (name.encode(), address.encode())


def unguarded(name, address=HWA, line_break=b""):
    """An entry as an add without the guard writes it: 52 bytes, blanks before its line break."""
    text = line_break + b"%s\t\t%s" % (name.encode(), address.encode())
    return text + b" " * (50 - len(text)) + b"\r\n"


def adding(name, address=HWA):
    return b"Adding %s name for %s hardware address to C:\\WINDOWS\\NetNames.db...\r\n" % (
        name.encode(), address.encode())


def advice(name):
    n = name.encode()
    return (b"\r\n%s successfully added to C:\\WINDOWS\\NetNames.db.\r\n"
            b"Please be sure that %s user exists on LABSRV\r\n"
            b"Please be sure that %s has a home directory in LABSRV with the correct permissions "
            b"(Full Control)\r\n"
            b"You MUST reboot this computer now.\r\n") % (n, n, n)


def numbered_stdout(name, address=HWA):
    return TITLE + READING + b"Computer names prefix=LAB\r\n" + adding(name, address)


def prompt(address=HWA):
    return b"\r\nEnter the name for this computer (Hardware Address: %s):\r\n" % address.encode()


def confirm(name, address=HWA):
    return b"Confirm that Hardware address %s is assigned the name %s (Y/N):" % (
        address.encode(), name.encode())


def lines(numbers):
    return b"".join(entry("LAB%02d" % n, "00A0C9FF%04d" % n) for n in numbers)


class Running:
    """One onbname started in the background; stdin a pipe (stdin=None) or fixed bytes."""

    def __init__(self, s, tag, args=(), env=None, stdin=b""):
        self.out = os.path.join(s.root, tag + ".out")
        self.err = os.path.join(s.root, tag + ".err")
        feed = os.path.join(s.root, tag + ".in")
        with open(feed, "wb") as f:
            f.write(stdin or b"")
        with open(feed, "rb") as fin, open(self.out, "wb") as fout, open(self.err, "wb") as ferr:
            self.process = subprocess.Popen([PROGRAM] + list(args), env=s.environment(env),
                                            stdin=subprocess.PIPE if stdin is None else fin,
                                            stdout=fout, stderr=ferr)

    def stderr(self):
        with open(self.err, "rb") as f:
            return f.read()

    def wait_for(self, text, timeout=10):
        deadline = time.monotonic() + timeout
        while text not in self.stderr():
            if time.monotonic() > deadline:
                raise TimeoutError("never saw %r, only %r" % (text, self.stderr()))
            time.sleep(0.01)

    def type(self, keys):
        self.process.stdin.write(keys)
        self.process.stdin.close()

    def finish(self, timeout=20):
        status, halted = wait(self.process.pid, timeout)
        self.process.returncode = status if status is not None else -19  # reaped by wait()
        with open(self.out, "rb") as f:
            stdout = f.read()
        return Result(status, halted, stdout, self.stderr())


def hold_guard(path):
    """Takes the names database's guard as another PC would: a write lock on the byte at 1 GiB."""
    fd = os.open(path, os.O_RDWR)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0x40000000, 1, 0))
    return fd


class UpdateProcess(unittest.TestCase):
    def setUp(self):
        self.s = Scenario()
        self.addCleanup(self.s.close)
        self.env = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "HWA": HWA}

    def database(self, data):
        self.s.write(DB, data)
        return data

    def run_update(self, stdin=b"\n", args=(), **env):
        merged = dict(self.env)
        merged.update(env)
        return self.s.run(args, env=merged, stdin=stdin)

    def test_numbering_takes_the_lowest_free_number(self):
        cases = [
            # (database, prefix, name taken)
            (b"# room 1\r\n\r\n   \r\n# LAB01 is the teacher's\r\n", "lab", "LAB01"),
            (lines([1, 2, 4]), "LAB", "LAB03"),
            (lines(range(1, 7)).replace(b"LAB06", b"lab06") + b"lab07\t\t00A0C9FF0007 # lower case\r\n",
             "LAB", "LAB08"),
            (lines(range(1, 100)), "LAB", "LAB100"),
            (lines(range(1, 512)), "Lab", "LAB512"),
            # Read in pieces of 127 characters: LAB01 split over two pieces counts for nothing.
            (b"x" * 125 + b"LAB01\t\t00A0C9FF0001\r\n", "LAB", "LAB01"),
        ]
        for data, prefix, name in cases:
            with self.subTest(name=name, prefix=prefix):
                old = self.database(data)
                r = self.run_update(CHNPREFIX=prefix)
                self.assertTrue(r.halted, r)
                self.assertEqual(r.stdout, numbered_stdout(name), r)
                self.assertEqual(r.stderr, OPENING + advice(name))
                self.assertEqual(self.s.read(DB), old + entry(name))

    def test_numbered_names_windows_cannot_take_whole_are_refused(self):
        # 13 letters and two digits fill a NetBIOS name; a third digit or a
        # longer prefix would be cut by Windows and could give two PCs one name.
        cases = [
            ("ABCDEFGHIJKLM", lines([]), None),
            ("ABCDEFGHIJKLMN", lines([]), b"A computer name has at most 15 characters"),
            ("LAB 1", lines([]), b"A computer name cannot hold a blank or a control character"),
        ]
        for prefix, data, reason in cases:
            with self.subTest(prefix=prefix):
                old = self.database(data)
                r = self.run_update(CHNPREFIX=prefix)
                name = prefix.upper() + "01"
                if reason is None:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(self.s.read(DB), old + entry(name))
                    continue
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, OPENING + b"The numbered name %s cannot be used: %s. Nothing was added "
                                 b"to C:\\WINDOWS\\NetNames.db.\r\n" % (name.encode(), reason) + PAUSE)
                self.assertEqual(self.s.read(DB), old)

    def test_an_address_the_batch_file_cannot_carry_is_not_added(self):
        old = self.database(lines([1]))
        r = self.run_update(CHNPREFIX="LAB", HWA="00A0|C9")
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stderr, b"The hardware address 00A0|C9 holds <, > or |: the batch file would take it as a "
                         b"redirection. Nothing is changed.\r\n" + PAUSE)
        self.assertEqual(self.s.read(DB), old)

    def test_operator_naming_x_rings_n_asks_again_y_accepts(self):
        old = self.database(lines([1]))
        r = self.run_update(stdin=b"PC-A\nxnpc-b\ny\n\n")
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stdout, TITLE + READING + b"\x07" + adding("pc-b"))
        self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC-A") + prompt() + confirm("pc-b")
                         + advice("pc-b") + PAUSE)
        self.assertEqual(self.s.read(DB), old + entry("pc-b"))

    def test_typed_names_that_cannot_be_computer_names_are_asked_again(self):
        old = self.database(b"")
        typed = [b"", b"ABCDEFGHIJKLMNOP", b"x" * 40, b"PC A", b"PC\tA", b"PC*1", b"LAB[2]"]
        reasons = [b"A computer name cannot be empty",
                   b"A computer name has at most 15 characters",
                   b"A computer name has at most 15 characters",
                   b"A computer name cannot hold a blank or a control character",
                   b"A computer name cannot hold a blank or a control character",
                   b'A computer name cannot hold \\ / : * ? " < > | ; , = + [ ]',
                   b'A computer name cannot hold \\ / : * ? " < > | ; , = + [ ]']
        r = self.run_update(stdin=b"".join(t + b"\n" for t in typed) + b"ABCDEFGHIJKLMNO\ny\n\n")
        self.assertEqual(r.status, 255, r)
        self.assertEqual(r.stderr, OPENING + b"".join(prompt() + reason + b".\r\n" for reason in reasons)
                         + prompt() + confirm("ABCDEFGHIJKLMNO") + advice("ABCDEFGHIJKLMNO") + PAUSE)
        self.assertEqual(self.s.read(DB), old + entry("ABCDEFGHIJKLMNO"))

    def test_end_of_input_cancels_the_naming(self):
        cases = [
            (b"", prompt() + b"Input ended before a name was typed: nothing was added to "
                             b"C:\\WINDOWS\\NetNames.db.\r\n"),
            (b"PC1\nq", prompt() + confirm("PC1") + b"\r\nInput ended before Y or N: nothing was added to "
                                                   b"C:\\WINDOWS\\NetNames.db.\r\n"),
        ]
        old = self.database(lines([1]))
        for stdin, stderr in cases:
            with self.subTest(stdin=stdin):
                r = self.run_update(stdin=stdin)
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, OPENING + stderr + PAUSE)
                self.assertEqual(self.s.read(DB), old)

    def test_settings_missing_or_too_long_end_the_run_after_the_opening_messages(self):
        cases = [
            ("SERVER", None, b"Environment variable SERVER not set.\r\n"),
            ("SHARE", "", b"Environment variable SHARE not set.\r\n"),
            ("WINDIR", None, b"Environment variable WINDIR not set.\r\n"),
            ("DRIVE", None, b"Environment variable DRIVE not set.\r\n"),
            ("SERVER", "S" * 32, b"Environment variable SERVER is too long (at most 31 characters).\r\n"),
            ("SHARE", "S" * 32, b"Environment variable SHARE is too long (at most 31 characters).\r\n"),
            ("DRIVE", "H:\\\\", b"Environment variable DRIVE is too long (at most 3 characters).\r\n"),
            ("CHNPREFIX", "P" * 16, b"Environment variable CHNPREFIX is too long (at most 15 characters).\r\n"),
        ]
        old = self.database(lines([1]))
        for name, value, message in cases:
            with self.subTest(name=name, value=value):
                # The path on the command line: WINDIR is required all the same.
                r = self.run_update(args=[DB], **{name: value})
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stdout, TITLE + READING)
                self.assertEqual(r.stderr, OPENING + message + PAUSE)
                self.assertEqual(self.s.read(DB), old)

    def test_write_test_failing_hands_over_to_the_relogin(self):
        old = self.database(lines([1]))
        r = self.run_update(CHNPREFIX="LAB", ONBNAME_READONLY_C="1")
        self.assertEqual(r.status, 255, r)
        # No boot floppy here: the re-login stops before asking anything.
        self.assertEqual(r.stderr, OPENING + b"Couldn't open C:\\WINDOWS\\NetNames.db (write mode).\r\n"
                                             b"You may not have enough rigths.\r\n"
                                             b"Unable to perform user re-login (A: must hold Vandrel PC floppy).\r\n"
                                             b": No such file or directory\r\n" + PAUSE)
        self.assertEqual(self.s.read(DB), old)

    def test_database_not_appendable_after_the_write_test_ends_through_logoff(self):
        # The share turns read-only while the operator types the name.
        old = self.database(lines([1]))
        flag = os.path.join(self.s.root, "share-dropped")
        env = dict(self.env, ONBNAME_READONLY_C=flag)
        pc = Running(self.s, "pc", env=env, stdin=None)
        pc.wait_for(b"Enter the name")
        open(flag, "w").close()
        pc.type(b"PC1\ny\n\n")
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1")
                         + b"Couldn't open C:\\WINDOWS\\NetNames.db (append mode)\r\n" + LOGOFF)
        self.assertEqual(self.s.logged(), ["command: net logoff /y > NUL", "net: logoff /y"])
        self.assertEqual(self.s.read(DB), old)

    def test_waiting_for_another_pc_then_adding(self):
        old = self.database(lines([1]))
        guard = hold_guard(self.s.host(DB))
        pc = Running(self.s, "pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
        pc.wait_for(NOTICE)
        self.assertEqual(self.s.read(DB), old)  # nothing written while the other PC holds the guard
        os.close(guard)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, numbered_stdout("LAB02"))
        self.assertEqual(r.stderr, OPENING + NOTICE + advice("LAB02"))
        self.assertEqual(self.s.read(DB), old + entry("LAB02"))

    def test_database_gone_when_the_guard_comes_ends_through_logoff(self):
        old = self.database(lines([1]))
        guard = hold_guard(self.s.host(DB))
        pc = Running(self.s, "pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
        pc.wait_for(NOTICE)
        os.rename(self.s.host(DB), self.s.host(DB) + ".old")
        os.close(guard)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, TITLE + READING)
        self.assertEqual(r.stderr, OPENING + NOTICE + b"Couldn't open C:\\WINDOWS\\NetNames.db (read mode)\r\n"
                         + LOGOFF)
        self.assertEqual(self.s.logged(), ["command: net logoff /y > NUL", "net: logoff /y"])
        self.assertEqual(self.s.read(DB + ".old"), old)

    def test_guard_held_too_long_ends_with_nothing_added(self):
        old = self.database(lines([1]))
        guard = hold_guard(self.s.host(DB))
        self.addCleanup(os.close, guard)
        for env in ({"CHNPREFIX": "LAB"}, {}):
            with self.subTest(env=env):
                stdin = b"\n" if env else b"PC1\ny\n"
                start = time.monotonic()
                r = self.run_update(stdin=stdin, ONBNAME_TICK_US="1000", **env)
                self.assertGreater(time.monotonic() - start, 0.5)  # 540 ticks of 1 ms
                self.assertEqual(r.status, 255, r)
                self.assertTrue(r.stderr.endswith(
                    NOTICE + b"C:\\WINDOWS\\NetNames.db stayed in use by another PC for 30 seconds: "
                             b"nothing was added.\r\nRestart this PC to try again.\r\n" + PAUSE), r)
                self.assertEqual(self.s.read(DB), old)

    def test_what_the_lock_answers_decides_between_waiting_and_going_on_unguarded(self):
        # Only a lock or sharing violation means another PC holds the guard;
        # invalid function (no SHARE), network request not supported (a
        # redirector) and a code the program does not know mean no lock is
        # to be had here.
        cases = [(1, False), (50, False), (36, False), (5, False), (33, True), (32, True)]
        for code, held in cases:
            with self.subTest(code=code):
                old = self.database(lines([1]))
                r = self.run_update(stdin=b"\n", CHNPREFIX="LAB", ONBNAME_LOCK_ERROR=str(code), ONBNAME_TICK_US="200")
                if held:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stderr, OPENING + NOTICE + b"C:\\WINDOWS\\NetNames.db stayed in use by another "
                                     b"PC for 30 seconds: nothing was added.\r\nRestart this PC to try again.\r\n"
                                     + PAUSE)
                    self.assertEqual(self.s.read(DB), old)
                else:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(r.stdout, numbered_stdout("LAB02"))
                    self.assertEqual(r.stderr, OPENING + UNGUARDED + advice("LAB02"))
                    self.assertEqual(self.s.read(DB), old + unguarded("LAB02"))

    def test_unguarded_entry_on_a_line_of_its_own_and_never_behind_a_ctrl_z(self):
        # A file ending in Ctrl-Z is not written to unguarded: the Ctrl-Z
        # could be neither cut nor overwritten where another PC may write.
        first = b"LAB01\t\t00A0C9FF0001"
        cases = [
            (first, first + unguarded("PC1", line_break=b"\r\n")),
            (first + b"\r\n", first + b"\r\n" + unguarded("PC1")),
            (first + b"\r\n\x1a", None),
        ]
        for data, after in cases:
            with self.subTest(data=data):
                old = self.database(data)
                r = self.run_update(stdin=b"PC1\ny\n\n", ONBNAME_LOCK_ERROR="1")
                self.assertEqual(r.status, 255, r)
                if after is None:
                    self.assertTrue(r.stderr.endswith(b"C:\\WINDOWS\\NetNames.db holds a Ctrl-Z before other data: "
                                                      b"nothing behind it is ever read, so no entry was added.\r\n"
                                                      b"Remove that character from the file, then restart this PC."
                                                      b"\r\n" + PAUSE), r)
                    self.assertEqual(self.s.read(DB), old)
                else:
                    self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1") + UNGUARDED + advice("PC1") + PAUSE)
                    self.assertEqual(self.s.read(DB), after)

    def test_entry_goes_on_a_line_of_its_own_before_any_ctrl_z(self):
        first = b"LAB01\t\t00A0C9FF0001"
        cases = [
            # (database, name taken, what the file holds afterwards; None: refused and unchanged)
            (first, "LAB02", first + b"\r\n" + entry("LAB02")),
            (first + b"\r\n\x1a", "LAB02", first + b"\r\n" + entry("LAB02")),
            (first + b"\x1a" * 40, "LAB02", first + b"\r\n" + entry("LAB02")),
            (b"\x1a", "LAB01", entry("LAB01")),
            (first + b"\r\n\x1a" + entry("LAB02", "00A0C9FF0002"), "LAB02", None),
        ]
        for data, name, after in cases:
            with self.subTest(data=data):
                old = self.database(data)
                r = self.run_update(CHNPREFIX="LAB")
                if after is None:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stderr, OPENING + (
                        b"C:\\WINDOWS\\NetNames.db holds a Ctrl-Z before other data: nothing behind it is "
                        b"ever read, so no entry was added.\r\n"
                        b"Remove that character from the file, then restart this PC.\r\n") + PAUSE)
                    self.assertEqual(self.s.read(DB), old)
                else:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(r.stdout, numbered_stdout(name))
                    self.assertEqual(r.stderr, OPENING + advice(name))
                    self.assertEqual(self.s.read(DB), after)

    def test_thirty_pcs_at_once_take_thirty_different_numbers(self):
        # Other rooms' PCs make the scan long enough that PCs without a guard would overlap.
        others = b"".join(b"PC%05d\t\t00A0C8%06d\r\n" % (k, k) for k in range(4000))
        old = b"# room 1\r\n" + lines([2, 5]) + others
        free = [1, 3, 4] + list(range(6, 33))
        for round_ in range(3):
            with self.subTest(round=round_):
                self.database(old)
                addresses = ["00A0C9%02d%04d" % (round_, k) for k in range(30)]
                pcs = [Running(self.s, "pc%d" % k, env=dict(self.env, CHNPREFIX="lab", HWA=a), stdin=b"\n")
                       for k, a in enumerate(addresses)]
                results = [pc.finish(timeout=60) for pc in pcs]
                after = self.s.read(DB)
                self.assertTrue(after.startswith(old), after)
                added = [line.split(b"\t\t") for line in after[len(old):].split(b"\r\n")]
                self.assertEqual(added.pop(), [b""])  # every new line ends with its line break
                self.assertEqual(sorted(n for n, a in added), [b"LAB%02d" % n for n in free])
                self.assertEqual(sorted(a for n, a in added), sorted(a.encode() for a in addresses))
                by_address = {a: n for n, a in added}
                for address, r in zip(addresses, results):
                    self.assertTrue(r.halted, r)
                    name = by_address[address.encode()].decode()
                    self.assertEqual(r.stdout, numbered_stdout(name, address))
                    self.assertTrue(r.stderr.endswith(advice(name)), r)


    def test_thirty_pcs_at_once_without_locking_lose_no_entry(self):
        # Locking reported as not supported: nothing keeps two PCs from one
        # number, but every PC's line must be in the file, whole, once, and
        # nothing else may be added. Every other PC writes as over a slow
        # network (30 ms a write), so that PCs which found the same end of
        # the file write over each other; every third address is two
        # characters longer, a line of another length.
        others = b"".join(b"PC%05d\t\t00A0C8%06d\r\n" % (k, k) for k in range(4000))
        old = b"# room 1\r\n" + lines([2, 5]) + others
        for round_ in range(10):
            with self.subTest(round=round_):
                self.database(old)
                addresses = ["00A0C9%02d%04d%s" % (round_, k, "EE" if k % 3 == 1 else "") for k in range(30)]
                pcs = [Running(self.s, "pc%d" % k, env=dict(self.env, CHNPREFIX="lab", HWA=a, ONBNAME_LOCK_ERROR="1",
                                                           ONBNAME_WRITE_DELAY_MS="30" if k % 2 else "0"),
                               stdin=b"\n") for k, a in enumerate(addresses)]
                results = [pc.finish(timeout=60) for pc in pcs]
                after = self.s.read(DB)
                self.assertTrue(after.startswith(old), after[:200])
                added = [after[i:i + 52] for i in range(len(old), len(after), 52)]
                entries = [line.rstrip(b" \r\n").split(b"\t\t") for line in added]
                self.assertEqual(added, [unguarded(n.decode(), a.decode()) for n, a in entries])
                self.assertEqual(sorted(a for n, a in entries), sorted(a.encode() for a in addresses))
                by_address = {a: n for n, a in entries}
                for address, r in zip(addresses, results):
                    self.assertTrue(r.halted, r)
                    name = by_address[address.encode()].decode()
                    self.assertEqual(r.stdout, numbered_stdout(name, address))
                    self.assertEqual(r.stderr, OPENING + UNGUARDED + advice(name), r)
                sys.stderr.write("unguarded round %d: %d of 30 entries kept, %d numbers taken twice\n"
                                 % (round_, len(entries), len(entries) - len(set(n for n, a in entries))))


if __name__ == "__main__":
    unittest.main()
