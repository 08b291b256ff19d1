"""Adding an unlisted PC: numbering, operator naming, the guard shared by many PCs, and the file left whole."""
import os
import re
import time
import unittest

from scenario import Scenario, hold_guard
import expected
from expected import ABORT, FLOPPY, PAUSE, RESTART, TITLE, lab_entries, not_set, too_long

DB = "C:\\WINDOWS\\NetNames.db"
HWA = "00A0C9AABBCC"
OPENING = expected.opening(DB)
READING = expected.reading(DB)
NOTICE = b"Another PC is adding itself to C:\\WINDOWS\\NetNames.db: waiting for it...\r\n"
UNGUARDED = expected.unguarded(DB)
LOG = "C:\\WINDOWS\\NetNames.LOG"
CLOCK = "2026-03-14 08:15:00"
UNGUARDED_LOG = expected.UNGUARDED_LOG_WIDTH
MARK = b"\xef\xbb\xbf"  # UTF-8's byte order mark


def entry(name, address=HWA):
    return expected.entry(name, address)


def unguarded(name, address=HWA, line_break=b""):
    return expected.unguarded_entry(name, address, line_break)


def adding(name, address=HWA):
    return expected.adding(name, address, DB)


def advice(name):
    return expected.advice(name, DB, "LABSRV")


def numbered_stdout(name, address=HWA):
    return TITLE + READING + expected.prefix_line("LAB") + adding(name, address)


def prompt(address=HWA):
    return expected.prompt(address)


def confirm(name, address=HWA):
    return expected.confirm(address, name)

# A guard that another PC holds past the wait.
STAYED_IN_USE = expected.fit(b"C:\\WINDOWS\\NetNames.db stayed in use by another PC for 30 seconds: nothing was "
                             b"added.\r\nRestart this PC to try again.\r\n")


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
            (lab_entries([1, 2, 4]), "LAB", "LAB03"),
            (lab_entries(range(1, 7)).replace(b"LAB06", b"lab06") + b"lab07\t\t00A0C9FF0007 # lower case\r\n",
             "LAB", "LAB08"),
            (lab_entries(range(1, 100)), "LAB", "LAB100"),
            (lab_entries(range(1, 512)), "Lab", "LAB512"),
            # Read in pieces of 127 characters: LAB01 split over two pieces counts for nothing.
            (b"x" * 125 + b"LAB01\t\t00A0C9FF0001\r\n", "LAB", "LAB01"),
        ]
        for data, prefix, name in cases:
            with self.subTest(name=name, prefix=prefix):
                old = self.database(data)
                r = self.run_update(CHNPREFIX=prefix)
                self.assertTrue(r.halted, r)
                self.assertEqual(r.stdout, numbered_stdout(name), r)
                self.assertEqual(r.stderr, OPENING + advice(name) + RESTART)
                self.assertEqual(self.s.read(DB), old + entry(name))

    def test_numbered_names_windows_cannot_take_whole_are_refused(self):
        # 13 letters and two digits fill a NetBIOS name; a third digit or a
        # longer prefix would be cut by Windows and could give two PCs one name.
        cases = [
            ("ABCDEFGHIJKLM", lab_entries([]), None),
            ("ABCDEFGHIJKLMN", lab_entries([]), b"A computer name has at most 15 characters"),
            ("LAB 1", lab_entries([]), b"A computer name cannot hold a blank or a control character"),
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
                self.assertEqual(r.stderr, OPENING + expected.fit(b"The numbered name %s cannot be used: %s. Nothing was "
                                 b"added to C:\\WINDOWS\\NetNames.db.\r\n" % (name.encode(), reason)) + PAUSE)
                self.assertEqual(self.s.read(DB), old)

    def test_junk_for_an_address_is_never_added(self):
        # A listed PC's address with a digit dropped would take its name; any
        # other text would enter the shared file as junk.
        old = self.database(lab_entries([1]) + entry("PC01", "00A0C9123456"))
        for hwa, reason in [("00A0|C9", expected.not_hex("|", 5)), ("0A0C9123456", expected.digit_count(11)),
                            ("XYZ", expected.not_hex("X", 1)), ("00A0C912-3456", expected.NO_NOTATION),
                            ("00-A0-C9-12-34", expected.digit_count(10))]:
            with self.subTest(hwa=hwa):
                r = self.run_update(CHNPREFIX="LAB", HWA=hwa)
                self.assertEqual((r.status, r.stderr), (255, expected.hwa_refused(hwa, reason) + PAUSE), r)
                self.assertEqual(self.s.read(DB), old)

    def test_operator_naming_x_rings_n_asks_again_y_accepts(self):
        old = self.database(lab_entries([1]))
        r = self.run_update(stdin=b"PC-A\nxnpc-b\ny\n\n")
        # The PC named by the operator halts as a numbered one does: the
        # start-up batch must not go on to start Windows under the old name.
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, TITLE + READING + b"\x07" + adding("pc-b"))
        self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC-A") + prompt() + confirm("pc-b")
                         + advice("pc-b") + RESTART)
        self.assertEqual(self.s.read(DB), old + entry("pc-b"))

    def test_typed_names_that_cannot_be_computer_names_are_asked_again(self):
        old = self.database(b"")
        # A Backspace read from a file is a character of the line (only a console's takes one back).
        typed = [b"", b"ABCDEFGHIJKLMNOP", b"x" * 40, b"PC A", b"PC\tA", b"PC8\b7", b"PC*1", b"LAB[2]"]
        reasons = [b"A computer name cannot be empty",
                   b"A computer name has at most 15 characters",
                   b"A computer name has at most 15 characters",
                   b"A computer name cannot hold a blank or a control character",
                   b"A computer name cannot hold a blank or a control character",
                   b"A computer name cannot hold a blank or a control character",
                   b'A computer name cannot hold \\ / : * ? " < > | ; , = + [ ]',
                   b'A computer name cannot hold \\ / : * ? " < > | ; , = + [ ]']
        r = self.run_update(stdin=b"".join(t + b"\n" for t in typed) + b"ABCDEFGHIJKLMNO\ny\n\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + b"".join(prompt() + reason + b".\r\n" for reason in reasons)
                         + prompt() + confirm("ABCDEFGHIJKLMNO") + advice("ABCDEFGHIJKLMNO") + RESTART)
        self.assertEqual(self.s.read(DB), old + entry("ABCDEFGHIJKLMNO"))

    def test_end_of_input_cancels_the_naming(self):
        cases = [
            (b"", prompt() + expected.fit(b"Input ended before a name was typed: nothing was added to "
                                          b"C:\\WINDOWS\\NetNames.db.\r\n")),
            (b"PC1\nq", prompt() + confirm("PC1") + b"\r\nInput ended before Y or N: nothing was added to "
                                                   b"C:\\WINDOWS\\NetNames.db.\r\n"),
        ]
        old = self.database(lab_entries([1]))
        for stdin, stderr in cases:
            with self.subTest(stdin=stdin):
                r = self.run_update(stdin=stdin)
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stderr, OPENING + stderr + PAUSE)
                self.assertEqual(self.s.read(DB), old)

    def test_settings_missing_or_too_long_end_the_run_after_the_opening_messages(self):
        cases = [
            ("SERVER", None, not_set("SERVER")),
            ("SHARE", "", not_set("SHARE")),
            ("WINDIR", None, not_set("WINDIR")),
            ("DRIVE", None, not_set("DRIVE")),
            ("SERVER", "S" * 32, too_long("SERVER", 31)),
            ("SHARE", "S" * 32, too_long("SHARE", 31)),
            ("DRIVE", "H:\\\\", too_long("DRIVE", 3)),
            ("CHNPREFIX", "P" * 16, too_long("CHNPREFIX", 15)),
        ]
        old = self.database(lab_entries([1]))
        for name, value, message in cases:
            with self.subTest(name=name, value=value):
                # The path on the command line: WINDIR is required all the same.
                r = self.run_update(args=[DB], **{name: value})
                self.assertEqual(r.status, 255, r)
                self.assertEqual(r.stdout, TITLE + READING)
                self.assertEqual(r.stderr, OPENING + message + PAUSE)
                self.assertEqual(self.s.read(DB), old)

    def test_write_test_failing_hands_over_to_the_relogin(self):
        old = self.database(lab_entries([1]))
        r = self.run_update(CHNPREFIX="LAB", ONBNAME_READONLY_C="1")
        self.assertEqual(r.status, 255, r)
        # No boot floppy here: the re-login stops before asking anything.
        self.assertEqual(r.stderr, OPENING + expected.rights(DB) + FLOPPY + PAUSE)
        self.assertEqual(self.s.read(DB), old)

    def test_database_not_appendable_after_the_write_test_ends_through_logoff(self):
        # The share turns read-only while the operator types the name.
        old = self.database(lab_entries([1]))
        flag = os.path.join(self.s.root, "share-dropped")
        env = dict(self.env, ONBNAME_READONLY_C=flag)
        pc = self.s.start("pc", env=env, stdin=None)
        pc.wait_for(b"Enter the name")
        open(flag, "w").close()
        pc.type(b"PC1\ny\n\n")
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1")
                         + expected.couldnt_open(DB, "append") + ABORT)
        self.assertEqual(self.s.logged(), ["command: net logoff /y > NUL", "net: logoff /y"])
        self.assertEqual(self.s.read(DB), old)

    def test_waiting_for_another_pc_then_adding(self):
        old = self.database(lab_entries([1]))
        guard = hold_guard(self.s.host(DB))
        pc = self.s.start("pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
        pc.wait_for(NOTICE)
        self.assertEqual(self.s.read(DB), old)  # nothing written while the other PC holds the guard
        os.close(guard)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, numbered_stdout("LAB02"))
        self.assertEqual(r.stderr, OPENING + NOTICE + advice("LAB02") + RESTART)
        self.assertEqual(self.s.read(DB), old + entry("LAB02"))

    def test_under_the_guard_what_was_appended_meanwhile_counts(self):
        # The scan before the guard saw LAB01; another PC added LAB02 while
        # this one waited, on a last line without a line break and with a
        # carriage return in the name: the line read under the guard is read
        # from where the old last line starts.
        old = self.database(lab_entries([1]) + b"LA")
        guard = hold_guard(self.s.host(DB))
        pc = self.s.start("pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
        pc.wait_for(NOTICE)
        with open(self.s.host(DB), "ab") as f:
            f.write(b"\rB02\t\t00A0C9FF0002\r\n")
        os.close(guard)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, numbered_stdout("LAB03"))
        self.assertEqual(self.s.read(DB), old + b"\rB02\t\t00A0C9FF0002\r\n" + entry("LAB03"))

    def test_a_file_changed_before_its_old_end_is_scanned_whole_again(self):
        # While this PC waited, LAB01's line became LAB02's (the file no
        # longer than before): what the scan before the guard learned is
        # no longer so, and the file is read whole again.
        cases = [("as long", lab_entries([1]), lab_entries([2])),
                 ("shorter", lab_entries([1]) + b"# a remark\r\n", lab_entries([2]))]
        for what, before, after in cases:
            with self.subTest(what):
                self.database(before)
                guard = hold_guard(self.s.host(DB))
                pc = self.s.start("pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
                pc.wait_for(NOTICE)
                with open(self.s.host(DB), "r+b") as f:
                    f.write(after)
                    f.truncate()
                os.close(guard)
                r = pc.finish()
                self.assertTrue(r.halted, r)
                self.assertEqual(r.stdout, numbered_stdout("LAB01"))
                self.assertEqual(self.s.read(DB), after + entry("LAB01"))

    def test_the_wait_follows_the_queue_and_counts_the_pcs_added(self):
        # The guard stays taken far longer than 30 seconds, but another PC
        # is added every 10 seconds (ticks of 5 ms): the wait goes on, and
        # says how many were added.
        old = self.database(lab_entries([1]))
        guard = hold_guard(self.s.host(DB))
        pc = self.s.start("pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
        pc.wait_for(NOTICE)
        added = b""
        for n in range(2, 9):
            time.sleep(182 * 0.005)
            line = entry("LAB%02d" % n, "00A0C9FF%04d" % n)
            with open(self.s.host(DB), "ab") as f:
                f.write(line)
            added += line
        os.close(guard)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, numbered_stdout("LAB09"))
        self.assertEqual(self.s.read(DB), old + added + entry("LAB09"))
        # Each count told once, rising; the last PC may be added as the guard
        # is let go.
        counts = [int(n) for n in re.findall(rb"Other PCs added meanwhile: (\d+)\. Still waiting\.\.\.\r\n", r.stderr)]
        self.assertTrue(counts and counts[-1] >= 6 and counts == sorted(set(counts)), r.stderr)
        self.assertTrue(r.stderr.startswith(OPENING + NOTICE), r.stderr)

    def test_database_gone_when_the_guard_comes_ends_through_logoff(self):
        old = self.database(lab_entries([1]))
        guard = hold_guard(self.s.host(DB))
        pc = self.s.start("pc", env=dict(self.env, CHNPREFIX="LAB", ONBNAME_TICK_US="5000"), stdin=b"\n")
        pc.wait_for(NOTICE)
        os.rename(self.s.host(DB), self.s.host(DB) + ".old")
        os.close(guard)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        # The file was scanned whole before the guard; under it, it is gone.
        self.assertEqual(r.stdout, TITLE + READING + expected.prefix_line("LAB"))
        self.assertEqual(r.stderr, OPENING + NOTICE + expected.couldnt_open(DB, "read") + ABORT)
        self.assertEqual(self.s.logged(), ["command: net logoff /y > NUL", "net: logoff /y"])
        self.assertEqual(self.s.read(DB + ".old"), old)

    def test_guard_held_too_long_ends_with_nothing_added(self):
        old = self.database(lab_entries([1]))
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
                    NOTICE + STAYED_IN_USE + PAUSE), r)
                self.assertEqual(self.s.read(DB), old)

    def test_what_the_lock_answers_decides_between_waiting_and_going_on_unguarded(self):
        # Only a lock or sharing violation means another PC holds the guard;
        # invalid function (no SHARE), network request not supported (a
        # redirector) and a code the program does not know mean no lock is
        # to be had here.
        cases = [(1, False), (50, False), (36, False), (5, False), (33, True), (32, True)]
        for code, held in cases:
            with self.subTest(code=code):
                old = self.database(lab_entries([1]))
                r = self.run_update(stdin=b"\n", CHNPREFIX="LAB", ONBNAME_LOCK_ERROR=str(code), ONBNAME_TICK_US="200")
                if held:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stderr, OPENING + NOTICE + STAYED_IN_USE + PAUSE)
                    self.assertEqual(self.s.read(DB), old)
                else:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(r.stdout, numbered_stdout("LAB02"))
                    self.assertEqual(r.stderr, OPENING + UNGUARDED + advice("LAB02") + RESTART)
                    self.assertEqual(self.s.read(DB), old + unguarded("LAB02"))

    def test_unguarded_entry_on_a_line_of_its_own_and_never_behind_a_ctrl_z(self):
        # A file ending in Ctrl-Z is not written to unguarded: the Ctrl-Z
        # could be neither cut nor overwritten where another PC may write.
        first = b"LAB01\t\t00A0C9FF0001"
        cases = [
            (first, first + unguarded("PC1", line_break=b"\r\n")),
            (first + b"\r\n", first + b"\r\n" + unguarded("PC1")),
            (first + b"\r\n\x1a", None),
            (MARK, MARK + unguarded("PC1")),
        ]
        for data, after in cases:
            with self.subTest(data=data):
                old = self.database(data)
                r = self.run_update(stdin=b"PC1\ny\n\n", ONBNAME_LOCK_ERROR="1")
                if after is None:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1") + UNGUARDED
                                     + expected.ends_in_ctrl_z(DB) + PAUSE)
                    self.assertEqual(self.s.read(DB), old)
                else:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(r.stderr, OPENING + prompt() + confirm("PC1") + UNGUARDED + advice("PC1")
                                     + RESTART)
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
            # A byte order mark at the start is no data: it stays where it is,
            # alone it needs no line break behind it, and the line behind it
            # is the first line.
            (MARK, "LAB01", MARK + entry("LAB01")),
            (MARK + first, "LAB02", MARK + first + b"\r\n" + entry("LAB02")),
        ]
        for data, name, after in cases:
            with self.subTest(data=data):
                old = self.database(data)
                r = self.run_update(CHNPREFIX="LAB")
                if after is None:
                    self.assertEqual(r.status, 255, r)
                    self.assertEqual(r.stderr, OPENING + expected.hidden_ctrl_z(DB) + PAUSE)
                    self.assertEqual(self.s.read(DB), old)
                else:
                    self.assertTrue(r.halted, r)
                    self.assertEqual(r.stdout, numbered_stdout(name))
                    self.assertEqual(r.stderr, OPENING + advice(name) + RESTART)
                    self.assertEqual(self.s.read(DB), after)

    def fresh_log(self):
        """No audit log yet; every PC's log line gets the clock's one time."""
        if self.s.exists(LOG):
            os.remove(self.s.host(LOG))
        self.env["ONBNAME_CLOCK"] = CLOCK

    def test_thirty_pcs_at_once_take_thirty_different_numbers(self):
        # Other rooms' PCs make the scan long enough that PCs without a guard would overlap.
        others = b"".join(b"PC%05d\t\t00A0C8%06d\r\n" % (k, k) for k in range(4000))
        old = b"# room 1\r\n" + lab_entries([2, 5]) + others
        free = [1, 3, 4] + list(range(6, 33))
        for round_ in range(3):
            with self.subTest(round=round_):
                self.database(old)
                self.fresh_log()
                addresses = ["00A0C9%02d%04d" % (round_, k) for k in range(30)]
                pcs = [self.s.start("pc%d" % k, env=dict(self.env, CHNPREFIX="lab", HWA=a), stdin=b"\n")
                       for k, a in enumerate(addresses)]
                results = [pc.finish(timeout=60) for pc in pcs]
                after = self.s.read(DB)
                self.assertTrue(after.startswith(old), after)
                added = [line.split(b"\t\t") for line in after[len(old):].split(b"\r\n")]
                self.assertEqual(added.pop(), [b""])  # every new line ends with its line break
                self.assertEqual(sorted(n for n, a in added), [b"LAB%02d" % n for n in free])
                self.assertEqual(sorted(a for n, a in added), sorted(a.encode() for a in addresses))
                # Under the guard, the log's lines come in the entries' order, one each.
                self.assertEqual(self.s.read(LOG), b"".join(expected.log_line(CLOCK, n, a, "numbered")
                                                            for n, a in added))
                by_address = {a: n for n, a in added}
                for address, r in zip(addresses, results):
                    self.assertTrue(r.halted, r)
                    name = by_address[address.encode()].decode()
                    self.assertEqual(r.stdout, numbered_stdout(name, address))
                    self.assertTrue(r.stderr.endswith(advice(name) + RESTART), r)


if __name__ == "__main__":
    unittest.main()
