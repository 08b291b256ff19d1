"""Write-access recovery in a whole run: an unlisted PC, a names database on a share it may not write.

The database lies on H:, which refuses writes while a flag file exists; the
stand-in net client removes the flag when it logs on with a known user and
then connects the share. A:, the boot floppy, holds the stand-in net client
and interpreter.
"""
import os
import unittest

from scenario import BUILD, Scenario
import expected
from expected import CONNECTED, DENIED, FLOPPY, LOGGING, PAUSE, TITLE, USER_NAME, credentials

DB = "H:\\NETNAMES.DB"
HWA = "00A0C9AABBCC"
OLD = b"PC01\t\t00A0C9123456\r\n"

READING = expected.reading(DB)
OPENING = expected.opening(DB)
RIGHTS = expected.rights(DB)
ASK = expected.ask(DB)
CONNECT = expected.connecting("H:", "SRV", "NAMES")
STILL = expected.still(DB)
NUMBERED = expected.prefix_line("LAB") + expected.adding("LAB01", HWA, DB)
ADVICE = expected.advice("LAB01", DB, "SRV") + expected.RESTART  # always a numbering here
USE_WORDS = expected.use_words("H:", "SRV", "NAMES")
USE_LOG = ["A:\\COMMAND.COM: A:\\winboot\\net.exe " + USE_WORDS, "net: " + USE_WORDS]


def logon_log(user, password):
    """What logging on with this user name and password leaves in the log."""
    words = expected.logon_words(user, password)
    return ["A:\\COMMAND.COM: A:\\winboot\\net.exe %s > NUL" % words, "net: " + " ".join(words.split())]


def scan_stopped(pid, secret):
    """Whether the secret is anywhere in the writable memory of a stopped process."""
    with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for line in maps:
            span, perms = line.split()[:2]
            start, end = (int(x, 16) for x in span.split("-"))
            if "w" not in perms or end - start > 1 << 26:
                continue
            mem.seek(start)
            try:
                if secret in mem.read(end - start):
                    return True
            except OSError:
                continue
    return False


class Recovery(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self, floppy=None):
        self.s = Scenario(drives="CH")
        self.addCleanup(self.s.close)
        self.s.write(DB, OLD)
        self.flag = os.path.join(self.s.root, "h_read_only")
        open(self.flag, "w").close()
        with open(os.path.join(self.s.root, "net_users"), "w") as f:
            f.write("admin:Pw7kq\nguest:\nlab.administrator.01:Pw7kq\n")
        self.s.env.update({
            "HWA": HWA, "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "H:", "CHNPREFIX": "LAB",
            "ONBNAME_READONLY_H": self.flag,
            "ONBNAME_NET_USERS": os.path.join(self.s.root, "net_users"),
            "ONBNAME_NET_SESSION": os.path.join(self.s.root, "net_session"),
        })
        floppy = {} if floppy is None else floppy
        if floppy.get("drive", True):
            self.s.boot_floppy(net=floppy.get("net", True), command=floppy.get("command", True))

    def recover(self, stdin, **env):
        return self.s.run([DB], env=env, stdin=stdin)

    def test_write_access_regained_and_the_pc_numbered(self):
        r = self.recover(b"admin\nPw7kq\n\n", ONBNAME_CLOCK="2026-03-14 08:15:00")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, TITLE + READING + CONNECTED + NUMBERED)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + credentials("*****") + LOGGING + CONNECT
                         + ADVICE)
        self.assertEqual(self.s.read(DB), OLD + expected.entry("LAB01", HWA))
        self.assertFalse(os.path.exists(self.flag))
        self.assertEqual(self.s.logged(), logon_log("admin", "Pw7kq") + USE_LOG)
        # The audit log names the user the PC logged on with, and nothing of the password.
        self.assertEqual(self.s.read("H:\\NETNAMES.LOG"),
                         expected.log_line("2026-03-14 08:15:00", "LAB01", HWA, "numbered", "admin"))

    def test_password_and_logon_line_wiped_from_memory(self):
        # The plain build, halted after the numbering: all its writable memory
        # is searched. A long user name puts the password where the shorter
        # connection line that follows would not overwrite it.
        pc = self.s.start("pc", [DB], stdin=b"lab.administrator.01\nPw7kq\n\n",
                          program=os.path.join(BUILD, "onbname"))
        self.assertTrue(pc.halt_and_hold())
        self.assertEqual(self.s.logged()[:2], logon_log("lab.administrator.01", "Pw7kq"))
        self.assertFalse(scan_stopped(pc.process.pid, b"Pw7kq"))
        # The search itself works: the audit log's line just written is still
        # held (the connection line is not: the storage it lay in is spoilt
        # once its command has run).
        self.assertTrue(scan_stopped(pc.process.pid, b"\tLAB01\t" + HWA.encode() + b"\tnumbered\t"))
        pc.kill()

    def test_typed_password_keys(self):
        cases = [
            # (user name and password keys, echo, user name and password logged on with)
            (b"admin\nPw7kqx\b\r", b"******\b \b", ("admin", "Pw7kq")),
            (b"guest\n\r", b"", ("guest", "")),  # empty: two blanks before /SAVEPW:NO
        ]
        for keys, echo, words in cases:
            with self.subTest(keys=keys):
                self.fresh()
                r = self.recover(keys + b"\n")
                self.assertTrue(r.halted, r)
                self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + credentials(echo)
                                 + LOGGING + CONNECT + ADVICE)
                self.assertEqual(self.s.logged()[:2], logon_log(*words))

    def test_wrong_credentials_end_after_one_more_try(self):
        r = self.recover(b"admin\nguess\n\n")
        self.assertEqual(r.status, 255)
        self.assertEqual(r.stdout, TITLE + READING + DENIED)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + credentials("*****") + LOGGING + CONNECT
                         + STILL + PAUSE)
        self.assertEqual(self.s.read(DB), OLD)
        self.assertEqual(self.s.logged(), logon_log("admin", "guess") + USE_LOG)

    def test_floppy_files_missing(self):
        # No A: at all, an empty one, one without the client, one without the
        # interpreter: the same report, nothing asked, nothing run.
        for floppy in ({"drive": False, "net": False, "command": False}, {"net": False, "command": False},
                       {"net": False}, {"command": False}):
            with self.subTest(**floppy):
                self.fresh(floppy)
                r = self.recover(b"admin\nPw7kq\n")
                self.assertEqual(r.status, 255)
                self.assertEqual((r.stdout, r.stderr), (TITLE + READING, OPENING + RIGHTS + FLOPPY + PAUSE))
                self.assertEqual((self.s.logged(), self.s.read(DB)), ([], OLD))

    def test_unsafe_credentials_are_asked_again(self):
        typed = (b"two words\n"               # refused at once: the password is not asked
                 b"\n"
                 + b"u" * 32 + b"\n"
                 b"admin\nPw7kq >C:\\X\n"
                 b"admin\n" + b"p" * 32 + b"\r"
                 b"admin\nPw|x\r"
                 b"admin\nPw7kq\r\n")
        r = self.recover(typed)
        def again(fault):
            return expected.fit(fault + b": enter the user name and password again.\r\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK
                         + USER_NAME + again(b"The user name holds a blank")
                         + USER_NAME + again(b"The user name is empty")
                         + USER_NAME + again(b"The user name is longer than 31 characters")
                         + credentials("*" * 11) + again(b"The password holds a blank")
                         + credentials("*" * 32) + again(b"The password is longer than 31 characters")
                         + credentials("****") + again(b"The password holds <, > or |")
                         + credentials("*****") + LOGGING + CONNECT + ADVICE)
        self.assertEqual(self.s.logged()[:2], logon_log("admin", "Pw7kq"))
        self.assertFalse(self.s.exists("C:\\X"))

    def test_end_of_input_at_the_user_name_cancels(self):
        for typed, refusal in ((b"", b""), (b"two words\n", b"The user name holds a blank: enter the user name "
                                                            b"and password again.\r\n" + USER_NAME)):
            with self.subTest(typed=typed):
                r = self.recover(typed)
                self.assertEqual(r.status, 255)
                self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + USER_NAME + refusal
                                 + b"\r\nNo user name given: re-login cancelled.\r\n" + PAUSE)
                self.assertEqual(self.s.logged(), [])

    def test_later_logoff_runs_through_the_floppy_interpreter(self):
        # Write access comes back, then the share turns read-only again while
        # the operator types the name: the append ends through the logoff.
        pc = self.s.start("pc", [DB], env={"CHNPREFIX": None}, stdin=None)
        pc.type(b"admin\nPw7kq\n", close=False)
        pc.wait_for(b"Enter the name", timeout=20)
        open(self.flag, "w").close()
        pc.type(b"PC7\ny")
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + credentials("*****") + LOGGING + CONNECT
                         + expected.prompt(HWA) + expected.confirm(HWA, "PC7")
                         + expected.couldnt_open(DB, "append") + expected.ABORT)
        self.assertEqual(self.s.logged(), logon_log("admin", "Pw7kq") + USE_LOG
                         + ["A:\\COMMAND.COM: net %s > NUL" % expected.LOGOFF_WORDS, "net: " + expected.LOGOFF_WORDS])
        self.assertEqual(self.s.read(DB), OLD)


if __name__ == "__main__":
    unittest.main()
