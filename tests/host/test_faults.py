"""Fault injection: each main road run once for every N-th failing call of every kind.

The host platform fails the N-th open, create, read, write, close, delete,
lock or command start (ONBNAME_FAULT), or cuts the N-th write short and
fills the disk. A counting run (ONBNAME_FAULT_COUNT) tells how many calls of
each kind a road makes. Every faulted run must end without a crash or a
sanitizer report, either exactly as the road does without the fault or
through an ending of the program's own after a message that says what
failed, and leave the names database with its old bytes, or its old bytes
and one whole new entry line. The audit log beside it holds nothing or its
one whole line, and that line only with the entry; a fault that meets the
log costs one warning line, and the road goes on as without it. Each run
that ends in the abort is run once more with its network logoff failing to
start as well.
"""
import os
import re
import sys
import unittest
from concurrent.futures import ProcessPoolExecutor

from scenario import Scenario
import expected
from expected import ABORT, PAUSE, RESTART, couldnt_open

DB = "C:\\WINDOWS\\NetNames.db"
DATABASE = (b"# names of lab 3\r\n"
            b"PC01\t\t00A0C9123456\r\n"
            b"LAB01\t\t00A0C9000001\r\n")
LISTED_REPORT = b"Network card address      \\\\00A0C9123456\r\n"
NEW_HWA = b"00A0C9999999"
UPDATE_ENV = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "HWA": NEW_HWA.decode()}
SHARE_DB = "H:\\NETNAMES.DB"
SHARE_NO_READ = couldnt_open(SHARE_DB, "read")
SHARE_NO_APPEND = couldnt_open(SHARE_DB, "append")
STILL = expected.still(SHARE_DB) + PAUSE
ADDED = b"successfully added to "
WRITE_ERROR = expected.write_failed(DB)
NO_READ = couldnt_open(DB, "read")
CLOCK = "2026-03-14 08:15:00"


def log_line(name, how, user=""):
    return expected.log_line(CLOCK, name, NEW_HWA, how, user)


NO_APPEND = couldnt_open(DB, "append")
# The opens of an unlisted PC's road up to the guard: the read check, the
# lookup, the write test (which hands over to the re-login) and the guard's.
UPDATE_OPENS = {
    "open:1": NO_READ + b"usage: ",
    "open:2": NO_READ + PAUSE,
    "open:3": expected.rights(DB),
    "open:4": NO_APPEND + ABORT,
    # The lookup's look at the file's first bytes (is it UTF-16?), then its one block and its end.
    **{"read:%d" % n: b"Error while reading C:\\WINDOWS\\NetNames.db\r\n" + PAUSE for n in (1, 2, 3)},
}
KINDS = ("open", "create", "read", "write", "close", "delete", "lock", "exec")

# The roads: environment, typed input, and what a new entry may be.
# "expected": the faults that end the road early, each with what standard
# error must say; every other fault must leave the road as it is (the
# errors the program ignores: writes, closes and deletes of its own files).
ROADS = {
    "listed": dict(env={}, stdin=b"\n", report=LISTED_REPORT, entries=(), log=None, expected={
        "open:1": NO_READ + b"usage: ",
        "open:2": b"Can't open C:\\TEMP\\$onetn$.$$$ (read mode)\r\n" + PAUSE,
        "open:3": NO_READ + PAUSE,
        "create:1": b"Can't open C:\\TEMP\\$onetn$.$$$ (write mode)\r\n" + PAUSE,
        "create:2": b"Can't open C:\\TEMP\\onbname.reg (write mode)\r\n" + PAUSE,
        "create:3": b"Can't open C:\\TEMP\\onbname.bat (write mode)\r\n" + PAUSE,
        "read:1": b"Error while reading C:\\TEMP\\$onetn$.$$$\r\n" + PAUSE,
        "read:2": b"Error while reading C:\\TEMP\\$onetn$.$$$\r\n" + PAUSE,
        # The lookup looks at the file's first bytes (is it UTF-16?), then
        # reads the file in one block (and a second read would find its end).
        **{"read:%d" % n: b"Error while reading C:\\WINDOWS\\NetNames.db\r\n" + PAUSE for n in (3, 4, 5)},
        # No report at all: no address, and the lookup says so.
        "exec:1": expected.not_run("net config /yes > C:\\TEMP\\$onetn$.$$$", "Not enough memory")
                  + expected.hardware_address("") + b"No hardware address was found for this PC",
        # The Registry Editor never started: no batch file, the name is not changed.
        "exec:2": expected.not_run("regedit C:\\TEMP\\onbname.reg > NUL", "Not enough memory",
                                   expected.NAME_NOT_CHANGED) + PAUSE,
        # A script not written whole is never imported; a batch file not
        # written whole is removed.
        **{fault: expected.script_not_written("C:\\TEMP\\onbname.reg") + PAUSE
           for fault in ("write:1", "shortwrite:1", "close:4")},
        **{fault: expected.batch_not_written("C:\\TEMP\\onbname.bat") + PAUSE
           for fault in ("write:2", "shortwrite:2", "close:6")},
    }),
    # Unlisted PCs: the entry is the one line the run may add.
    "numbering": dict(env=dict(UPDATE_ENV, CHNPREFIX="lab"), stdin=b"\n", report=b"",
                      entries=(b"LAB02\t\t" + NEW_HWA + b"\r\n",), log=log_line("LAB02", "numbered"),
                      expected=dict(
                          # The numbering scan before the guard (open 4, reads 4 and 5: the
                          # file's one block, its end), the guard's own open (5); under the
                          # guard the check of the last block (open 6, read 5: when it cannot
                          # be made, the file is scanned whole again), the append (7).
                          UPDATE_OPENS, **{"open:4": NO_READ + ABORT, "open:5": NO_APPEND + ABORT,
                                           "open:7": NO_APPEND + ABORT,
                                           "read:4": NO_READ + ABORT, "read:5": NO_READ + ABORT,
                                           "write:1": WRITE_ERROR + PAUSE, "shortwrite:1": WRITE_ERROR + PAUSE})),
    "naming": dict(env=UPDATE_ENV, stdin=b"NEWPC\ny\n\n", report=b"",
                   entries=(b"NEWPC\t\t" + NEW_HWA + b"\r\n",), log=log_line("NEWPC", "typed"),
                   expected=dict(
                       # The typed name is looked for before the question and again under
                       # the guard (opens 4 and 6, reads 4 to 9); then the append.
                       UPDATE_OPENS, **{"open:4": NO_READ + ABORT, "open:5": NO_APPEND + ABORT,
                                        "open:6": NO_READ + ABORT, "open:7": NO_APPEND + ABORT,
                                        **{"read:%d" % n: NO_READ + ABORT for n in range(4, 10)},
                                        "write:1": WRITE_ERROR + PAUSE, "shortwrite:1": WRITE_ERROR + PAUSE})),
    # The share is not writable until the re-login; then the PC is numbered.
    "relogin": dict(env=dict(UPDATE_ENV, CHNPREFIX="LAB"), stdin=b"admin\nPw7kq\n\n", report=b"",
                    relogin=True, db=SHARE_DB, args=(SHARE_DB,), entries=(b"LAB02\t\t" + NEW_HWA + b"\r\n",),
                    log=log_line("LAB02", "numbered", "admin"),
                    expected={
                        "open:1": SHARE_NO_READ + b"usage: ",
                        "open:2": SHARE_NO_READ + PAUSE,
                        # open:3, the write test, fails anyway: the re-login follows as always.
                        # Then the scan before the guard (5), the guard (6), the check of the
                        # last block under it (7, which a whole scan replaces), the append (8).
                        "open:4": STILL,
                        "open:5": SHARE_NO_READ + ABORT,
                        "open:6": SHARE_NO_APPEND + ABORT,
                        "open:8": SHARE_NO_APPEND + ABORT,
                        **{"read:%d" % n: b"Error while reading H:\\NETNAMES.DB\r\n" + PAUSE for n in (1, 2, 3)},
                        "read:4": SHARE_NO_READ + ABORT, "read:5": SHARE_NO_READ + ABORT,
                        "write:1": expected.write_failed(SHARE_DB) + PAUSE,
                        "shortwrite:1": expected.write_failed(SHARE_DB) + PAUSE,
                        # The logon or the connection not run: the last open tells.
                        "exec:1": STILL, "exec:2": STILL,
                    }),
}

# What the program says before an ending caused by a failed call: each
# faulted run that does not end as its road does must show one of these.
FAILURE_MESSAGES = [re.compile(p) for p in (
    rb"Couldn't open \S+ \((read|write|append) mode\)",
    rb"Can't open \S+ \((read|write) mode\)",
    rb"Error while (writing to|reading) \S+",
    rb"No hardware address was found for this PC",
    rb"Still couldn't open \S+ \(write mode\)",
    rb"Could not run .+ through COMSPEC:\s",
)]


def share_needing_relogin(s, env):
    """The database on H:, a share the PC's login may not write until the
    stand-in network client logs on as admin; A: is the boot floppy."""
    s.add_drive("H")
    s.boot_floppy()
    flag = os.path.join(s.root, "h_read_only")
    open(flag, "w").close()
    users = os.path.join(s.root, "net_users")
    with open(users, "w") as f:
        f.write("admin:Pw7kq\n")
    env.update(ONBNAME_READONLY_H=flag, ONBNAME_NET_USERS=users,
               ONBNAME_NET_SESSION=os.path.join(s.root, "net_session"))


def read_counts(path):
    counts = {}
    with open(path) as f:
        for line in f:
            kind, n = line.split()
            counts[kind] = int(n)
    return counts


def run_road(road, fault=None):
    plan = ROADS[road]
    with Scenario() as s:
        env = dict(plan["env"], ONBNAME_TICK_US="100", ONBNAME_CLOCK=CLOCK)
        db = plan.get("db", DB)
        if plan.get("relogin"):
            share_needing_relogin(s, env)
        s.write(db, DATABASE)
        s.net_report(plan["report"])
        if fault:
            env["ONBNAME_FAULT"] = fault
        env["ONBNAME_FAULT_COUNT"] = os.path.join(s.root, "counts")
        r = s.run(plan.get("args", ()), env=env, stdin=plan["stdin"])
        log = expected.log_path(db)
        return dict(fault=fault, status=r.status, halted=r.halted, stdout=r.stdout, stderr=r.stderr,
                    database=s.read(db), log=s.read(log) if s.exists(log) else None,
                    counts=read_counts(env["ONBNAME_FAULT_COUNT"]), logged=s.logged())


def first_entry(road):
    return ROADS[road]["entries"][0]


def faults_for(counts):
    for kind in KINDS:
        for n in range(1, counts.get(kind, 0) + 1):
            yield "%s:%d" % (kind, n)
    for n in range(1, counts.get("write", 0) + 1):
        yield "shortwrite:%d" % n


class FaultSweep(unittest.TestCase):
    def check_run(self, road, baseline, r):
        plan = ROADS[road]
        stderr = r["stderr"]
        self.assertNotIn(r["status"], (98, 99), "sanitizer report")
        self.assertFalse(r["status"] is not None and r["status"] < 0, "killed by a signal")
        for marker in (b"AddressSanitizer", b"runtime error", b"LeakSanitizer"):
            self.assertNotIn(marker, stderr)
        # The database: its old bytes, or its old bytes and one whole entry.
        grown = r["database"][len(DATABASE):]
        self.assertEqual(r["database"][:len(DATABASE)], DATABASE)
        self.assertIn(grown, (b"",) + tuple(plan["entries"]), "database damaged")
        # The operator is told the entry is in exactly when it is, and a PC
        # halts to take a new name only when it has one.
        self.assertEqual(bool(grown), ADDED in stderr, "the console and the database disagree")
        self.assertEqual(bool(grown), RESTART in stderr, "a halt without an entry, or an entry without one")
        # The log: its one whole line exactly when the entry is in, unless
        # one warning line says it could not be written.
        warning = expected.log_warning(expected.log_path(plan.get("db", DB)))
        warned = warning in stderr
        self.assertIn(r["log"], (None, b"", plan["log"]), "log damaged")
        if grown:
            self.assertEqual(r["log"] == plan["log"], not warned, "the log and its warning disagree")
        else:
            self.assertFalse(r["log"] or warned, "a log line or warning without an entry")
        seen = dict(r, stderr=stderr.replace(warning, b"", 1))
        if seen["stderr"] != baseline["stderr"]:
            # A warning that would go on after a question's line begins a line of its own.
            seen["stderr"] = stderr.replace(b"\r\n" + warning, b"", 1)
        same = all(seen[k] == baseline[k] for k in ("status", "halted", "stdout", "stderr"))
        message = plan.get("expected", {}).get(r["fault"])
        if message is None:
            self.assertTrue(same, "the road changed")
        else:
            self.assertIn(message, stderr)
        if same:
            return "as without the fault, and the log's warning" if warned else "as without the fault"
        if r["status"] == 255 and stderr.endswith(PAUSE):
            ending = "pause_and_exit"
        elif r["halted"] and stderr.endswith(ABORT):
            ending = "abort_with_logoff"
        else:
            self.fail("no ending of the program's own")
        self.assertTrue(any(p.search(stderr) for p in FAILURE_MESSAGES), "no message says what failed")
        return ending

    def test_every_fault_of_every_road(self):
        figures = {}
        damage = {"crashes": 0, "sanitizer reports": 0, "databases damaged": 0}
        aborts = []
        with ProcessPoolExecutor(os.cpu_count()) as pool:
            for road in ROADS:
                baseline = run_road(road)
                counts = baseline["counts"]
                # Without a fault each road ends as it should.
                if road == "listed":
                    self.assertEqual(baseline["status"], 0, baseline)
                else:
                    self.assertEqual(baseline["database"], DATABASE + first_entry(road), baseline)
                self.assertEqual(baseline["log"], ROADS[road]["log"], baseline)
                faults = list(faults_for(counts))
                results = pool.map(run_road, [road] * len(faults), faults)
                for r in results:
                    damage["crashes"] += r["status"] is not None and r["status"] < 0
                    damage["sanitizer reports"] += r["status"] in (98, 99) or b"Sanitizer" in r["stderr"] \
                        or b"runtime error" in r["stderr"]
                    damage["databases damaged"] += r["database"] not in (
                        (DATABASE,) + tuple(DATABASE + e for e in ROADS[road]["entries"]))
                    with self.subTest(road=road, fault=r["fault"]):
                        outcome = self.check_run(road, baseline, r)
                        figures.setdefault(road, {}).setdefault(outcome, []).append(r["fault"])
                        if outcome == "abort_with_logoff":
                            aborts.append((road, r))
            # Each abort again with its network logoff failing to start: the
            # halt follows all the same, and nothing more is said.
            twice = ["%s,exec:%d" % (r["fault"], r["counts"]["exec"]) for _, r in aborts]
            for (road, once), r in zip(aborts, pool.map(run_road, [road for road, _ in aborts], twice)):
                with self.subTest(road=road, fault=r["fault"]):
                    self.assertEqual(once["logged"][-1], "net: logoff /y")
                    self.assertNotIn("net: logoff /y", r["logged"])
                    self.assertTrue(r["halted"])
                    self.assertEqual((r["stderr"], r["database"]), (once["stderr"], once["database"]))
                    figures[road].setdefault("abort without its logoff", []).append(r["fault"])
        total = 0
        for road, outcomes in figures.items():
            n = sum(len(v) for v in outcomes.values())
            total += n
            sys.stderr.write("faults: %s: %d injected; %s\n" % (
                road, n, ", ".join("%s %d" % (k, len(v)) for k, v in sorted(outcomes.items()))))
            for k, v in sorted(outcomes.items()):
                sys.stderr.write("    %s: %s\n" % (k, " ".join(v)))
        sys.stderr.write("faults: %d injected in all; %s\n" % (
            total, ", ".join("%s %d" % item for item in damage.items())))


if __name__ == "__main__":
    unittest.main()
