#!/usr/bin/env python3
"""A stand-in for the real-mode network client's net command.

config: prints the report held in the file ONBNAME_NET_REPORT.
logoff: ends the session.
logon USER PASS /SAVEPW:NO /Y: right when "USER:PASS" is a line of the
  file ONBNAME_NET_USERS (user names in any case, an empty password
  written as "USER:"); the session, in the file ONBNAME_NET_SESSION, then
  holds the user, and is ended otherwise. A file, not the value itself,
  so that no password stands in the environment of the program under test.
use X: \\\\SERVER\\SHARE /Y: with a session, connects the share with write
  rights: the file that ONBNAME_READONLY_X names (the host platform's
  read-only flag for drive X) is removed. Without one, an error.
Every call is logged with its arguments.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from dospath import record  # noqa: E402


def session_file():
    return os.environ.get("ONBNAME_NET_SESSION")


def end_session():
    path = session_file()
    if path and os.path.exists(path):
        os.remove(path)


def logon(words):
    # The client takes the first two words that are not switches; a missing
    # password (two blanks in a row) is an empty one.
    names = [w for w in words if not w.startswith("/")] + ["", ""]
    user, password = names[0], names[1]
    known = []
    users = os.environ.get("ONBNAME_NET_USERS")
    if users and os.path.exists(users):
        with open(users, encoding="latin-1") as f:
            known = [entry.rstrip("\r\n").split(":", 1) for entry in f if ":" in entry]
    end_session()
    if any(u.lower() == user.lower() and p == password for u, p in known) and session_file():
        with open(session_file(), "w") as f:
            f.write(user + "\n")
    return 0


def use(words):
    path = session_file()
    if len(words) < 2 or not words[0].endswith(":") or not (path and os.path.exists(path)):
        sys.stdout.write("Error 5: Access has been denied.\r\n")
        return 2
    flag = os.environ.get("ONBNAME_READONLY_" + words[0][0].upper(), "")
    if flag not in ("", "1") and os.path.exists(flag):
        os.remove(flag)
    sys.stdout.write("The command completed successfully.\r\n")
    return 0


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
        end_session()
        return 0
    if verb == "logon":
        return logon(args[1:])
    if verb == "use":
        return use(args[1:])
    sys.stdout.write("net: unknown command %s\r\n" % verb)
    return 1


if __name__ == "__main__":
    sys.exit(main())
