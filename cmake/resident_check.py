#!/usr/bin/env python3
"""Proves that a DOS program's resident part refers to nothing above itself and the last act's room, and that its stack suffices.

The resident part (the .resident section of com.ld) is what stays of the
program while its last act runs a command: everything above it and its
room (.last_room) is given to the command and never runs again. So every
reference the linker resolved in .resident must land below the part's end
(the PSP, the start-up code, the part itself) or in the room; a size from
the linker script (DOS_LAST_STACK_SIZE) is a number, not a place. The
program is linked with --emit-relocs, so the relocations of the linked ELF
program still tell every reference: for each, the symbol must be one of the
part's or the room's (the room lies over the code above, so an address
alone would not tell), and an absolute one must write a place within it.

With --last-act ENTRY, every path of the resident code from ENTRY is
followed through its 16-bit instructions (objdump) for the stack it takes:
pushes, calls into the part, and at each INT the frames the interrupts put
on top (stack_depth.INTERRUPT_FRAMES). Until it loads SP from a register
it is on the program's stack, where it may push nothing (stack_depth.py
counts only its return address); from then on on the resident stack, whose
reserve, DOS_LAST_STACK_SIZE, must be at least twice the deepest path. SP
saved to memory and loaded back (around EXEC) counts as the depth saved;
any other change of SP, an indirect jump or call, or a loop that leaves
the stack deeper fails the check.

    resident_check.py [--name NAME] [--last-act ENTRY] PROGRAM.ELF
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stack_depth import INTERRUPT_FRAMES  # noqa: E402

ABSOLUTE = {"R_386_16": 2, "R_386_32": 4}
CONSTANTS = {"DOS_LAST_STACK_SIZE"}
SECTION = re.compile(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)")
SYMBOL = re.compile(r"^\s*\d+:\s+([0-9a-f]+)\s+\d+\s+\w+\s+\w+\s+\w+\s+(\S+)\s+(\S+)$")
RELOCATIONS = re.compile(r"^Relocation section '([^']+)'")
RELOCATION = re.compile(r"^([0-9a-f]+)\s+[0-9a-f]+\s+(R_386_\w+)\s+([0-9a-f]+)\s+(.*)$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(?:(?:rep|repz|repnz|repe|repne|cs|ds|es|ss|data32|addr32)\s+)*(\S+)\s*(.*)$")


def run(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True).stdout


def check_references(program, sections, symbols):
    """The references of .resident that land outside: [text]; and how many were checked.

    A reference is to a symbol of the part or of the room (a section's own
    name for a place in it), to the PSP or to a size; an absolute one must
    also write a place within that section (its end counts, as a bound).
    The room lies over the code above the part, so its addresses alone
    would tell nothing: the symbol's section decides."""
    ranges = {name: (address, address + size) for name, (address, _, size) in sections.items()
              if name in (".resident", ".last_room")}
    start, offset, _ = sections[".resident"]
    with open(program, "rb") as f:
        image = f.read()
    faults, checked, current = [], 0, None
    for line in run("readelf", "-W", "-r", program).splitlines():
        m = RELOCATIONS.match(line)
        if m:
            current = m.group(1)
            continue
        m = RELOCATION.match(line.strip())
        if current != ".rel.resident" or not m:
            continue
        at, kind, value, name = int(m.group(1), 16), m.group(2), int(m.group(3), 16), m.group(4).strip()
        checked += 1
        section = name if name in sections else symbols.get(name, (None, None))[1]
        if section == "ABS" and (name in CONSTANTS or value < 0x100):
            continue  # a size from the linker script, or the PSP
        if section not in ranges:
            faults.append("0x%04x refers to %s at 0x%04x in %s (%s)" % (at, name, value, section, kind))
        elif kind in ABSOLUTE:
            width = ABSOLUTE[kind]
            written = int.from_bytes(image[offset + at - start:offset + at - start + width], "little")
            low, high = ranges[section]
            if not low <= written <= high:
                faults.append("0x%04x refers to 0x%04x, outside %s, through %s (%s)" % (at, written, section, name,
                                                                                       kind))
    return faults, checked


def instructions(program, sections):
    """{address: (mnemonic, operands, next address)} of .resident, decoded as 16-bit code."""
    start, _, size = sections[".resident"]
    lines = run("objdump", "-d", "-m", "i8086", "--no-show-raw-insn", "-j", ".resident", program).splitlines()
    decoded = []
    for line in lines:
        m = INSTRUCTION.match(line)
        if m and ":" in line.split("\t")[0]:
            decoded.append((int(m.group(1), 16), m.group(2), m.group(3).split("#")[0].strip()))
    out = {}
    for i, (at, mnemonic, operands) in enumerate(decoded):
        following = decoded[i + 1][0] if i + 1 < len(decoded) else start + size
        out[at] = (mnemonic, operands, following)
    return out


def stack_depths(code, entry):
    """(deepest on the program's stack, deepest on the resident stack, the resident path's interrupt site)."""
    deepest = {"program": 0, "resident": 0}
    saved = {}

    def fail(at, why):
        sys.exit("resident_check: 0x%04x: %s" % (at, why))

    def target(at, operands):
        m = re.fullmatch(r"(?:0x)?([0-9a-f]+)(?: <.*>)?", operands)
        if not m:
            fail(at, "a jump or call to %r, which the check cannot follow" % operands)
        return int(m.group(1), 16)

    def follow(at, depth, stack, seen):
        """Follows one routine from at; returns at its ret (or a path's end)."""
        while True:
            if at not in code:
                fail(at, "a path leaves the resident code")
            key = (at, stack)
            if key in seen:
                if seen[key] != depth:
                    fail(at, "a loop leaves the stack %d bytes deeper" % (depth - seen[key]))
                return
            seen[key] = depth
            mnemonic, operands, following = code[at]
            deepest[stack] = max(deepest[stack], depth)
            operand_list = [o.strip() for o in operands.split(",")] if operands else []
            writes_sp = operand_list and operand_list[-1] == "%sp"
            if mnemonic.startswith("push"):
                depth += 4 if mnemonic.endswith("l") else 2
            elif mnemonic.startswith("pop"):
                depth -= 4 if mnemonic.endswith("l") else 2
            elif mnemonic.startswith("call"):
                follow(target(at, operands), depth + 2, stack, {})
            elif mnemonic.startswith("ret") or mnemonic.startswith("iret"):
                return
            elif mnemonic.startswith("jmp"):
                to = target(at, operands)
                if to == at:
                    return
                at = to
                continue
            elif mnemonic.startswith("j") or mnemonic.startswith("loop"):
                follow(target(at, operands), depth, stack, seen)
            elif mnemonic == "int":
                deepest[stack] = max(deepest[stack], depth + INTERRUPT_FRAMES)
            elif mnemonic.startswith("mov") and len(operand_list) == 2 and operand_list[0] == "%sp":
                saved[re.sub(r"^%[cdes]s:", "", operand_list[1])] = depth
            elif mnemonic.startswith("mov") and writes_sp:
                source = re.sub(r"^%[cdes]s:", "", operand_list[0])
                if source in saved:
                    depth = saved[source]
                elif source.startswith("%") and stack == "program":
                    stack, depth = "resident", 0
                else:
                    fail(at, "SP is loaded from %s, which the check cannot follow" % operand_list[0])
            elif writes_sp or mnemonic in ("enter", "leave") or mnemonic.startswith("lss"):
                fail(at, "SP is changed by %s %s, which the check cannot follow" % (mnemonic, operands))
            at = following

    follow(entry, 0, "program", {})
    return deepest["program"], deepest["resident"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--name", default="the program")
    p.add_argument("--last-act", metavar="ENTRY", help="the last act's entry, whose stack is checked")
    p.add_argument("program")
    a = p.parse_args()

    sections = {}
    numbers = {}  # a section's number: its name
    for line in run("readelf", "-W", "-S", a.program).splitlines():
        m = SECTION.match(line)
        if m:
            sections[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16), int(m.group(4), 16))
        m = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)", line)
        if m:
            numbers[m.group(1)] = m.group(2)
    if ".resident" not in sections:
        sys.exit("resident_check: %s has no .resident section" % a.program)
    if not any(name.startswith(".rel.") for name in sections):
        sys.exit("resident_check: %s holds no relocations: link it with --emit-relocs" % a.program)
    symbols = {}  # name: (value, the name of its section, or ABS)
    for line in run("readelf", "-W", "-s", a.program).splitlines():
        m = SYMBOL.match(line)
        if m:
            symbols.setdefault(m.group(3), (int(m.group(1), 16), numbers.get(m.group(2), m.group(2))))

    faults, checked = check_references(a.program, sections, symbols)
    start, _, size = sections[".resident"]
    room = sections.get(".last_room", (0, 0, 0))[2]
    print("%s: resident part %d bytes at 0x%04x, room %d bytes; %d references, %d outside" % (
        a.name, size, start, room, checked, len(faults)))
    if faults:
        sys.exit("%s: the resident part reaches above itself:\n  %s" % (a.name, "\n  ".join(faults)))

    if a.last_act:
        if a.last_act not in symbols or "DOS_LAST_STACK_SIZE" not in symbols:
            sys.exit("resident_check: %s has no %s or no DOS_LAST_STACK_SIZE" % (a.program, a.last_act))
        program_depth, depth = stack_depths(instructions(a.program, sections), symbols[a.last_act][0])
        reserve = symbols["DOS_LAST_STACK_SIZE"][0]
        print("%s: last act: %d bytes pushed on the program's stack; deepest resident stack %d bytes "
              "(interrupt frames %d included), reserve %d bytes" % (a.name, program_depth, depth, INTERRUPT_FRAMES,
                                                                   reserve))
        if program_depth:
            sys.exit("%s: the last act pushes on the program's stack before it moves to its own" % a.name)
        if reserve < 2 * depth:
            sys.exit("%s: the resident stack of %d bytes is less than twice the deepest (%d bytes)" % (
                a.name, reserve, depth))


if __name__ == "__main__":
    main()
