"""A lab's first boot over a slow share: twenty unlisted PCs at once, all numbered in a short time.

Over the slow share (1 ms a 512-byte block, 1 ms an open, close or lock
call) one whole read of a 20,000-line file (514 KB, 1,004 blocks) costs
about 1 s. A PC that holds the guard for a whole scan of the file makes
the PCs behind it wait a scan each: twenty of them take about 22 s, and
by the deadline of 10 s only the first eight or so are named. A PC that
scans before the guard and holds it only to read what was appended since
and to append costs about 10 ms under it (a lock, an open, a block or two
of new tail, a block written, two closes and the unlock), twenty of them
0.2 s, so every PC is named about when its own two reads of the file (the
lookup and the scan) are done: some 3 s, a third of the deadline. The
small file shows that twenty PCs get through well within the deadline
when the scan is short, whether the guard is held for it or not.
"""
import os
import sys
import unittest

import firstboot

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import gen_db  # noqa: E402

PCS = 20
DEADLINE = 10  # seconds from the first start


class FirstBoot(unittest.TestCase):
    def test_twenty_pcs_at_once_are_all_numbered_within_ten_seconds(self):
        for lines in (200, 20000):
            with self.subTest(lines=lines):
                data, _, _ = gen_db.generate(lines)
                boot = firstboot.run(data, PCS, deadline=DEADLINE)
                sys.stderr.write("%s lines: %s\n" % (format(lines, ","), boot.summary()))
                self.assertEqual(boot.problems, [])
                self.assertEqual(boot.named, PCS, boot.summary())


if __name__ == "__main__":
    unittest.main()
