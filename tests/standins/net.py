#!/usr/bin/env python3
"""A stand-in for the real-mode network client's net command.

config: prints the report held in the file ONBNAME_NET_REPORT.
logoff: nothing to do. Every call is logged with its arguments.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from dospath import record  # noqa: E402


def main():
    args = sys.argv[1:]
    record("net", " ".join(args))
    verb = args[0].lower() if args else ""
    if verb == "config":
        report = os.environ.get("ONBNAME_NET_REPORT")
        if report:
            with open(report, "rb") as f:
                sys.stdout.buffer.write(f.read())
        return 0
    if verb == "logoff":
        return 0
    sys.stdout.write("net: unknown command %s\r\n" % verb)
    return 1


if __name__ == "__main__":
    sys.exit(main())
