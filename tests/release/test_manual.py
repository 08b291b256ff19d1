#!/usr/bin/env python3
"""test_manual.py: the manual's example of nncheck (release/README.TXT, section 8), as nncheck prints it.

The manual shows a names database, then a screen: "C:\\>set CHNPREFIX=...",
and NNCHECK command lines, each followed by what it prints. Each command
runs here with the host nncheck of $ONBNAME_BUILD (or build/ in this
checkout), the database on drive H:, and its output must be the lines the
manual shows, with the exit statuses the manual gives: 1 for the check with
mistakes, for a PC not listed and for one whose line is shadowed by another,
0 for a listed one, 255 for an address refused.
"""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ONBNAME_BUILD", ROOT / "build"))
MANUAL = ROOT / "release" / "README.TXT"
PROMPT = "C:\\>"


def example(lines):
    """(the database's lines, CHNPREFIX, [(command's arguments, lines it prints)]) of the manual's screen."""
    start = next(i for i, line in enumerate(lines) if line.startswith(PROMPT + "set CHNPREFIX="))
    prefix = lines[start].split("=", 1)[1]
    # The database: the indented block right before the screen's introduction.
    end = start - 1
    while not lines[end].startswith("    "):
        end -= 1
    first = end
    while lines[first - 1].startswith("    "):
        first -= 1
    database = [line[4:] for line in lines[first:end + 1]]
    runs = []
    for line in lines[start + 1:]:
        if not line:
            break
        if line.startswith(PROMPT):
            words = line[len(PROMPT):].split()
            assert words[0] == "NNCHECK", line
            runs.append((words[1:], []))
        else:
            runs[-1][1].append(line)
    return database, prefix, runs


class ManualExample(unittest.TestCase):
    def test_the_nncheck_screen_is_what_nncheck_prints(self):
        database, prefix, runs = example(MANUAL.read_text(encoding="ascii").splitlines())
        self.assertEqual(len(database), 9, database)
        self.assertEqual([args[1:] for args, _ in runs],
                         [[], ["/A:00-a0-c9-00-00-02"], ["/A:00A0C9000017"], ["/A:00A0C9000077"], ["/A:00A0C900077"]])
        with tempfile.TemporaryDirectory(prefix="manual") as drive:
            Path(drive, "NETNAMES.DB").write_bytes("".join(line + "\r\n" for line in database).encode("ascii"))
            env = dict(os.environ, ONBNAME_DRIVE_H=drive, CHNPREFIX=prefix)
            statuses = []
            for args, shown in runs:
                with self.subTest(args=args):
                    r = subprocess.run([str(BUILD / "nncheck"), *args], capture_output=True, env=env)
                    self.assertEqual((r.stdout + r.stderr).decode("ascii").split("\r\n"), shown + [""])
                    statuses.append(r.returncode)
        self.assertEqual(statuses, [1, 1, 0, 1, 255])


if __name__ == "__main__":
    unittest.main()
