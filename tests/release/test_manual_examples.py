#!/usr/bin/env python3
"""test_manual_examples.py: the manual's screens of the boot and of nncheck (release/README.TXT), as the programs print them.

A screen is a run of lines at the left margin that begins with "C:\\>" and
ends at a blank line; the names database it works on is the indented block
last shown before it (or the file a screen line TYPEs, see below). Each
"C:\\>" line is one command, run here with the host programs of
$ONBNAME_BUILD (or build/ in this checkout) on the manual's start-up
drives (the database on H:, TEMP=C:\\WINDOWS\\TEMP):

- set NAME=VALUE sets a variable for the commands after it;
- A:\\ONBNAME.COM and NNCHECK run the programs with the arguments shown;
- NET CONFIG /YES shows the network report: what it prints is what the
  stand-in net client reports to the ONBNAME.COM runs after it;
- TYPE path prints a file: a file of TEMP that a run left (onbname.bat),
  C:\\WINDOWS\\TEMP\\onbname.reg as the Registry Editor imported it, or a
  file the screen writes with COPY CON (its lines up to ^Z), which is then
  the file an NNCHECK of that name reads.

The lines under a command are what it prints, standard output and standard
error in the order the screen shows them; a line too long for the manual's
79 columns goes on in the next line, so lines are compared word by word. A
screen of section 8 (the one that sets CHNPREFIX first) is
test_manual.py's.
"""

import os
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "host"))
from scenario import BUILD, Scenario  # noqa: E402

MANUAL = ROOT / "release" / "README.TXT"
PROMPT = "C:\\>"
DB = "H:\\NetNames.db"


def screens(lines):
    """[(the database's lines, [(command line, lines it prints)])] of every screen."""
    found = []
    database = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("    ") and (i == 0 or not lines[i - 1].startswith("    ")):
            block = []
            while i < len(lines) and lines[i].startswith("    "):
                block.append(lines[i][4:])
                i += 1
            database = block
            continue
        if line.startswith(PROMPT):
            runs = []
            while i < len(lines) and lines[i]:
                if lines[i].startswith(PROMPT):
                    runs.append((lines[i][len(PROMPT):], []))
                else:
                    runs[-1][1].append(lines[i])
                i += 1
            if not runs[0][0].startswith("set CHNPREFIX="):
                found.append((database, runs))
            continue
        i += 1
    return found


def words(text):
    return text.replace("\a", "").split()


def interleaved(shown, out, err):
    """Whether the shown lines are the lines of out and err, each in its order, merged as the screen shows them."""
    want = words(" ".join(shown))
    queues = [[words(line) for line in out.splitlines() if words(line)],
              [words(line) for line in err.splitlines() if words(line)]]
    while want:
        for queue in queues:
            if queue and want[:len(queue[0])] == queue[0]:
                want = want[len(queue[0]):]
                queue.pop(0)
                break
        else:
            return False
    return not queues[0] and not queues[1]


class ManualScreens(unittest.TestCase):
    def test_every_screen_is_what_the_programs_print(self):
        found = screens(MANUAL.read_text(encoding="ascii").splitlines())
        self.assertGreaterEqual(len(found), 1)
        for database, runs in found:
            with self.subTest(screen=runs[0][0]), Scenario("CAH") as s:
                self.run_screen(s, database, runs)

    def run_screen(self, s, database, runs):
        s.boot_floppy()
        s.mkdir("C:\\WINDOWS\\TEMP")
        s.write(DB, "".join(line + "\r\n" for line in database))
        env = {"TEMP": "C:\\WINDOWS\\TEMP"}
        for command, shown in runs:
            verb, _, rest = command.partition(" ")
            if verb.lower() == "set":
                name, _, value = rest.partition("=")
                env[name] = value
                self.assertEqual(shown, [], command)
                continue
            if command.upper() == "NET CONFIG /YES":
                s.net_report("".join(line + "\r\n" for line in shown).encode("ascii"))
                continue
            if verb.upper() == "COPY" and rest.upper().startswith("CON "):
                self.assertEqual(shown[-1], "^Z", command)
                s.write(rest[4:], "".join(line + "\r\n" for line in shown[:-1]))
                continue
            if verb.upper() == "TYPE":
                if rest.upper() == "C:\\WINDOWS\\TEMP\\ONBNAME.REG":
                    with open(s.regedit_copy, "rb") as f:
                        data = f.read()
                else:
                    data = s.read(rest)
                self.assertEqual(data.decode("ascii").split("\r\n"), shown + [""], command)
                continue
            args = rest.split()
            if verb.upper() == "A:\\ONBNAME.COM":
                r = s.run(args, env=env, stdin=b"\n", program=os.path.join(BUILD, "onbname"))
            else:
                self.assertEqual(verb, "NNCHECK", command)
                r = s.run(args, env=env, program=os.path.join(BUILD, "nncheck"))
            self.assertFalse(r.halted, command)
            self.assertTrue(interleaved(shown, r.stdout.decode("ascii"), r.stderr.decode("ascii")),
                            "%s:\n%s\n%r" % (command, "\n".join(shown), r))


if __name__ == "__main__":
    unittest.main()
