#!/usr/bin/env python3
"""A stand-in DOS command interpreter: "/c LINE", carrying out one "> FILE" redirection.

A bare command name runs ONBNAME_BIN/<name>.py; a name with a drive or a
backslash is a DOS path, mapped onto the host with letters in any case, as
DOS finds files. What it was asked goes to the log (ONBNAME_LOG) as
"command: LINE"; an interpreter run from anywhere but C:\COMMAND.COM (the
boot floppy's A:\COMMAND.COM) logs under its DOS path instead of "command".
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from dospath import dos_name, find_file, map_path, record  # noqa: E402


def resolve(word):
    if ":" in word or "\\" in word:
        try:
            return find_file(word)
        except FileNotFoundError:
            return None
    path = os.path.join(os.environ.get("ONBNAME_BIN", ""), word.lower() + ".py")
    return path if os.path.isfile(path) else None


def main():
    if len(sys.argv) != 3 or sys.argv[1].lower() != "/c":
        sys.stderr.write("command: expected /c and one command line, got %r\n" % sys.argv[1:])
        return 1
    line = sys.argv[2]
    where = dos_name(sys.argv[0])
    record("command" if where in (None, "C:\\COMMAND.COM") else where, line)
    target = None
    if ">" in line:
        line, target = line.split(">", 1)
        target = target.strip()
    words = line.split()
    out = None
    if target:
        try:
            out = open(map_path(target), "wb")
        except OSError:
            sys.stdout.write("File creation error\r\n")
            return 1
    # As DOS's interpreter does, the redirection is in place before the
    # program is looked for: its complaint goes where the output would.
    with (out or open(os.devnull, "rb")):
        program = resolve(words[0]) if words else None
        if not program:
            (out or sys.stdout).write(b"Bad command or file name\r\n" if out else "Bad command or file name\r\n")
            return 1
        return subprocess.call([sys.executable, program] + words[1:], stdout=out)


if __name__ == "__main__":
    sys.exit(main())
