"""Write-access recovery in a whole run: an unlisted PC, a names database on a share it may not write.

The database lies on H:, which refuses writes while a flag file exists; the
stand-in net client removes the flag when it logs on with a known user and
then connects the share. A:, the boot floppy, holds the stand-in net client
and interpreter.
"""
import os
import signal
import subprocess
import time
import unittest

from scenario import BUILD, PAUSE, PROGRAM, STANDINS, TITLE, Result, Scenario, wait

DB = "H:\\NETNAMES.DB"
HWA = "00A0C9AABBCC"
OLD = b"PC01\t\t00A0C9123456\r\n"

READING = b"Reading H:\\NETNAMES.DB to find Computer Name\r\n"
OPENING = (b"\x07\r\nComputerName not found in H:\\NETNAMES.DB\r\n"
           b"Launching automatic H:\\NETNAMES.DB update process...\r\n")
RIGHTS = b"Couldn't open H:\\NETNAMES.DB (write mode).\r\nYou may not have enough rigths.\r\n"
FLOPPY = (b"Unable to perform user re-login (A: must hold Vandrel PC floppy).\r\n"
          b": No such file or directory\r\n")
ASK = b"Please enter a user name and password that have\r\nenough rights to modify H:\\NETNAMES.DB.\r\n"
LOGGING = b"Logging with new user identification...\r\n"
CONNECT = b"Connecting H: to \\\\SRV\\NAMES\r\n"
STILL = b"\x07\r\nStill couldn't open H:\\NETNAMES.DB (write mode).\r\nProgram aborted\r\n"
CONNECTED = b"The command completed successfully.\r\n"
DENIED = b"Error 5: Access has been denied.\r\n"
NUMBERED = (b"Computer names prefix=LAB\r\n"
            b"Adding LAB01 name for 00A0C9AABBCC hardware address to H:\\NETNAMES.DB...\r\n")
ADVICE = (b"\r\nLAB01 successfully added to H:\\NETNAMES.DB.\r\n"
          b"Please be sure that LAB01 user exists on SRV\r\n"
          b"Please be sure that LAB01 has a home directory in SRV with the correct permissions (Full Control)\r\n"
          b"You MUST reboot this computer now.\r\n")
USE_LOG = ["A:\\COMMAND.COM: A:\\winboot\\net.exe use H: \\\\SRV\\NAMES /Y", "net: use H: \\\\SRV\\NAMES /Y"]


def logon_log(words):
    """What logging on with these words (user name, blank, password) leaves in the log."""
    return ["A:\\COMMAND.COM: A:\\winboot\\net.exe logon %s /SAVEPW:NO /Y > NUL" % words,
            "net: logon %s /SAVEPW:NO /Y" % " ".join(words.split())]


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
        floppy = {"drive": True, "net": True, "command": True} if floppy is None else floppy
        if floppy.get("drive", True):
            self.s.add_drive("A")
        if floppy.get("net", True):
            self.s.mkdir("A:\\WINBOOT")
            os.symlink(os.path.join(STANDINS, "net.py"), self.s.host("A:\\WINBOOT\\net.exe"))
        if floppy.get("command", True):
            os.symlink(os.path.join(STANDINS, "command.py"), self.s.host("A:\\COMMAND.COM"))

    def recover(self, stdin, **env):
        return self.s.run([DB], env=env, stdin=stdin)

    def test_write_access_regained_and_the_pc_numbered(self):
        r = self.recover(b"admin\nPw7kq\n\n")
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stdout, TITLE + READING + CONNECTED + NUMBERED)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + b"User Name: Password: *****\r\n" + LOGGING + CONNECT
                         + ADVICE)
        self.assertEqual(self.s.read(DB), OLD + b"LAB01\t\t00A0C9AABBCC\r\n")
        self.assertFalse(os.path.exists(self.flag))
        self.assertEqual(self.s.logged(), logon_log("admin Pw7kq") + USE_LOG)

    def test_password_and_logon_line_wiped_from_memory(self):
        # The plain build, halted after the numbering: all its writable memory
        # is searched. A long user name puts the password where the shorter
        # connection line that follows would not overwrite it.
        program = os.path.join(BUILD, "onbname")
        with open(os.path.join(self.s.root, "keys"), "wb+") as keys:
            keys.write(b"lab.administrator.01\nPw7kq\n\n")
            keys.seek(0)
            process = subprocess.Popen([program, DB], env=self.s.environment({}), stdin=keys,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 20
            while True:
                _, status = os.waitpid(process.pid, os.WUNTRACED)
                if os.WIFSTOPPED(status) or time.monotonic() > deadline:
                    break
            self.assertTrue(os.WIFSTOPPED(status))
            self.assertEqual(self.s.logged()[:2], logon_log("lab.administrator.01 Pw7kq"))
            self.assertFalse(scan_stopped(process.pid, b"Pw7kq"))
            # The search itself works: the connection line is still held.
            self.assertTrue(scan_stopped(process.pid, b"net.exe use H: \\\\SRV\\NAMES /Y"))
        finally:
            os.kill(process.pid, signal.SIGKILL)
            os.waitpid(process.pid, 0)
            process.returncode = -9

    def test_typed_password_keys(self):
        cases = [
            # (user name and password keys, echo, logon words)
            (b"admin\nPw7kqx\b\r", b"******\b \b", "admin Pw7kq"),
            (b"guest\n\r", b"", "guest "),  # empty: two blanks before /SAVEPW:NO
        ]
        for keys, echo, words in cases:
            with self.subTest(keys=keys):
                self.fresh()
                r = self.recover(keys + b"\n")
                self.assertTrue(r.halted, r)
                self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + b"User Name: Password: " + echo + b"\r\n"
                                 + LOGGING + CONNECT + ADVICE)
                self.assertEqual(self.s.logged()[:2], logon_log(words))

    def test_wrong_credentials_end_after_one_more_try(self):
        r = self.recover(b"admin\nguess\n\n")
        self.assertEqual(r.status, 255)
        self.assertEqual(r.stdout, TITLE + READING + DENIED)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + b"User Name: Password: *****\r\n" + LOGGING + CONNECT
                         + STILL + PAUSE)
        self.assertEqual(self.s.read(DB), OLD)
        self.assertEqual(self.s.logged(), logon_log("admin guess") + USE_LOG)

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
        again = b": enter the user name and password again.\r\n"
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, OPENING + RIGHTS + ASK
                         + b"User Name: The user name holds a blank" + again
                         + b"User Name: The user name is empty" + again
                         + b"User Name: The user name is longer than 31 characters" + again
                         + b"User Name: Password: " + b"*" * 11 + b"\r\nThe password holds a blank" + again
                         + b"User Name: Password: " + b"*" * 32 + b"\r\nThe password is longer than 31 characters"
                         + again
                         + b"User Name: Password: ****\r\nThe password holds <, > or |" + again
                         + b"User Name: Password: *****\r\n" + LOGGING + CONNECT + ADVICE)
        self.assertEqual(self.s.logged()[:2], logon_log("admin Pw7kq"))
        self.assertFalse(self.s.exists("C:\\X"))

    def test_end_of_input_at_the_user_name_cancels(self):
        for typed, refusal in ((b"", b""), (b"two words\n", b"The user name holds a blank: enter the user name "
                                                            b"and password again.\r\nUser Name: ")):
            with self.subTest(typed=typed):
                r = self.recover(typed)
                self.assertEqual(r.status, 255)
                self.assertEqual(r.stderr, OPENING + RIGHTS + ASK + b"User Name: " + refusal
                                 + b"\r\nNo user name given: re-login cancelled.\r\n" + PAUSE)
                self.assertEqual(self.s.logged(), [])

    def test_later_logoff_runs_through_the_floppy_interpreter(self):
        # Write access comes back, then the share turns read-only again while
        # the operator types the name: the append ends through the logoff.
        env = self.s.environment({"CHNPREFIX": None})
        err = os.path.join(self.s.root, "pc.err")

        def stderr():
            with open(err, "rb") as f:
                return f.read()

        with open(err, "wb") as ferr:
            pc = subprocess.Popen([PROGRAM, DB], env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=ferr)
        pc.stdin.write(b"admin\nPw7kq\n")
        pc.stdin.flush()
        deadline = time.monotonic() + 20
        while b"Enter the name" not in stderr():
            self.assertLess(time.monotonic(), deadline, "never asked for the name")
            time.sleep(0.01)
        open(self.flag, "w").close()
        pc.stdin.write(b"PC7\ny")
        pc.stdin.close()
        status, halted = wait(pc.pid, 20)
        pc.returncode = -9
        self.assertTrue(halted, Result(status, halted, b"", stderr()))
        self.assertEqual(stderr(), OPENING + RIGHTS + ASK + b"User Name: Password: *****\r\n" + LOGGING + CONNECT
                         + b"\r\nEnter the name for this computer (Hardware Address: 00A0C9AABBCC):\r\n"
                         + b"Confirm that Hardware address 00A0C9AABBCC is assigned the name PC7 (Y/N):"
                         + b"Couldn't open H:\\NETNAMES.DB (append mode)\r\n\x07\x07\x07")
        self.assertEqual(self.s.logged(), logon_log("admin Pw7kq") + USE_LOG
                         + ["A:\\COMMAND.COM: net logoff /y > NUL", "net: logoff /y"])
        self.assertEqual(self.s.read(DB), OLD)


if __name__ == "__main__":
    unittest.main()
