#!/usr/bin/env python3
"""test_faults.py: ONBNAME.COM with the N-th DOS call of a kind failed, on the listed road, the numbering and the re-login.

FAULT.COM (programs/fault.cpp) hooks INT 21h and fails the N-th create,
open, write, close, delete, read or EXEC that ONBNAME.COM makes, its
resident part that runs the import and the take-back of its constant data
included (they run under its PSP); the commands it runs are programs of
their own and are not failed. A counting run of each road first tells how
many calls of each kind it makes; the sweep then fails each of them, or a
sample (the first, the last and one between) where a road's runs halt or a
boot is dear (FreeDOS boots once a run; DOSBox runs the cases that end in
one session but gives each halt a session of its own).

Every run must end with one of its documented endings: status 0 only with
the import done (the script imported, the batch file written), a halt only
with the entry added or after the three bells of a database that cannot be
opened for the numbering, status 255 otherwise, never a run that does not
end; and the database is its old bytes or its old bytes and one whole line.

The re-login needs a drive that refuses writes and gives them after `net
use`: in DOSBox a CD-ROM folder that NET.COM mounts afresh, writable (a
remount FreeDOS cannot make); on FreeDOS a read-only file whose attribute
NET.COM's use clears.
"""

import unittest

import dosbox
from dosbox import BUILD, HALTED, Case, run_module_cases
import expected

HWA = "00A0C9AABBCC"
OLD = b"LAB01\t\t00A0C9FF0001\r\n"
KINDS = "COWLDRX"
BACKENDS = ("dosbox", "freedos")

LISTED_DB = (b"pc01\t\t00a0c9123456\r\n"
             b"PC02\t\t00A0C9654321\r\n")
REPORT = b"Network card address      \\\\00A0C9123456\r\n"


def armed(case, kind, n):
    """The case with FAULT.COM armed before its command, its log in C:\\FAULT.LOG."""
    files = dict(case.c_files, **{"FAULT.COM": BUILD / "FAULT.COM"})
    return Case(case.command, c_files=files, a_files=case.a_files, d_files=case.d_files, env=case.env,
                setup=list(case.setup) + [f"C:\\FAULT.COM ONBNAME {kind} {n} C:\\FAULT.LOG"],
                stdin=case.stdin, halts=case.halts, name=f"{case.name} {kind} {n}")


def listed(name):
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "NET.COM": BUILD / "NET.COM", "REGEDIT.COM": BUILD / "REGEDIT.COM",
             "WINDOWS/NETNAMES.DB": LISTED_DB, "FIXTURE/NETCFG.TXT": REPORT, "TEMP/KEEP.TXT": b""}
    return Case("C:\\ONBNAME.COM", c_files=files, env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"},
                stdin=b"\r\n", name=name)


def numbered(name):
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:",
           "HWA": HWA, "CHNPREFIX": "LAB"}
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "WINDOWS/NETNAMES.DB": OLD, "TEMP/KEEP.TXT": b""}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, stdin=b"\r\n", halts=True, name=name)


def relogin(name, backend, work):
    """The database on D:, which refuses writes until the logon's net use (in DOSBox a share folder of its
    own in work)."""
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "NET.COM": BUILD / "NET.COM", "WINDOWS/KEEP.TXT": b"",
             "TEMP/KEEP.TXT": b"", "FIXTURE/NETUSERS.TXT": b"admin:Pw7kq\r\n"}
    setup = []
    if backend == "dosbox":
        share = work / f"share{len(list(work.glob('share*')))}"
        share.mkdir()
        (share / "NETNAMES.DB").write_bytes(OLD)
        files["FIXTURE/SHARE.TXT"] = str(share).encode() + b"\r\n"
        setup = ["copy Z:\\COMMAND.COM A:\\COMMAND.COM > NUL"]
    else:
        files["FIXTURE/SHARE.TXT"] = b"D:\\NETNAMES.DB\r\n"
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": HWA, "CHNPREFIX": "LAB",
           "SERVER": "SRV", "SHARE": "NAMES", "DRIVE": "D:"}
    return Case("C:\\ONBNAME.COM D:\\NETNAMES.DB", c_files=files, a_files={"WINBOOT/NET.EXE": BUILD / "NET.COM"},
                d_files={"NETNAMES.DB": OLD}, env=env, setup=setup, stdin=b"admin\nPw7kq\n\n", halts=True, name=name)


def counts(result):
    """The calls of each kind that FAULT.COM saw, and how many it failed (a lower-case letter in its log)."""
    log = (result.read("C", "\\FAULT.LOG") or b"").decode("ascii")
    return {kind: log.upper().count(kind) for kind in KINDS}, sum(letter.islower() for letter in log)


def sample(count, whole):
    """The calls of a kind to fail: all of them, or the first, the last and one between."""
    if whole or count <= 3:
        return list(range(1, count + 1))
    return sorted({1, (count + 1) // 2, count})


RESULTS = {}
ROADS = {}  # road -> (its plain case's maker, the database's drive and path, the database's host path or None)


def database(road, result):
    """The database as the run left it."""
    if road == "relogin" and dosbox.chosen_backend(BACKENDS) == "dosbox":
        share = result.case.c_files["FIXTURE/SHARE.TXT"].decode().strip()
        return (dosbox.Path(share) / "NETNAMES.DB").read_bytes()
    drive, path = ("D", "\\NETNAMES.DB") if road == "relogin" else ("C", "\\WINDOWS\\NETNAMES.DB")
    return result.read(drive, path)


def setUpModule():
    backend = dosbox.chosen_backend(BACKENDS)
    makers = {"listed": lambda name, work: listed(name),
              "numbered": lambda name, work: numbered(name),
              "relogin": lambda name, work: relogin(name, backend, work)}
    runner = run_module_cases(lambda work: [armed(makers[road](road, work), "*", 0) for road in makers],
                              RESULTS, backends=BACKENDS, timeout=120, halt_timeout=4)
    sweep = []
    for road, make in makers.items():
        seen, _ = counts(RESULTS[f"{road} * 0"])
        ROADS[road] = seen
        # The listed road ends without a halt: DOSBox runs all its cases in one session.
        whole = backend == "dosbox" and road == "listed"
        for kind in KINDS:
            for n in sample(seen.get(kind, 0), whole):
                sweep.append(armed(make(road, runner.workdir), kind, n))
    for case, result in zip(sweep, runner.run(sweep)):
        RESULTS[case.name] = result


class FaultSweep(unittest.TestCase):
    def test_the_counting_runs_take_their_roads(self):
        for road, ending in (("listed", 0), ("numbered", HALTED), ("relogin", HALTED)):
            with self.subTest(road):
                r = RESULTS[f"{road} * 0"]
                self.assertEqual(r.status, ending, r.stderr)
                seen, failed = counts(r)
                self.assertEqual(failed, 0)
                # Every road opens, reads, writes and closes; the listed one runs net and regedit, the
                # re-login the logon and the connection; the numbering runs nothing.
                self.assertTrue(all(seen[kind] > 0 for kind in "ORWL"), seen)
                self.assertEqual(seen["X"] >= 2, road != "numbered", seen)

    def test_every_faulted_run_ends_as_documented(self):
        runs = 0
        for name, r in RESULTS.items():
            road, kind, n = name.split()
            if kind == "*":
                continue
            runs += 1
            with self.subTest(name):
                _, failed = counts(r)
                self.assertEqual(failed, 1, "the fault was not met")  # the sweep runs what the count saw
                self.assertIn(r.status, (0, 255, HALTED), (r.stdout, r.stderr))
                db = database(road, r)
                old = LISTED_DB if road == "listed" else OLD
                self.assertTrue(db is not None and db.startswith(old), db)
                added = db[len(old):]
                self.assertTrue(added == b"" or (added.endswith(b"\r\n") and added.count(b"\n") == 1), added)
                if road == "listed":
                    self.assertEqual(added, b"")  # a listed PC adds nothing
                if r.status == 0:
                    self.assertEqual(road, "listed")
                    self.assertEqual(r.read("C", "\\IMPORTED.REG"), expected.script_with(b"PC01"))
                    self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), expected.batch_file("PC01", "00A0C9123456"))
                if r.status == HALTED and added == b"":
                    # Only the numbering's own ending for a database it cannot open halts without an entry.
                    self.assertNotEqual(road, "listed")
                    # (FreeCOM says that it finds no net for the logoff, after the bells.)
                    self.assertTrue(b"(read mode)\r\n" + expected.ABORT in r.stderr
                                    or b"(append mode)\r\n" + expected.ABORT in r.stderr, r.stderr)
        self.assertGreater(runs, 0)


if __name__ == "__main__":
    unittest.main()
