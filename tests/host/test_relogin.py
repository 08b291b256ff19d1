"""Write-access recovery: the operator's credentials, the boot floppy's network client, the share reconnected.

The names database lies on H:, a share that refuses writes until the
stand-in net client logs on with a known user and connects it (it removes
the read-only flag file). A:, the boot floppy, holds the stand-in net
client and interpreter.
"""
import os
import unittest

from scenario import BUILD, PAUSE, STANDINS, Scenario

PROBE = os.path.join(BUILD, "tests", "relogin_probe")
DB = "H:\\NETNAMES.DB"
ENTRY = b"PC01\t\t00A0C9123456\r\n"

RIGHTS = b"Couldn't open H:\\NETNAMES.DB (write mode).\r\nYou may not have enough rigths.\r\n"
FLOPPY = (b"Unable to perform user re-login (A: must hold Vandrel PC floppy).\r\n"
          b": No such file or directory\r\n")
ASK = b"Please enter a user name and password that have\r\nenough rights to modify H:\\NETNAMES.DB.\r\n"
LOGGING = b"Logging with new user identification...\r\n"
CONNECT = b"Connecting H: to \\\\SRV\\NAMES\r\n"
STILL = b"\x07\r\nStill couldn't open H:\\NETNAMES.DB (write mode).\r\nProgram aborted\r\n"
CONNECTED = b"The command completed successfully.\r\n"
DENIED = b"Error 5: Access has been denied.\r\n"


def logon_log(words):
    return ["A:\\COMMAND.COM: A:\\winboot\\net.exe logon %s /SAVEPW:NO /Y > NUL" % words,
            "net: logon %s /SAVEPW:NO /Y" % " ".join(words.split())]


USE_LOG = ["A:\\COMMAND.COM: A:\\winboot\\net.exe use H: \\\\SRV\\NAMES /Y",
           "net: use H: \\\\SRV\\NAMES /Y"]


class Recovery(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        self.s = Scenario(drives="CH")
        self.addCleanup(self.s.close)
        self.s.write(DB, ENTRY)
        self.flag = os.path.join(self.s.root, "h_read_only")
        open(self.flag, "w").close()
        with open(os.path.join(self.s.root, "net_users"), "w") as f:
            f.write("admin:Pw7kq\nguest:\nlab.administrator.01:Pw7kq\n")
        self.s.env.update({
            "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "H:",
            "ONBNAME_READONLY_H": self.flag,
            "ONBNAME_NET_USERS": os.path.join(self.s.root, "net_users"),
            "ONBNAME_NET_SESSION": os.path.join(self.s.root, "net_session"),
        })

    def floppy(self, net=True, command=True, drive=True):
        if not drive:
            return
        self.s.add_drive("A")
        if net:
            self.s.mkdir("A:\\WINBOOT")
            os.symlink(os.path.join(STANDINS, "net.py"), self.s.host("A:\\WINBOOT\\net.exe"))
        if command:
            os.symlink(os.path.join(STANDINS, "command.py"), self.s.host("A:\\COMMAND.COM"))

    def recover(self, stdin, *extra, env=None):
        return self.s.run([DB, "SRV", "NAMES", "H:"] + list(extra), env=env, stdin=stdin, program=PROBE)

    def test_write_access_regained_and_kept_for_later_commands(self):
        self.floppy()
        # A long user name puts the password where the shorter connection
        # line that follows does not overwrite it.
        r = self.recover(b"Lab.Administrator.01\nPw7kq\n", "abort", env={"ONBNAME_PROBE_SECRET": "Pw7kq"})
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, RIGHTS + ASK + b"User Name: Password: *****\r\n" + LOGGING + CONNECT
                         + b"\x07\x07\x07")
        # The client's own message shows; the password is no longer in memory.
        self.assertEqual(r.stdout, CONNECTED + b"write access regained\r\nsecret wiped\r\n")
        self.assertEqual(self.s.read(DB), ENTRY + b"PROBE\t\t00A0C9000001\r\n")
        self.assertFalse(os.path.exists(self.flag))
        # Every command from the logon on, the later logoff included, runs
        # through the floppy's interpreter.
        self.assertEqual(self.s.logged(), logon_log("Lab.Administrator.01 Pw7kq") + USE_LOG
                         + ["A:\\COMMAND.COM: net logoff /y > NUL", "net: logoff /y"])

    def test_typed_password_keys(self):
        cases = [
            # (password keys, echo, logon words)
            (b"Pw7kqx\b\r", b"******\b \b", "admin Pw7kq"),
            (b"\r", b"", "guest "),          # empty: two blanks before /SAVEPW:NO
            (b"\bPw7kq\n", b"*****", "admin Pw7kq"),
        ]
        for keys, echo, words in cases:
            with self.subTest(keys=keys):
                self.fresh()
                self.floppy()
                r = self.recover(words.split(" ")[0].encode() + b"\n" + keys)
                self.assertEqual(r.status, 0, r)
                self.assertEqual(r.stderr, RIGHTS + ASK + b"User Name: Password: " + echo + b"\r\n"
                                 + LOGGING + CONNECT)
                self.assertEqual(self.s.logged()[:2], logon_log(words))

    def test_wrong_credentials_end_after_one_more_try(self):
        self.floppy()
        r = self.recover(b"admin\nguess\n\n")
        self.assertEqual(r.status, 255)
        self.assertEqual(r.stderr, RIGHTS + ASK + b"User Name: Password: *****\r\n" + LOGGING + CONNECT
                         + STILL + PAUSE)
        self.assertEqual(r.stdout, DENIED)
        self.assertEqual(self.s.read(DB), ENTRY)
        self.assertEqual(self.s.logged(), logon_log("admin guess") + USE_LOG)

    def test_floppy_files_missing(self):
        # No A: at all, an empty one, one without the client, one without
        # the interpreter: the same report, nothing asked, nothing run.
        for floppy in ({"drive": False}, {"net": False, "command": False}, {"net": False}, {"command": False}):
            with self.subTest(**floppy):
                self.fresh()
                self.floppy(**floppy)
                r = self.recover(b"admin\nPw7kq\n")
                self.assertEqual((r.status, r.stderr, r.stdout), (255, RIGHTS + FLOPPY + PAUSE, b""))
                self.assertEqual(self.s.logged(), [])

    def test_unsafe_credentials_are_asked_again(self):
        self.floppy()
        typed = (b"two words\n"              # refused at once: the password is not asked
                 b"\n"
                 b"" + b"u" * 32 + b"\n"
                 b"admin\nPw7kq >C:\\X\n"
                 b"admin\n" + b"p" * 32 + b"\r"
                 b"admin\nPw|x\r"
                 b"admin\nPw7kq\r")
        r = self.recover(typed)
        again = b": enter the user name and password again.\r\n"
        self.assertEqual(r.stderr, RIGHTS + ASK
                         + b"User Name: The user name holds a blank" + again
                         + b"User Name: The user name is empty" + again
                         + b"User Name: The user name is longer than 31 characters" + again
                         + b"User Name: Password: " + b"*" * 11 + b"\r\nThe password holds a blank" + again
                         + b"User Name: Password: " + b"*" * 32 + b"\r\nThe password is longer than 31 characters"
                         + again
                         + b"User Name: Password: ****\r\nThe password holds <, > or |" + again
                         + b"User Name: Password: *****\r\n" + LOGGING + CONNECT)
        self.assertEqual(r.status, 0, r)
        self.assertEqual(self.s.logged()[:2], logon_log("admin Pw7kq"))
        self.assertFalse(self.s.exists("C:\\X"))

    def test_end_of_input_at_the_user_name_cancels(self):
        self.floppy()
        for typed in (b"", b"two words\n"):
            with self.subTest(typed=typed):
                r = self.recover(typed)
                self.assertEqual(r.status, 255)
                self.assertTrue(r.stderr.endswith(
                    b"User Name: \r\nNo user name given: re-login cancelled.\r\n" + PAUSE), r)
                self.assertEqual(self.s.logged(), [])


if __name__ == "__main__":
    unittest.main()
