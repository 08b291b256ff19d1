#!/usr/bin/env python3
"""dosbox.py: runs DOS scenario cases in headless DOSBox, many cases to one DOSBox start.

A case gives the files of drive C: and of the floppy A: (and, if wanted, of a
read-only drive D:), SET lines, batch lines to run first, the command line
(a program named by its full path, then its arguments), the bytes of standard
input, and whether the program is expected to halt. Each case gets folders of
its own, mounted afresh before its command; the cases of a run share one
DOSBox session, except a case that halts, which gets a session of its own
that ends when the time-out stops DOSBox.

The harness folder is drive Y: throughout. Standard output is captured with
">", standard error by ERRCAP.COM (DOS cannot redirect it), the exit status
from ERRORLEVEL by a chain of "if errorlevel N" tests, exact for 0..255.

Library use:

    runner = DosBox(errcap="build/ERRCAP.COM", workdir=tmp)
    [r] = runner.run([Case(r"C:\\PROBE.COM args", c_files={"PROBE.COM": data})])
    r.stdout, r.stderr, r.status, r.read("C", r"\\OUT.TXT")

A test module runs its cases once for all its tests:

    def setUpModule():
        run_module_cases(CASES, RESULTS, halt_timeout=4)

BUILD is the build folder the tests take their programs from: $ONBNAME_BUILD,
or else build/ in this checkout. Importing this module puts tests/support on
the module path: the texts the host and the DOS scenarios both expect are in
its expected.py.

Command line: see `python3 dosbox.py --help`.
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Dict, List, Mapping, Optional, Sequence, Tuple, Union

HERE = Path(__file__).resolve().parent
BUILD = Path(os.environ.get("ONBNAME_BUILD", HERE.parent.parent / "build"))
SUPPORT = str(HERE.parent / "support")
if SUPPORT not in sys.path:
    sys.path.insert(0, SUPPORT)

HALTED = "halted"

# What DOSBox's shell starts with; a case that changes one gets it back after.
DOSBOX_ENVIRONMENT = {"PATH": "Z:\\", "COMSPEC": "Z:\\COMMAND.COM"}  # no BLASTER: the conf has no sound card

CONF = """\
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
keyboardlayout=auto
[autoexec]
"""

_SHORT_PART = re.compile(r"^[A-Z0-9_$~!#%&'()@^{}-]{1,8}(\.[A-Z0-9_$~!#%&'()@^{}-]{0,3})?$", re.IGNORECASE)
_SHELL_METACHARS = re.compile(r"[<>|\r\n]")

FileContent = Union[bytes, str, Path]


@dataclass
class Case:
    """One program run. Paths in the file maps are relative to the drive's root, 8.3 parts."""

    command: str
    c_files: Mapping[str, FileContent] = field(default_factory=dict)
    a_files: Mapping[str, FileContent] = field(default_factory=dict)
    d_files: Optional[Mapping[str, FileContent]] = None  # None: no drive D:
    env: Union[Mapping[str, str], Sequence[Tuple[str, str]]] = ()
    setup: Sequence[str] = ()  # batch lines run on C: before the command
    after: Sequence[str] = ()  # batch lines run on C: once the command has ended and its status is kept
    stdin: Optional[bytes] = None  # None: the console
    halts: bool = False
    name: str = ""
    keys: Sequence[object] = ()  # steps at the keyboard and the machine (freedos.Step): FreeDOS in QEMU only


@dataclass
class Result:
    case: Case
    stdout: bytes
    stderr: bytes
    status: Union[int, str, None]  # exit status, HALTED, or None when the case never finished
    c_dir: Path
    a_dir: Path
    d_dir: Optional[Path]

    def path(self, drive: str, dos_path: str) -> Optional[Path]:
        """The host file behind a DOS path of the case's drives, matched without case, or None."""
        root = {"C": self.c_dir, "A": self.a_dir, "D": self.d_dir}[drive.upper()]
        if root is None:
            return None
        here = root
        for part in [p for p in re.split(r"[\\/]", dos_path) if p]:
            if not here.is_dir():
                return None
            matches = [entry for entry in here.iterdir() if entry.name.upper() == part.upper()]
            if not matches:
                return None
            here = matches[0]
        return here

    def read(self, drive: str, dos_path: str) -> Optional[bytes]:
        found = self.path(drive, dos_path)
        return found.read_bytes() if found is not None and found.is_file() else None


def _check_short_path(path: str) -> List[str]:
    parts = [p for p in re.split(r"[\\/]", path) if p]
    if not parts or not all(_SHORT_PART.match(p) for p in parts):
        raise ValueError(f"not an 8.3 DOS path: {path!r}")
    return parts


def _populate(root: Path, files: Mapping[str, FileContent]) -> None:
    root.mkdir(parents=True, exist_ok=True)
    for name, content in files.items():
        target = root.joinpath(*_check_short_path(name))
        if isinstance(content, Path):
            if content.is_dir():
                shutil.copytree(content, target, dirs_exist_ok=True)
                continue
            content = content.read_bytes()
        elif isinstance(content, str):
            content = content.encode("latin-1")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(content)


def _batch_text(text: str, what: str) -> str:
    if _SHELL_METACHARS.search(text):
        raise ValueError(f"{what} may not hold <, >, | or line breaks: {text!r}")
    return text.replace("%", "%%")


def _set_lines(case: "Case") -> List[str]:
    """The case's SET lines, in order."""
    env = list(case.env.items()) if isinstance(case.env, Mapping) else list(case.env)
    lines = []
    for name, value in env:
        if not name or "=" in name:
            raise ValueError(f"bad variable name: {name!r}")
        lines.append(f"set {_batch_text(name, 'a name')}={_batch_text(value, 'a value')}")
    return lines


def _errcap_line(errcap: str, out: str, case: "Case") -> str:
    """The line that runs the case's command through ERRCAP.COM, standard error into out."""
    run = f"{errcap} {out} {_batch_text(case.command, 'the command')}"
    # DOS cuts a command tail at 126 characters; a case must not lose its end unseen.
    if len(run) - len(errcap) > 126:
        raise ValueError(f"command too long for ERRCAP's 126-character tail: {case.command!r}")
    return run


def _errorlevel_batch() -> str:
    """RC.BAT file: writes the ERRORLEVEL it was called with into file %1."""
    lines = ["@echo off"]
    lines += [f"if errorlevel {n} goto r{n}" for n in range(255, 0, -1)]
    lines += ["echo 0 > %1", "goto end"]
    for n in range(255, 0, -1):
        lines += [f":r{n}", f"echo {n} > %1", "goto end"]
    lines.append(":end")
    return "\r\n".join(lines) + "\r\n"


class DosBox:
    """Runs cases; errcap is the host path of ERRCAP.COM."""

    def __init__(self, errcap: Union[str, Path], workdir: Union[str, Path, None] = None,
                 timeout: float = 60.0, halt_timeout: float = 3.0, dosbox: str = "dosbox"):
        self.errcap = Path(errcap)
        if not self.errcap.is_file():
            raise FileNotFoundError(f"ERRCAP.COM not found: {self.errcap}")
        # Short host paths keep the MOUNT lines of the batch short.
        self.workdir = Path(workdir) if workdir else Path(tempfile.mkdtemp(prefix="dbx"))
        self.timeout = timeout
        # A halting case ends only when its time is up, so its time must hold the whole run on a busy
        # machine (ctest runs DOSBox and QEMU side by side): never less than 8 seconds.
        self.halt_timeout = max(halt_timeout, 8.0)
        self.dosbox = dosbox
        self._sessions = 0
        self._lock = threading.Lock()

    def run(self, cases: Sequence[Case]) -> List[Result]:
        """Runs every case and returns their results in the same order."""
        for case in cases:
            if case.keys:
                raise ValueError(f"{case.name}: keys at the keyboard need the FreeDOS backend (freedos.py)")
        plain = [i for i, c in enumerate(cases) if not c.halts]
        halting = [i for i, c in enumerate(cases) if c.halts]
        results: List[Optional[Result]] = [None] * len(cases)
        groups = ([(plain, self.timeout)] if plain else []) + [([i], self.halt_timeout) for i in halting]
        errors: List[BaseException] = []

        def work(indices: List[int], seconds: float) -> None:
            try:
                for i, result in zip(indices, self._session([cases[i] for i in indices], seconds)):
                    results[i] = result
            except BaseException as e:  # re-raised in the caller's thread
                errors.append(e)

        threads = [threading.Thread(target=work, args=g) for g in groups]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if errors:
            raise errors[0]
        return results  # type: ignore[return-value]

    def _session(self, cases: Sequence[Case], seconds: float) -> List[Result]:
        with self._lock:
            number = self._sessions
            self._sessions += 1
        session = self.workdir / f"s{number}"
        hub = session / "y"
        hub.mkdir(parents=True)
        shutil.copyfile(self.errcap, hub / "ERRCAP.COM")
        (hub / "RC.BAT").write_bytes(_errorlevel_batch().encode("ascii"))

        lines = ["@echo off"]
        folders = []
        for k, case in enumerate(cases):
            c_dir, a_dir = session / f"k{k}" / "c", session / f"k{k}" / "a"
            d_dir = session / f"k{k}" / "d" if case.d_files is not None else None
            _populate(c_dir, case.c_files)
            _populate(a_dir, case.a_files)
            if d_dir is not None:
                _populate(d_dir, case.d_files or {})
            folders.append((c_dir, a_dir, d_dir))
            lines += self._case_lines(k, case, hub, c_dir, a_dir, d_dir)
        (hub / "RUN.BAT").write_bytes(("\r\n".join(lines) + "\r\n").encode("latin-1"))
        conf = session / "dosbox.conf"
        conf.write_text(CONF)

        command = ["timeout", "-k", "3", str(seconds), self.dosbox, "-conf", str(conf),
                   "-c", f"mount y {hub}", "-c", "y:", "-c", "call Y:\\RUN.BAT", "-c", "exit"]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        with open(session / "dosbox.log", "wb") as log:
            status = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, cwd=session).returncode
        timed_out = status == 124

        results = []
        for k, case in enumerate(cases):
            rc = _read_upper(hub, f"R{k}.TXT")
            if rc is not None and rc.strip():
                code: Union[int, str, None] = int(rc.split()[0])
            elif case.halts and timed_out:
                code = HALTED
            else:
                code = None
            results.append(Result(case, _read_upper(hub, f"O{k}.TXT") or b"", _read_upper(hub, f"E{k}.TXT") or b"",
                                  code, *folders[k]))
        return results

    @staticmethod
    def _case_lines(k: int, case: Case, hub: Path, c_dir: Path, a_dir: Path, d_dir: Optional[Path]) -> List[str]:
        lines = ["y:",
                 "Z:\\MOUNT.COM -u c", f"Z:\\MOUNT.COM c {c_dir}",
                 "Z:\\MOUNT.COM -u a", f"Z:\\MOUNT.COM a {a_dir} -t floppy",
                 "Z:\\MOUNT.COM -u d"]
        if d_dir is not None:
            lines.append(f"Z:\\MOUNT.COM d {d_dir} -t cdrom")
        lines += ["c:", "cd \\"] + _set_lines(case) + list(case.setup)
        run = _errcap_line("Y:\\ERRCAP.COM", f"Y:\\E{k}.TXT", case)
        if case.stdin is not None:
            (hub / f"I{k}.TXT").write_bytes(case.stdin)
            run += f" < Y:\\I{k}.TXT"
        lines += [run + f" > Y:\\O{k}.TXT", f"call Y:\\RC.BAT Y:\\R{k}.TXT"]
        if case.after:
            lines += ["c:"] + list(case.after)
        lines.append("y:")
        for name, _ in (case.env.items() if isinstance(case.env, Mapping) else case.env):
            upper = name.upper()  # SET upper-cases the name
            lines.append(f"set {upper}={_batch_text(DOSBOX_ENVIRONMENT.get(upper, ''), 'a value')}")
        return lines


# One block of MEMWALK.LOG's memory chain: its header, its owner's PSP, its
# size in paragraphs and the program name its header holds.
MemoryBlock = Tuple[int, int, int, str]


def memory_walk(log: bytes) -> Dict[str, List[MemoryBlock]]:
    """The blocks of each whole listing (one its "end" line closes) of a MEMWALK.LOG, by the listing's label."""
    listings: Dict[str, List[MemoryBlock]] = {}
    label, blocks = None, []
    for line in log.decode("latin-1").splitlines():
        if line.startswith("== "):
            label, blocks = line[3:], []
        elif line.startswith("block "):
            _, header, _, owner, _, paragraphs, *rest = line.split()
            blocks.append((int(header, 16), int(owner, 16), int(paragraphs, 16), rest[-1] if len(rest) > 1 else ""))
        elif line == "end" and label is not None:
            listings[label] = blocks
    return listings


def held_paragraphs(blocks: Sequence[MemoryBlock], program: str = "ONBNAME") -> Optional[List[int]]:
    """The paragraphs of each block that the program's PSP owns; None unless exactly one block is the program's
    own: the one its PSP opens (owner = header + 1), as the name field of another block may hold what an
    earlier owner left there."""
    owners = [owner for header, owner, _, name in blocks if name == program and owner == header + 1]
    if len(owners) != 1:
        return None
    return [paragraphs for _, owner, paragraphs, _ in blocks if owner == owners[0]]


def image_paragraphs(build: Path = BUILD) -> Optional[int]:
    """ONBNAME.COM's image, .bss, stack and transient storage, in paragraphs, from its link map in build; None
    when the map does not tell (an earlier build)."""
    text = (Path(build) / "onbname_com.dos" / "ONBNAME.COM.map").read_text()
    m = re.search(r"(0x[0-9a-fA-F]+)\s+__image_paragraphs = ", text)
    return int(m.group(1), 16) if m else None


BACKENDS = ("dosbox", "freedos")


def chosen_backend(backends: Sequence[str] = ("dosbox",)) -> str:
    """The backend a module's cases run on: $ONBNAME_DOS_BACKEND, or else the first the module can run on.
    Raises unittest.SkipTest, with one line that says why, when that backend cannot run here or cannot run
    the module's cases."""
    wanted = os.environ.get("ONBNAME_DOS_BACKEND") or backends[0]
    if wanted not in BACKENDS:
        raise ValueError(f"ONBNAME_DOS_BACKEND is {wanted!r}: one of {', '.join(BACKENDS)}")
    if wanted not in backends:
        raise unittest.SkipTest(f"these cases run on {' and '.join(backends)} only, not on {wanted}")
    if wanted == "freedos":
        import freedos
        why = freedos.unavailable()
        if why:
            raise unittest.SkipTest(f"FreeDOS tests skipped: {why}")
    return wanted


def run_module_cases(cases: Union[Sequence[Case], Callable[[Path], Sequence[Case]]], results: Dict[str, Result],
                     backends: Sequence[str] = ("dosbox",), **options):
    """Runs a test module's cases once, for its setUpModule, and files each
    result in results under its case's name.

    The cases get a work folder of their own, removed when the module's tests
    have run (also when the setup fails). cases is a list of cases, or a
    function of the work folder that returns them, for cases whose files it
    makes there first (a share, a floppy image). backends are those the
    cases can run on (chosen_backend picks one); options go to the runner
    (timeout, halt_timeout). Returns the runner, for a further run in the
    same folder.
    """
    backend = chosen_backend(backends)
    work = tempfile.TemporaryDirectory(prefix="dbx")
    unittest.addModuleCleanup(work.cleanup)
    root = Path(work.name)
    chosen = cases(root) if callable(cases) else cases
    if backend == "freedos":
        import freedos
        runner = freedos.FreeDos(BUILD / "ERRCAP.COM", workdir=root, **options)
    else:
        runner = DosBox(BUILD / "ERRCAP.COM", workdir=root, **options)
    for case, result in zip(chosen, runner.run(chosen)):
        results[case.name] = result
    return runner


def _read_upper(folder: Path, name: str) -> Optional[bytes]:
    for entry in folder.iterdir():
        if entry.name.upper() == name.upper():
            return entry.read_bytes()
    return None


def _folder_files(folder: Optional[str]) -> Dict[str, FileContent]:
    if not folder:
        return {}
    return {entry.name: entry for entry in Path(folder).iterdir()}


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(description="Run one DOS command in headless DOSBox and show what it did.")
    parser.add_argument("--errcap", default=str(BUILD / "ERRCAP.COM"),
                        help="host path of ERRCAP.COM (default: ERRCAP.COM in $ONBNAME_BUILD, or else in build/ "
                             "of this checkout)")
    parser.add_argument("--c", metavar="DIR", help="folder whose files go on C:")
    parser.add_argument("--a", metavar="DIR", help="folder whose files go on the floppy A:")
    parser.add_argument("--d", metavar="DIR", help="folder mounted read-only as D:")
    parser.add_argument("--file", action="append", default=[], metavar="HOSTFILE",
                        help="a file to put on C: (repeatable)")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE", help="a SET line (repeatable)")
    parser.add_argument("--setup", action="append", default=[], metavar="LINE", help="a batch line run first")
    parser.add_argument("--stdin", metavar="HOSTFILE", help="file given as standard input")
    parser.add_argument("--halts", action="store_true", help="the program is expected to halt")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds before DOSBox is stopped")
    parser.add_argument("--workdir", help="keep the case folders here (default: a new folder in /tmp)")
    parser.add_argument("command", nargs="+", help=r"the DOS command line, e.g. C:\ONBNAME.COM /?")
    args = parser.parse_args(argv)

    c_files = _folder_files(args.c)
    c_files.update({Path(f).name.upper(): Path(f) for f in args.file})
    env = [tuple(item.split("=", 1)) for item in args.set]
    if any(len(pair) != 2 for pair in env):
        parser.error("--set takes NAME=VALUE")
    case = Case(" ".join(args.command), c_files=c_files, a_files=_folder_files(args.a),
                d_files=_folder_files(args.d) if args.d else None, env=env, setup=args.setup,
                stdin=Path(args.stdin).read_bytes() if args.stdin else None, halts=args.halts)
    runner = DosBox(args.errcap, workdir=args.workdir, timeout=args.timeout, halt_timeout=args.timeout)
    [result] = runner.run([case])
    sys.stdout.write("--- stdout\n" + result.stdout.decode("latin-1"))
    sys.stdout.write("--- stderr\n" + result.stderr.decode("latin-1"))
    sys.stdout.write(f"--- status {result.status}\n--- folders {result.c_dir.parent}\n")
    return 0 if result.status is not None else 1


if __name__ == "__main__":
    sys.exit(main())
