#!/usr/bin/env python3
"""test_resident_check.py: cmake/resident_check.py refuses a resident part that reaches above itself or whose stack is not bounded.

Each case links a small 16-bit program of its own (GNU as and ld, as the
DOS build links) with a .resident section, a room and code above them, and
runs the check on it: a part that keeps to itself and its room passes; one
that refers to the code above, pushes on the program's stack, pushes in a
loop, or needs more than half its reserve is refused, with the reason.
"""

import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "cmake" / "resident_check.py"

LINKER_SCRIPT = """\
OUTPUT_FORMAT(elf32-i386)
ENTRY(start)
DOS_LAST_STACK_SIZE = %(reserve)d;
SECTIONS
{
    . = 0x100;
    .start : { *(.text.start) }
    .resident : { *(.text.resident) . = ALIGN(16); }
    .text : { *(.text) }
    .last_room ADDR(.resident) + SIZEOF(.resident) (NOLOAD) : { *(.last_room) }
    /DISCARD/ : { *(.note*) }
}
"""

# The parts: the program's entry, the last act's first half (which moves to
# its stack by loading SP from a register) and its second half, and code
# above the part.
SOURCE = """\
    .code16
    .section .text.start, "ax", @progbits
    .globl start
start:
    call    last_act
    .section .text.resident, "ax", @progbits
    .globl last_act
last_act:
%(first_half)s
    movw    $room + 64, %%ax
    addw    $DOS_LAST_STACK_SIZE, %%ax
    movw    %%ax, %%sp
%(second_half)s
    movw    $0x4C00, %%ax
    int     $0x21
helper:
    pushw   %%bx
    int     $0x21
    popw    %%bx
    ret
    .text
above:
    ret
    .globl above_global
above_global:
    ret
    .section .last_room, "aw", @nobits
room:
    .skip   64
"""


def check(first_half="", second_half="    call    helper", reserve=512):
    """The check's status and output on the program the parts make."""
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        (work / "part.S").write_text(SOURCE % {"first_half": textwrap.indent(first_half, ""),
                                               "second_half": second_half})
        (work / "part.ld").write_text(LINKER_SCRIPT % {"reserve": reserve})
        subprocess.run(["gcc", "-m16", "-c", str(work / "part.S"), "-o", str(work / "part.o")], check=True)
        subprocess.run(["ld", "-m", "elf_i386", "--emit-relocs", "-T", str(work / "part.ld"),
                        str(work / "part.o"), "-o", str(work / "part.elf")], check=True)
        # The check wants to see the main code's relocations too.
        run = subprocess.run([sys.executable, str(CHECK), "--name", "PART", "--last-act", "last_act",
                              str(work / "part.elf")], capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr


class ResidentCheck(unittest.TestCase):
    def test_a_part_that_keeps_to_itself_passes(self):
        status, said = check()
        self.assertEqual(status, 0, said)
        self.assertRegex(said, r"PART: resident part \d+ bytes at 0x\w+, room 64 bytes; \d+ references, 0 outside")
        # The deepest path: the call and the push in the helper, then its INT.
        self.assertIn("deepest resident stack 40 bytes (interrupt frames 36 included), reserve 512 bytes", said)

    def test_refusals(self):
        cases = [
            # (first half, second half, reserve, what the check says)
            ("", "    call    helper\n    movw    $above, %ax", 512, "refers to .text at"),
            ("", "    call    above_global", 512, "refers to above_global"),
            ("", "    movw    room + 200, %ax", 512, "outside .last_room"),
            ("    pushw   %ax", "    call    helper", 512, "pushes on the program's stack"),
            ("", "1:  pushw   %ax\n    jmp     1b", 512, "a loop leaves the stack 2 bytes deeper"),
            ("", "    call    helper", 78, "less than twice the deepest (40 bytes)"),
            ("", "    addw    $2, %sp", 512, "SP is changed by add"),
            ("", "    jmp     *%bx", 512, "cannot follow"),
        ]
        for first, second, reserve, reason in cases:
            with self.subTest(reason):
                status, said = check(first, second, reserve)
                self.assertNotEqual(status, 0, said)
                self.assertIn(reason, said)


if __name__ == "__main__":
    unittest.main()
