#!/usr/bin/env python3
"""A stand-in DOS command interpreter: "/c LINE", carrying out one "> FILE" redirection.

A bare command name runs ONBNAME_BIN/<name>.py; a name with a drive or a
backslash is a DOS path, mapped onto the host. What it was asked goes to the
log (ONBNAME_LOG).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from dospath import map_path, record  # noqa: E402


def resolve(word):
    if ":" in word or "\\" in word:
        path = map_path(word)
        return path if os.path.isfile(path) else None
    path = os.path.join(os.environ.get("ONBNAME_BIN", ""), word.lower() + ".py")
    return path if os.path.isfile(path) else None


def main():
    if len(sys.argv) != 3 or sys.argv[1].lower() != "/c":
        sys.stderr.write("command: expected /c and one command line, got %r\n" % sys.argv[1:])
        return 1
    line = sys.argv[2]
    record("command", line)
    target = None
    if ">" in line:
        line, target = line.split(">", 1)
        target = target.strip()
    words = line.split()
    program = resolve(words[0]) if words else None
    if not program:
        sys.stdout.write("Bad command or file name\r\n")
        return 1
    out = None
    if target:
        try:
            out = open(map_path(target), "wb")
        except OSError:
            sys.stdout.write("File creation error\r\n")
            return 1
    with (out or open(os.devnull, "rb")):
        return subprocess.call([sys.executable, program] + words[1:], stdout=out)


if __name__ == "__main__":
    sys.exit(main())
