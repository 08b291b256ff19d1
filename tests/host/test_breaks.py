"""Ctrl-C and Ctrl-Break (SIGINT on the host): at a question the run ends with nothing added, at a wait for Enter
the wait ends, and one that comes while the program works lets the work finish.

Each run is started with a pipe for its standard input; the break is sent
once the question stands on standard error (a break that comes first waits
for it, so the order cannot race).
"""
import signal
import time
import unittest

from scenario import Scenario
import expected
from expected import LOGGING, PASSWORD, PAUSE, RESTART, TITLE, USER_NAME, cancelled, not_set

HWA = "00A0C9AABBCC"
OLD = b"PC01\t\t00A0C9123456\r\n"


class Breaks(unittest.TestCase):
    def scenario(self, db, drives="C"):
        s = Scenario(drives=drives)
        self.addCleanup(s.close)
        s.write(db, OLD)
        s.env.update({"HWA": HWA, "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "H:"})
        return s

    def break_at(self, pc, shown, typed=b""):
        """Types what comes before the break, waits until standard error shows `shown`, sends SIGINT."""
        if typed:
            pc.type(typed, close=False)
        pc.wait_for(shown)
        pc.process.send_signal(signal.SIGINT)
        return pc.finish()

    def test_a_break_at_the_name_or_y_n_cancels_with_nothing_added(self):
        db = "C:\\WINDOWS\\NetNames.db"
        asked = expected.opening(db) + expected.prompt(HWA)
        rows = [
            # (typed before the break, what stands when it comes)
            (b"", asked),
            (b"PC7", asked),  # half a name is never taken
            (b"PC7\n", asked + expected.confirm(HWA, "PC7")),
        ]
        for typed, shown in rows:
            with self.subTest(typed=typed):
                s = self.scenario(db)
                r = self.break_at(s.start("pc", stdin=None), shown, typed)
                self.assertEqual((r.status, r.stderr), (255, shown + cancelled(db)), r)
                self.assertEqual(s.read(db), OLD)

    def test_a_break_at_the_user_name_or_password_cancels_before_any_logon(self):
        db = "H:\\NETNAMES.DB"
        asked = expected.opening(db) + expected.rights(db) + expected.ask(db) + USER_NAME
        for typed, shown, echo in ((b"", asked, b""), (b"adm", asked, b""),
                                   (b"admin\nPw", asked + PASSWORD + b"**", b"\r\n")):
            with self.subTest(typed=typed):
                s = self.scenario(db, drives="CH")
                s.boot_floppy()
                s.env.update({"CHNPREFIX": "LAB", "ONBNAME_READONLY_H": "1"})
                r = self.break_at(s.start("pc", [db], stdin=None), shown, typed)
                self.assertEqual((r.status, r.stderr), (255, shown + echo + cancelled(db)), r)
                self.assertEqual(s.logged(), [])  # no logon ran with what was typed
                self.assertNotIn(LOGGING, r.stderr)
                self.assertEqual(s.read(db), OLD)

    def test_a_break_at_press_enter_to_exit_ends_it_as_enter_does(self):
        s = self.scenario("C:\\WINDOWS\\NetNames.db")
        r = self.break_at(s.start("pc", env={"TEMP": None}, stdin=None), PAUSE)
        self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE, not_set("TEMP") + PAUSE))

    def test_a_break_while_the_entry_is_written_lets_it_finish_then_ends_the_wait_for_enter(self):
        # Each write to a file waits 1.5 s first: the break comes while the
        # numbered PC's entry is being written, before any question.
        db = "C:\\WINDOWS\\NetNames.db"
        s = self.scenario(db)
        pc = s.start("pc", env={"CHNPREFIX": "LAB", "ONBNAME_WRITE_DELAY_MS": "1500"}, stdin=None)
        pc.wait_for(expected.opening(db))
        time.sleep(0.3)
        pc.process.send_signal(signal.SIGINT)
        r = pc.finish()
        self.assertTrue(r.halted, r)
        self.assertEqual(r.stderr, expected.opening(db) + expected.advice("LAB01", db, "SRV") + RESTART)
        self.assertEqual(s.read(db), OLD + expected.entry("LAB01", HWA))


if __name__ == "__main__":
    unittest.main()
