#!/usr/bin/env python3
"""A stand-in Registry Editor: keeps a copy of the script it is asked to import.

The copy goes to ONBNAME_REGEDIT_COPY; the command line is logged.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from dospath import map_path, record  # noqa: E402


def main():
    args = sys.argv[1:]
    record("regedit", " ".join(args))
    copy = os.environ.get("ONBNAME_REGEDIT_COPY")
    if args and copy:
        try:
            shutil.copyfile(map_path(args[-1]), copy)
        except OSError:
            sys.stdout.write("regedit: cannot import %s\r\n" % args[-1])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
