"""Runs the host onbname as a whole: environment, drives, typed input in; console bytes, files, status out.

A Scenario owns a scratch folder with one host folder per DOS drive (C: always,
holding TEMP and a stand-in COMMAND.COM). run() starts the program with only
the environment the scenario sets, waits until it exits or halts (SIGSTOP),
and returns the bytes of both streams.
"""
import os
import shutil
import signal
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STANDINS = os.path.join(os.path.dirname(HERE), "standins")
BUILD = os.environ.get("ONBNAME_BUILD", os.path.join(os.path.dirname(os.path.dirname(HERE)), "build"))
PROGRAM = os.environ.get("ONBNAME_PROGRAM", os.path.join(BUILD, "onbname_asan"))

TITLE = b"Orvanta NetBIOS Name utility (C) 2026 the onbname developers\r\n"
PAUSE = b"\x07Press Enter to exit\r\n"


class Result:
    def __init__(self, status, halted, stdout, stderr):
        self.status = status
        self.halted = halted
        self.stdout = stdout
        self.stderr = stderr

    def __repr__(self):
        return "Result(status=%r, halted=%r,\n stdout=%r,\n stderr=%r)" % (
            self.status, self.halted, self.stdout, self.stderr)


class Scenario:
    def __init__(self, drives="C"):
        self.root = tempfile.mkdtemp(prefix="onbname-")
        self.drives = {}
        for letter in drives:
            self.add_drive(letter)
        self.mkdir("C:\\TEMP")
        os.symlink(os.path.join(STANDINS, "command.py"), self.host("C:\\COMMAND.COM"))
        self.log = os.path.join(self.root, "standins.log")
        self.regedit_copy = os.path.join(self.root, "imported.reg")
        self.env = {
            "COMSPEC": "C:\\COMMAND.COM",
            "TEMP": "C:\\TEMP",
            "WINDIR": "C:\\WINDOWS",
        }
        self.mkdir("C:\\WINDOWS")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def add_drive(self, letter):
        path = os.path.join(self.root, "drive_" + letter.lower())
        os.makedirs(path, exist_ok=True)
        self.drives[letter.upper()] = path
        return path

    def host(self, dos):
        """The host path of a DOS path on one of the scenario's drives."""
        drive, rest = dos[0].upper(), dos[2:]
        return os.path.join(self.drives[drive], rest.lstrip("\\").replace("\\", "/"))

    def mkdir(self, dos):
        os.makedirs(self.host(dos), exist_ok=True)

    def write(self, dos, data):
        path = self.host(dos)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("latin-1"))

    def read(self, dos):
        with open(self.host(dos), "rb") as f:
            return f.read()

    def exists(self, dos):
        return os.path.exists(self.host(dos))

    def net_report(self, data):
        path = os.path.join(self.root, "netconfig.txt")
        with open(path, "wb") as f:
            f.write(data)
        self.env["ONBNAME_NET_REPORT"] = path

    def logged(self):
        """What the stand-ins were asked, one line each."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="latin-1") as f:
            return f.read().splitlines()

    def environment(self, env):
        full = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                "ONBNAME_BIN": STANDINS,
                "ONBNAME_LOG": self.log,
                "ONBNAME_REGEDIT_COPY": self.regedit_copy,
                "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0:exitcode=99",
                "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=98"}
        for letter, path in self.drives.items():
            full["ONBNAME_DRIVE_" + letter] = path
        merged = dict(self.env)
        merged.update(env or {})
        for key, value in merged.items():
            if value is not None:
                full[key] = value
        return full

    def run(self, args=(), env=None, stdin=b"", timeout=20, program=None, cwd=None):
        """Runs the program; env values of None unset a scenario default."""
        program = program or PROGRAM
        out_path = os.path.join(self.root, "stdout.bin")
        err_path = os.path.join(self.root, "stderr.bin")
        in_path = os.path.join(self.root, "stdin.bin")
        with open(in_path, "wb") as f:
            f.write(stdin)
        with open(in_path, "rb") as fin, open(out_path, "wb") as fout, open(err_path, "wb") as ferr:
            pid = os.fork()
            if pid == 0:
                try:
                    os.dup2(fin.fileno(), 0)
                    os.dup2(fout.fileno(), 1)
                    os.dup2(ferr.fileno(), 2)
                    if cwd:
                        os.chdir(cwd)
                    os.execve(program, [program] + list(args), self.environment(env))
                finally:
                    os._exit(127)
        status, halted = wait(pid, timeout)
        with open(out_path, "rb") as f:
            stdout = f.read()
        with open(err_path, "rb") as f:
            stderr = f.read()
        return Result(status, halted, stdout, stderr)


def wait(pid, timeout):
    """(exit status, False) or (None, True) for a halt (the process stopped itself)."""
    deadline = time.monotonic() + timeout
    while True:
        got, status = os.waitpid(pid, os.WNOHANG | os.WUNTRACED)
        if got:
            if os.WIFSTOPPED(status):
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                return None, True
            if os.WIFEXITED(status):
                return os.WEXITSTATUS(status), False
            return -os.WTERMSIG(status), False
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            raise TimeoutError("onbname neither ended nor halted in %s s" % timeout)
        time.sleep(0.005)
