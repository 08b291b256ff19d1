"""The slow share (libslowshare.so): it charges what a share would, under its folder only, and really slows a run.

A probe in Python does file operations under the preloaded library and the
tally each process leaves says what it was charged; the numbering run of
the dynamic onbname is timed with the library and without it.
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import firstboot
import scenario

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import gen_db  # noqa: E402

PROBE_HEAD = """\
import fcntl, os, struct, sys, time
SHARE, OTHER = sys.argv[1], sys.argv[2]
def lock(fd, command=fcntl.F_OFD_SETLK, at=0x40000000):
    fcntl.fcntl(fd, command, struct.pack("hh4xqqi4x", fcntl.F_WRLCK, 0, at, 1, 0))
def read_all(fd, size):
    while os.read(fd, size):
        pass
"""


class SlowShare(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="onbname-slowshare-")
        self.share = os.path.join(self.root, "share")
        self.other = os.path.join(self.root, "other")
        for folder in (self.share, self.other):
            os.makedirs(folder)
            with open(os.path.join(folder, "f"), "wb") as f:
                f.write(b"x" * 2500)
        os.symlink(self.share, os.path.join(self.root, "link"))
        self.tally = os.path.join(self.root, "tally")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.root])

    def probe(self, body, block_us=0, call_us=0, folder=None, env=None):
        """Runs the probe's body under the library; its tally: {"opens": n, ...}, and what it printed."""
        if os.path.exists(self.tally):
            os.unlink(self.tally)
        env = dict(env or {}, PATH="/usr/bin:/bin", LD_PRELOAD=firstboot.SHIM, SLOWSHARE_DIR=folder or self.share,
                   SLOWSHARE_BLOCK_US=str(block_us), SLOWSHARE_CALL_US=str(call_us), SLOWSHARE_TALLY=self.tally)
        done = subprocess.run([sys.executable, "-c", PROBE_HEAD + textwrap.dedent(body), self.share, self.other],
                              env=env, capture_output=True, cwd=self.root, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.tally) as f:
            [line] = f.read().splitlines()
        words = line.split()
        return {words[k]: int(words[k + 1]) for k in range(2, len(words), 2)}, done.stdout

    def test_what_each_operation_is_charged(self):
        nothing = dict(opens=0, closes=0, locks=0, blocks_read=0, blocks_written=0)
        cases = [
            # (what it shows, probe body, what is charged)
            ("reads of 1000 bytes from 2500: 2 + 2 + 1 blocks, the empty read at the end nothing",
             "fd = os.open(SHARE + '/f', os.O_RDONLY); read_all(fd, 1000); os.close(fd)",
             dict(nothing, opens=1, closes=1, blocks_read=5)),
            ("one read of the whole file: 5 blocks",
             "fd = os.open(SHARE + '/f', os.O_RDONLY); read_all(fd, 65536); os.close(fd)",
             dict(nothing, opens=1, closes=1, blocks_read=5)),
            ("writes of 512 and 513 bytes: 1 + 2 blocks",
             "fd = os.open(SHARE + '/g', os.O_WRONLY | os.O_CREAT); os.write(fd, b'y' * 512); "
             "os.write(fd, b'y' * 513); os.close(fd)",
             dict(nothing, opens=1, closes=1, blocks_written=3)),
            ("record locks, open-file-description locks and flock; other fcntl commands are free",
             "fd = os.open(SHARE + '/f', os.O_RDWR); lock(fd); lock(fd, fcntl.F_SETLK, 0); "
             "fcntl.flock(fd, fcntl.LOCK_EX); fcntl.fcntl(fd, fcntl.F_GETFL); os.close(fd)",
             dict(nothing, opens=1, closes=1, locks=3)),
            ("an open that fails is a call all the same",
             "try:\n    os.open(SHARE + '/missing', os.O_RDONLY)\nexcept FileNotFoundError:\n    pass",
             dict(nothing, opens=1)),
            ("through a link to the folder, and by a path relative to the working folder",
             "fd = os.open(SHARE + '/../link/f', os.O_RDONLY); os.read(fd, 10); os.close(fd); "
             "fd = os.open('share/f', os.O_RDONLY); os.read(fd, 10); os.close(fd)",
             dict(nothing, opens=2, closes=2, blocks_read=2)),
            ("Python's own open()",
             "with open(SHARE + '/f', 'rb') as f: f.read()",
             dict(nothing, opens=1, closes=1, blocks_read=5)),
            ("files outside the folder, and the console, cost nothing",
             "fd = os.open(OTHER + '/f', os.O_RDWR); read_all(fd, 100); lock(fd); os.write(fd, b'z' * 600); "
             "os.close(fd); os.write(1, b'console' * 100)",
             nothing),
        ]
        for what, body, charged in cases:
            with self.subTest(what):
                tally, _ = self.probe(body)
                self.assertEqual({k: tally[k] for k in charged}, charged)

    def test_the_charge_is_a_real_wait_and_only_under_the_folder(self):
        body = """\
            start = time.monotonic()
            for k in range(5):
                fd = os.open(%s + '/f', os.O_RDWR)
                read_all(fd, 512)
                lock(fd)
                os.close(fd)
            print(time.monotonic() - start)
        """
        # Five rounds of 5 blocks at 4 ms and 3 calls at 2 ms: 130 ms.
        tally, out = self.probe(body % "SHARE", block_us=4000, call_us=2000)
        self.assertEqual(tally["charged_us"], 130000)
        self.assertGreaterEqual(float(out), 0.130)
        tally, out = self.probe(body % "OTHER", block_us=4000, call_us=2000)
        self.assertEqual(tally["charged_us"], 0)
        self.assertLess(float(out), 0.05)

    def test_a_write_that_grows_the_file_lands_a_block_at_a_time_and_alone(self):
        # Two processes write 100 bytes at 450 of the 500-byte file at once, each growing it past 512: the
        # size meanwhile is 512, told as an end while a write lands; the two never mix.
        body = """\
            fd = os.open(SHARE + '/g', os.O_RDWR | os.O_CREAT); os.write(fd, b'.' * 500)
            if os.fork() == 0:
                os.lseek(fd, 450, 0); os.write(fd, b'a' * 100)
                os.kill(os.getpid(), 9)  # no tally of its own
            other = os.open(SHARE + '/g', os.O_RDWR)
            time.sleep(0.1)
            print(os.lseek(other, 0, 2))
            os.lseek(other, 450, 0); os.write(other, b'b' * 100)
            os.wait()
            print(open(SHARE + '/g', 'rb').read()[450:].decode())
        """
        ends = os.path.join(self.root, "ends")
        _, out = self.probe(body, env={"SLOWSHARE_GROW_US": "300000", "SLOWSHARE_MID_WRITE": ends})
        size, tail = out.decode().split()
        self.assertEqual(size, "512")
        self.assertIn(tail, ("a" * 100, "b" * 100))
        with open(ends) as f:
            self.assertEqual([line.split()[2:] for line in f], [["end", "512"]])

    def test_a_numbering_run_over_the_share_waits_for_every_block_of_both_reads(self):
        # 2,000 lines, 51 KB: the lookup and the numbering scan each read
        # every block, so the share adds at least two reads of the file.
        data, _, _ = gen_db.generate(2000)
        blocks = (len(data) + 511) // 512
        times = {}
        for slow in (False, True):
            s = scenario.Scenario("CH")
            self.addCleanup(s.close)
            s.write(firstboot.DB, data)
            env = {"SERVER": "LABSRV", "SHARE": "NETNAMES", "DRIVE": "H:", "CHNPREFIX": "NEWLAB",
                   "HWA": "0000E8000001", "LD_PRELOAD": firstboot.SHIM,
                   "SLOWSHARE_DIR": s.drives["H"] if slow else ""}
            start = time.monotonic()
            r = s.run([firstboot.DB], env=env, stdin=b"\n", program=firstboot.DYNAMIC)
            times[slow] = time.monotonic() - start
            self.assertTrue(r.halted, r)
            self.assertEqual(s.read(firstboot.DB), data + b"NEWLAB01\t\t0000E8000001\r\n")
        sys.stderr.write("numbering run on %d blocks: %.3f s over the share, %.3f s without\n"
                         % (blocks, times[True], times[False]))
        self.assertGreater(times[True] - times[False], 2 * blocks * 0.001)
        # Against the run over the share, not a fixed time: a busy machine slows both alike.
        self.assertLess(times[False], times[True] / 4)


if __name__ == "__main__":
    unittest.main()
