#!/usr/bin/env python3
"""freedos.py: runs DOS scenario cases on FreeDOS booted in QEMU, the second DOS backend beside dosbox.py.

A real kernel and a real interpreter (FreeCOM), booted from a copy of the
FreeDOS boot floppy: C: is a FAT16 disk image made with mtools, a D: given
by the case a second one whose files are read-only (a drive that refuses
writes), and the harness's own files lie on a second floppy, B: (the hub).
The hard disks are virtio disks, which the BIOS serves as well as IDE
ones: with IDE, a boot now and then waited 32 seconds for its disk while
the host was busy.
Each case gets a boot of its own (a boot takes under a second) and the
boots of a run go on in parallel. The floppy's AUTOEXEC.BAT goes on to the
hub's RUN.BAT, which sets the case's variables, runs its setup lines and
its command, and ends the machine through QEMU's isa-debug-exit port.

Standard error goes to COM1 (ERRCAP.COM creates the device), standard
output to COM2 and the batch's own marks (the exit status) to COM3: QEMU
writes the three serial ports into host files as the bytes come, so what a
halting program wrote is there whatever state the guest's disk buffers are
in. After the machine ends, the case's drives are copied back into
folders, as DOSBox's mounted folders are.

QEMU's monitor drives the machine from outside: keys typed at the emulated
keyboard (sendkey), the text screen and the first megabyte read
(pmemsave), the floppy taken out (eject). A case's `keys` are steps run in
order, each waiting for a text to show on standard error (or on the
screen) first; see `Step`.

The boot floppy is ../shared/freedos/FDBOOT.IMG from the checkout's root
(ONBNAME_FREEDOS_IMAGE names another); `unavailable()` says why the FreeDOS
tests cannot run here, or None. The image is copied, never changed.
"""

from __future__ import annotations

import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple, Union

from dosbox import HALTED, HERE, Case, Result, _errcap_line, _errorlevel_batch, _populate, _set_lines

ROOT = HERE.parent.parent
IMAGE = Path(os.environ.get("ONBNAME_FREEDOS_IMAGE", ROOT.parent / "shared" / "freedos" / "FDBOOT.IMG"))
QEMU = "qemu-system-i386"

# What FreeCOM starts with on the boot floppy.
FREEDOS_COMSPEC = "A:\\COMMAND.COM"

# A .COM that ends the machine: OUT F4h, AL with AL=0 (QEMU exits with 1), then INT 20h.
EXIT_COM = bytes.fromhex("b000e6f4cd20")

# A halt: STI, HLT and a short jump back to them.
HALT_LOOP = ["0xfb", "0xf4", "0xeb", "0xfc"]

# What the batch writes to COM3 just before the command; its exit status follows.
START_MARK = b"run"

DISK_BYTES = 32 * 1024 * 1024
FIRST_SECTOR = 63  # the one partition's start, as DOS's FDISK puts it
DISK_OFFSET = FIRST_SECTOR * 512

# sendkey's names for the characters a case types; a capital is shift and its letter.
_KEY_NAMES = {" ": "spc", "\r": "ret", "\b": "backspace", ".": "dot", ",": "comma", "-": "minus", "=": "equal",
              "\\": "backslash", "/": "slash", ";": "semicolon", "'": "apostrophe", "`": "grave_accent",
              "[": "bracket_left", "]": "bracket_right", "\t": "tab", "\x1b": "esc"}
_SHIFTED = {"_": "minus", "+": "equal", ":": "semicolon", '"': "apostrophe", "|": "backslash", "?": "slash",
            "<": "comma", ">": "dot", "!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7",
            "*": "8", "(": "9", ")": "0", "{": "bracket_left", "}": "bracket_right", "~": "grave_accent"}
# Escapes of a typed text: Enter, Backspace, Ctrl-C, Ctrl-Break, F12 (the key HOLD.COM waits for), a backslash.
_ESCAPES = {"r": "ret", "b": "backspace", "c": "ctrl-c", "k": "ctrl-pause", "h": "f12", "\\": "backslash"}


def key_names(text: str) -> List[str]:
    """The sendkey names for a typed text: \\r Enter, \\b Backspace, \\c Ctrl-C, \\k Ctrl-Break, \\h F12."""
    names, i = [], 0
    while i < len(text):
        ch = text[i]
        if ch == "\\" and i + 1 < len(text) and text[i + 1] in _ESCAPES:
            names.append(_ESCAPES[text[i + 1]])
            i += 2
            continue
        if ch.isalpha() and ch.isascii():
            names.append(("shift-" if ch.isupper() else "") + ch.lower())
        elif ch.isdigit():
            names.append(ch)
        elif ch in _KEY_NAMES:
            names.append(_KEY_NAMES[ch])
        elif ch in _SHIFTED:
            names.append("shift-" + _SHIFTED[ch])
        else:
            raise ValueError(f"no key for {ch!r}")
        i += 1
    return names


@dataclass
class Step:
    """One step at the machine, once `wait` shows on standard error (or, with on_screen, on the screen).

    keys: a text to type (see key_names); eject: take the floppy out of A:;
    dump: a label under which the first megabyte is saved into the result's
    dumps. An empty wait does not wait. `count` asks for so many showings.
    """

    wait: str = ""
    keys: str = ""
    eject: bool = False
    dump: str = ""
    on_screen: bool = False
    count: int = 1


def unavailable() -> Optional[str]:
    """Why the FreeDOS tests cannot run on this machine, or None."""
    if not IMAGE.is_file():
        return f"no FreeDOS boot floppy at {IMAGE} (ONBNAME_FREEDOS_IMAGE names another)"
    for tool in (QEMU, "mformat", "mcopy", "mattrib"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (scripts/deps.sh installs it)"
    return None


def _run(*command: str) -> None:
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_disk(path: Path, files: Dict[str, object], read_only: bool = False) -> None:
    """A hard disk image with one FAT16 partition holding files (8.3 paths relative to its root)."""
    sectors = DISK_BYTES // 512
    mbr = bytearray(512)
    def chs(lba: int) -> bytes:  # the geometry mformat is told: 16 heads, 63 sectors a track
        cylinder, head, sector = lba // (16 * 63), lba // 63 % 16, lba % 63 + 1
        return bytes([head, sector | (cylinder >> 8) << 6, cylinder & 0xFF])
    mbr[446:462] = struct.pack("<B3sB3sII", 0x80, chs(FIRST_SECTOR), 0x06, chs(sectors - 1), FIRST_SECTOR,
                               sectors - FIRST_SECTOR)
    mbr[510:512] = b"\x55\xaa"
    with open(path, "wb") as f:
        f.write(mbr)
        f.truncate(DISK_BYTES)
    image = f"{path}@@{DISK_OFFSET}"
    _run("mformat", "-i", image, "-h", "16", "-s", "63", "-T", str(sectors - FIRST_SECTOR), "::")
    _copy_in(image, files, read_only)


def _copy_in(image: str, files: Dict[str, object], read_only: bool = False) -> None:
    if not files:
        return
    staging = Path(tempfile.mkdtemp(prefix="fdin"))
    try:
        _populate(staging, files)  # type: ignore[arg-type]
        entries = [str(entry) for entry in staging.iterdir()]
        env = dict(os.environ, MTOOLS_NO_VFAT="1")
        subprocess.run(["mcopy", "-s", "-o", "-i", image, *entries, "::"], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if read_only:
            for entry in staging.rglob("*"):
                if entry.is_file():
                    _run("mattrib", "-i", image, "+r", "::/" + entry.relative_to(staging).as_posix())
    finally:
        shutil.rmtree(staging)


def _copy_out(image: str, folder: Path) -> None:
    folder.mkdir(parents=True, exist_ok=True)
    listing = subprocess.run(["mdir", "-b", "-i", image, "::"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if listing.returncode == 0 and listing.stdout.strip():
        subprocess.run(["mcopy", "-s", "-n", "-i", image, "::*", str(folder)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Monitor:
    """QEMU's human monitor on a unix socket: one command a line, each answered up to the prompt."""

    PROMPT = b"(qemu) "

    def __init__(self, path: Path, deadline: float):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                self.sock.connect(str(path))
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.01)
        self.sock.settimeout(10)
        self._answer()

    def _answer(self) -> bytes:
        data = b""
        while not data.endswith(self.PROMPT):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the monitor closed")
            data += chunk
        return data

    def command(self, line: str) -> bytes:
        self.sock.sendall(line.encode() + b"\n")
        return self._answer()

    def close(self) -> None:
        self.sock.close()


def screen_text(dump: bytes) -> str:
    """The 80x25 text screen of a B800:0000 dump, a line a row, trailing blanks dropped."""
    chars = dump[0::2].decode("cp437")
    return "\n".join(chars[row * 80:(row + 1) * 80].rstrip() for row in range(25))


@dataclass
class Boot:
    """What one boot left: the case's result, the last screen, the memory dumps by label, QEMU's status."""

    result: Result
    screen: str
    dumps: Dict[str, bytes]
    qemu_status: Optional[int]


class FreeDos:
    """Runs cases on FreeDOS in QEMU, a boot per case, `jobs` boots at once."""

    def __init__(self, errcap: Union[str, Path], workdir: Union[str, Path, None] = None, timeout: float = 60.0,
                 halt_timeout: float = 3.0, settle: float = 0.3, jobs: Optional[int] = None):
        self.errcap = Path(errcap)
        if not self.errcap.is_file():
            raise FileNotFoundError(f"ERRCAP.COM not found: {self.errcap}")
        self.workdir = Path(workdir) if workdir else Path(tempfile.mkdtemp(prefix="fdx"))
        self.timeout = timeout
        # A halt is seen in the processor (see _halted_in_a_program), so a halting case is given the whole
        # timeout as any other; halt_timeout, DOSBox's time for a halting case, is taken and not needed.
        del halt_timeout
        self.settle = settle  # seconds of no new output before the processor is asked whether it halts
        # Half as many boots at once as this process may use processors (taskset and CI limits included),
        # two at least: ctest runs several FreeDOS modules beside the DOSBox ones, whose halts have a time
        # limit of their own, and a boot waits on its disks and its keys much of the time.
        self.jobs = (jobs or int(os.environ.get("ONBNAME_FREEDOS_JOBS", "0"))
                     or max(2, len(os.sched_getaffinity(0)) // 2))
        self._boots = 0
        self._lock = threading.Lock()

    def run(self, cases: Sequence[Case]) -> List[Result]:
        return [boot.result for boot in self.boot_all(cases)]

    def boot_all(self, cases: Sequence[Case]) -> List[Boot]:
        with ThreadPoolExecutor(self.jobs) as pool:
            return list(pool.map(self.boot, cases))

    def boot(self, case: Case) -> Boot:
        with self._lock:
            number = self._boots
            self._boots += 1
        folder = self.workdir / f"b{number}"
        folder.mkdir(parents=True)
        floppy, hub, c_disk, d_disk = (folder / name for name in ("a.img", "b.img", "c.img", "d.img"))
        shutil.copyfile(IMAGE, floppy)
        _copy_in(str(floppy), {"AUTOEXEC.BAT": "@B:\\RUN.BAT\r\n", **dict(case.a_files)})
        hub_files = {"ERRCAP.COM": self.errcap, "RC.BAT": _errorlevel_batch().replace("> %1", "> COM3"),
                     "EXIT.COM": EXIT_COM, "RUN.BAT": self._batch(case)}
        if case.stdin is not None:
            hub_files["I.TXT"] = case.stdin
        _run("mformat", "-C", "-f", "1440", "-i", str(hub), "::")
        _copy_in(str(hub), hub_files)
        make_disk(c_disk, dict(case.c_files))
        drives = ["-drive", f"file={floppy},format=raw,if=floppy,index=0",
                  "-drive", f"file={hub},format=raw,if=floppy,index=1",
                  "-drive", f"file={c_disk},format=raw,if=virtio,cache=unsafe"]
        if case.d_files is not None:
            make_disk(d_disk, dict(case.d_files), read_only=True)
            drives += ["-drive", f"file={d_disk},format=raw,if=virtio,cache=unsafe"]
        serial = [arg for port in ("e", "o", "s") for arg in ("-serial", f"file:{folder / (port + '.txt')}")]
        monitor_path = folder / "m.sock"
        command = [QEMU, "-m", "16", "-boot", "a", "-display", "none", "-no-reboot", "-nodefaults", "-vga", "std",
                   *drives, *serial, "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                   "-monitor", f"unix:{monitor_path},server,nowait"]
        with open(folder / "qemu.log", "wb") as log:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        screen, dumps = "", {}
        try:
            screen, dumps = self._drive(case, folder, process, monitor_path)
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()
        marks = (folder / "s.txt").read_bytes().split()[1:]  # after the start mark
        status: Union[int, str, None] = int(marks[0]) if marks else None
        if status is None and case.halts and process.returncode != 1:
            status = HALTED
        c_dir, a_dir = folder / "c", folder / "a"
        _copy_out(f"{c_disk}@@{DISK_OFFSET}", c_dir)
        _copy_out(str(floppy), a_dir)
        d_dir = None
        if case.d_files is not None:
            d_dir = folder / "d"
            _copy_out(f"{d_disk}@@{DISK_OFFSET}", d_dir)
        result = Result(case, (folder / "o.txt").read_bytes(), (folder / "e.txt").read_bytes(), status,
                        c_dir, a_dir, d_dir)
        result.screen = screen  # type: ignore[attr-defined]
        result.dumps = dumps  # type: ignore[attr-defined]
        return Boot(result, screen, dumps, process.returncode)

    def _drive(self, case: Case, folder: Path, process: subprocess.Popen,
               monitor_path: Path) -> Tuple[str, Dict[str, bytes]]:
        """Runs the case's steps through the monitor, then waits for the machine's end or the halt; returns
        the last screen and the memory dumps.

        A wait for a text reads the standard error file. A halting case is looked at in the processor once
        its output has stood still for settle seconds."""
        deadline = time.monotonic() + self.timeout
        outputs = [folder / f"{port}.txt" for port in ("e", "o", "s")]
        monitor = Monitor(monitor_path, deadline)
        screen_file = folder / "screen.bin"
        dumps: Dict[str, bytes] = {}

        def screen() -> str:
            monitor.command(f'pmemsave 0xb8000 4000 "{screen_file}"')
            return screen_text(screen_file.read_bytes())

        def shown(step: Step) -> bool:
            text = screen() if step.on_screen else outputs[0].read_bytes().decode("latin-1")
            return text.count(step.wait) >= step.count

        try:
            for step in case.keys:
                while step.wait and not shown(step):
                    if process.poll() is not None or time.monotonic() > deadline:
                        return (screen() if process.poll() is None else ""), dumps
                    time.sleep(0.02)
                if step.dump:
                    dump_file = folder / f"dump{len(dumps)}.bin"
                    monitor.command("stop")
                    monitor.command(f'pmemsave 0 1048576 "{dump_file}"')
                    monitor.command("cont")
                    dumps[step.dump] = dump_file.read_bytes()
                if step.eject:
                    monitor.command("eject -f floppy0")
                for name in key_names(step.keys):
                    monitor.command(f"sendkey {name} 30")
                    time.sleep(0.04)
            settled_since, seen, halted_polls = time.monotonic(), None, 0
            while process.poll() is None and time.monotonic() < deadline:
                now = tuple(path.stat().st_size for path in outputs)
                if now != seen:
                    seen, settled_since, halted_polls = now, time.monotonic(), 0
                elif (case.halts and time.monotonic() - settled_since >= self.settle
                      and outputs[2].read_bytes().startswith(START_MARK)):
                    halted_polls = halted_polls + 1 if self._halted_in_a_program(monitor) else 0
                    if halted_polls >= 2:
                        break
                time.sleep(0.05)
            if process.poll() is not None:
                return "", dumps
            last = screen()
            # A quit lets QEMU finish the disk writes under way; a kill could lose them.
            monitor.sock.sendall(b"quit\n")
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            return last, dumps
        except (ConnectionError, OSError):
            return "", dumps  # the machine ended while a command was on its way
        finally:
            monitor.close()

    @staticmethod
    def _halted_in_a_program(monitor: Monitor) -> bool:
        """The processor waits in a halt that never ends: HLT in a loop of STI, HLT and a jump back to them
        (FB F4 EB FC), as a program halts. A timed wait or a key wait halts in a loop that looks at the clock
        or the keyboard between its halts."""
        registers = monitor.command("info registers").decode("latin-1")
        cs = re.search(r"CS =[0-9a-f]{4} ([0-9a-f]{8})", registers)
        eip = re.search(r"EIP=([0-9a-f]{8})", registers)
        if "HLT=1" not in registers or not cs or not eip:
            return False
        where = int(cs.group(1), 16) + int(eip.group(1), 16) - 2
        words = monitor.command(f"xp /4bx {where:#x}").decode("latin-1").split()
        return [w.lower() for w in words if w.startswith("0x")][-4:] == HALT_LOOP

    @staticmethod
    def _batch(case: Case, hub: str = "B") -> str:
        lines = ["@echo off", "c:", "cd \\"] + _set_lines(case) + list(case.setup)
        run = _errcap_line(f"{hub}:\\ERRCAP.COM", "COM1", case)
        if case.stdin is not None:
            run += f" < {hub}:\\I.TXT"
        lines += ["echo %s> COM3" % START_MARK.decode(), run + " > COM2", f"call {hub}:\\RC.BAT"]
        if case.after:
            lines += ["c:"] + list(case.after)
        lines.append(f"{hub}:\\EXIT.COM")
        return "\r\n".join(lines) + "\r\n"
