"""Runs the host onbname as a whole: environment, drives, typed input in; console bytes, files, status out.

A Scenario owns a scratch folder with one host folder per DOS drive (C: always,
holding TEMP and a stand-in COMMAND.COM). run() starts the program with only
the environment the scenario sets, waits until it exits or halts (SIGSTOP),
and returns the bytes of both streams and the typed input it left unread;
start() runs it in the background, to act on it while it runs.

Importing this module puts tests/support on the module path: the texts the
host and the DOS scenarios both expect are in its expected.py.
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import struct
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STANDINS = os.path.join(os.path.dirname(HERE), "standins")
SUPPORT = os.path.join(os.path.dirname(HERE), "support")
BUILD = os.environ.get("ONBNAME_BUILD", os.path.join(os.path.dirname(os.path.dirname(HERE)), "build"))
PROGRAM = os.environ.get("ONBNAME_PROGRAM", os.path.join(BUILD, "onbname_asan"))

if SUPPORT not in sys.path:
    sys.path.insert(0, SUPPORT)


class Result:
    def __init__(self, status, halted, stdout, stderr, unread=None):
        self.status = status
        self.halted = halted
        self.stdout = stdout
        self.stderr = stderr
        self.unread = unread  # the end of standard input that the program never read (run() only)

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
            # The DOS PATH the program searches for the Registry Editor (the host's own PATH runs the stand-ins).
            "ONBNAME_DOS_PATH": "C:\\WINDOWS",
        }
        self.mkdir("C:\\WINDOWS")
        os.symlink(os.path.join(STANDINS, "regedit.py"), self.host("C:\\WINDOWS\\REGEDIT.EXE"))
        self.running = []

    def close(self):
        for running in self.running:
            running.kill()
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

    def boot_floppy(self, net=True, command=True):
        """Drive A:, the network boot floppy: the stand-in net client as A:\\WINBOOT\\net.exe and the
        stand-in interpreter as A:\\COMMAND.COM, each left out when told."""
        self.add_drive("A")
        if net:
            self.mkdir("A:\\WINBOOT")
            os.symlink(os.path.join(STANDINS, "net.py"), self.host("A:\\WINBOOT\\net.exe"))
        if command:
            os.symlink(os.path.join(STANDINS, "command.py"), self.host("A:\\COMMAND.COM"))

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
            # The child shared this file's place: how far it read is how far the input went.
            unread = stdin[os.lseek(fin.fileno(), 0, os.SEEK_CUR):]
        with open(out_path, "rb") as f:
            stdout = f.read()
        with open(err_path, "rb") as f:
            stderr = f.read()
        return Result(status, halted, stdout, stderr, unread)

    def start(self, tag, args=(), env=None, stdin=b"", program=None):
        """Starts the program in the background (see Running); tag names its files in the scratch folder."""
        running = Running(self, tag, args, env, stdin, program)
        self.running.append(running)
        return running


class Running:
    """One program run in the background: its standard streams in files, standard input
    fixed bytes or, with stdin=None, a pipe that type() writes to."""

    def __init__(self, scenario, tag, args=(), env=None, stdin=b"", program=None):
        self.out = os.path.join(scenario.root, tag + ".out")
        self.err = os.path.join(scenario.root, tag + ".err")
        feed = os.path.join(scenario.root, tag + ".in")
        with open(feed, "wb") as f:
            f.write(stdin or b"")
        with open(feed, "rb") as fin, open(self.out, "wb") as fout, open(self.err, "wb") as ferr:
            self.process = subprocess.Popen([program or PROGRAM] + list(args), env=scenario.environment(env),
                                            stdin=subprocess.PIPE if stdin is None else fin,
                                            stdout=fout, stderr=ferr)
        self.done = False

    def stderr(self):
        with open(self.err, "rb") as f:
            return f.read()

    def wait_for(self, text, timeout=10):
        """Waits until standard error holds text."""
        deadline = time.monotonic() + timeout
        while text not in self.stderr():
            if time.monotonic() > deadline:
                raise TimeoutError("never saw %r, only %r" % (text, self.stderr()))
            time.sleep(0.01)

    def type(self, keys, close=True):
        """Sends keys to the piped standard input; closing it is the end of the input."""
        self.process.stdin.write(keys)
        self.process.stdin.flush()
        if close:
            self.process.stdin.close()

    def finish(self, timeout=20):
        """Waits until the program exits or halts (a halted one is killed) and returns what it did."""
        try:
            status, halted = wait(self.process.pid, timeout)  # kills and reaps even when it times out
        finally:
            self.reaped()
        with open(self.out, "rb") as f:
            stdout = f.read()
        return Result(status, halted, stdout, self.stderr())

    def halt_and_hold(self, timeout=20):
        """Waits until the program halts and leaves it stopped, its memory there to be read; False if it
        ended instead. kill() ends it after."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            got, status = os.waitpid(self.process.pid, os.WNOHANG | os.WUNTRACED)
            if got:
                if os.WIFSTOPPED(status):
                    return True
                self.reaped()
                return False
            time.sleep(0.005)
        raise TimeoutError("the program neither ended nor halted in %s s" % timeout)

    def kill(self):
        if not self.done:
            os.kill(self.process.pid, signal.SIGKILL)
            os.waitpid(self.process.pid, 0)
            self.reaped()

    def reaped(self):
        # Reaped here, not by Popen: tell it, so that it does not wait again.
        self.done = True
        self.process.returncode = -signal.SIGKILL
        if self.process.stdin and not self.process.stdin.closed:
            self.process.stdin.close()


def hold_guard(path):
    """Takes the names database's guard (a host path) as another PC adding itself would: a write lock on the byte
    at 1 GiB. Returns the descriptor that holds it."""
    fd = os.open(path, os.O_RDWR)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0x40000000, 1, 0))
    return fd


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
