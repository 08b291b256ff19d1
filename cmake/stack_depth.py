#!/usr/bin/env python3
"""The deepest stack a DOS program can use, from g++'s call-graph files (-fcallgraph-info=su).

Each function's frame (return address included) is summed along every call
path from the entry; the deepest path is the program's depth. Calls through
the formatter's sink and the walk's readers are resolved by name (every
target a caller may reach through its pointer); an unknown indirect call, an
unbounded (alloca) frame or recursion fails the check, since the depth could
then not be bounded. On top of the deepest path comes what the interrupts
the program itself causes put on its stack: the INT 21h frame, and inside
it DOS's call of the critical-error handler with the program's registers
(DOS's call of the break handler, which calls no program code, takes less:
its own frame and one push).

    stack_depth.py --entry dos_start --entry-frame 4 --linker-script com.ld [--symbols ELF] FILE.ci...

With --symbols, a callee without a node of its own that the linked program
holds at the same address as a function with one (functions folded into
one, such as two identical length loops) takes that function's frame.

Prints the depth, the reserve (DOS_STACK_SIZE in the linker script) and the
deepest path; fails when the reserve is not at least twice the depth.
"""
import argparse
import re
import subprocess
import sys

# INT 21h frame (6), the critical-error handler's entry: the program's nine
# registers (18), DOS's own frame (6), the handler's push (2); EXEC's pushl (4).
# The break handler's entry (DOS's frame 6, its push 2) fits inside that.
INTERRUPT_FRAMES = 6 + 18 + 6 + 2 + 4
# The functions that call through a pointer, and every function that pointer
# can hold: the formatter's sinks, and the readers of the names database walk.
# The sink that breaks a message's lines (fit_put) writes into one of the
# sinks below it.
SINKS = ("buffer_put", "sink_put", "wrap_put", "fit_put")
WALK_READERS = ("lookup_judge", "number_judge")
# The walk's functions that call its reader, as the link-time optimiser
# leaves them (one inlined into another keeps the other's name).
WALK_CALLERS = ("namesfile_walk", "walk_blocks", "search", "hand_over", "choose_anchor")
INDIRECT_TARGETS = {"format_to": SINKS, "put_text": SINKS, "put_number": SINKS}
INDIRECT_TARGETS.update((fit, ("buffer_put", "sink_put")) for fit in ("fit_put", "fit_out", "fit_word"))
INDIRECT_TARGETS.update((caller, WALK_READERS) for caller in WALK_CALLERS)

# Functions written in assembly, which have no node: the bytes each puts on
# the stack, return address included. The last act's first half pushes
# nothing before it moves to the resident stack (cmake/resident_check.py
# follows it from there); take_back.S keeps three registers.
# The platform's endings (start.S) wipe a secret's traces through compiled
# code: ASM_CALLS names what each such function calls.
ASM_FRAMES = {"dos_last_act": 4, "dos_take_back": 4 + 3 * 4, "dos_drive_failed": 4}
ASM_CALLS = {"dos_take_back": {"dos_wipe_traces"}, "dos_drive_failed": {"dos_wipe_traces"}}

NODE = re.compile(r'node: \{ title: "([^"]*)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
FRAME = re.compile(r"\\n(\d+) bytes \(([a-z,]+)\)$")


def base_names(titles):
    """The bare function name of each title (a mangled name, with its file for a static one): format_to."""
    mangled = [t.rsplit(":", 1)[-1] for t in titles]
    out = subprocess.run(["c++filt"], input="\n".join(mangled), capture_output=True, text=True,
                         check=True).stdout.splitlines()
    names = {}
    for title, plain in zip(titles, out):
        head = plain.replace("(anonymous namespace)::", "").split("(")[0]
        names[title] = re.split(r"[ :*&]", head)[-1]
    return names


def load(files):
    frames, titles, calls = {}, set(), {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for title, label in NODE.findall(text):
            titles.add(title)
            m = FRAME.search(label)
            if m:
                if m.group(2) == "dynamic":
                    sys.exit("stack_depth: %s has an unbounded frame" % title)
                frames[title] = int(m.group(1))
        for source, target in EDGE.findall(text):
            calls.setdefault(source, set()).add(target)
    titles.discard("__indirect_call")
    for targets in calls.values():
        for target in targets & ASM_FRAMES.keys():
            titles.add(target)
            frames[target] = ASM_FRAMES[target]
    for caller, targets in ASM_CALLS.items():
        if caller in titles:
            calls[caller] = set(targets)
            titles |= targets
    return frames, base_names(sorted(titles)), calls


def nm_symbols(elf):
    """Each symbol of the ELF program with a value: name -> (address, nm's type letter)."""
    found = {}
    for line in subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            found[parts[2]] = (int(parts[0], 16), parts[1])
    return found


def linked_program(description):
    """A link step's command line (--symbols ELF, --name, the .COM): its
    arguments, the ELF program's symbols (name -> address) and the .COM's
    bytes."""
    p = argparse.ArgumentParser(description=description)
    p.add_argument("--symbols", required=True, help="the linked ELF program")
    p.add_argument("--name", default="the program")
    p.add_argument("com")
    a = p.parse_args()
    sym = {name: at for name, (at, _) in nm_symbols(a.symbols).items()}
    with open(a.com, "rb") as f:
        return a, sym, bytearray(f.read())


def folded(symbols, frames, calls):
    """Callee title -> the title with a frame that the program at symbols holds at the same address."""
    address = {name: at for name, (at, kind) in nm_symbols(symbols).items() if kind in "tTwW"}
    framed = {}
    for title in frames:
        framed.setdefault(address.get(title.rsplit(":", 1)[-1]), title)
    aliases = {}
    for targets in calls.values():
        for target in targets:
            at = address.get(target.rsplit(":", 1)[-1])
            if target not in frames and at is not None and at in framed:
                aliases[target] = framed[at]
    return aliases


def deepest(entry, frames, names, calls, aliases):
    by_name = {}
    for title, name in names.items():
        if title in frames:
            by_name.setdefault(name, []).append(title)
    memo, active = {}, set()

    def callees(title):
        for target in calls.get(title, ()):
            if target == "__indirect_call":
                if names.get(title) not in INDIRECT_TARGETS:
                    sys.exit("stack_depth: an indirect call in %s that this check does not know" % names[title])
                for callee in INDIRECT_TARGETS[names[title]]:
                    yield from by_name.get(callee, ())
            elif target in frames:
                yield target
            elif target in aliases:
                yield aliases[target]
            elif names.get(target) in by_name:  # a static function is named with its file
                yield from by_name[names[target]]
            else:
                sys.exit("stack_depth: %s calls %s, whose frame is unknown" % (names[title], names.get(target, target)))

    def depth(title):
        if title in memo:
            return memo[title]
        if title in active:
            sys.exit("stack_depth: %s is recursive" % names[title])
        active.add(title)
        best = (0, [])
        for callee in callees(title):
            d = depth(callee)
            if d[0] > best[0]:
                best = d
        active.discard(title)
        memo[title] = (frames[title] + best[0], [title] + best[1])
        return memo[title]

    roots = by_name.get(entry)
    if not roots:
        sys.exit("stack_depth: no function %s" % entry)
    return depth(roots[0])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--entry", required=True)
    p.add_argument("--entry-frame", type=int, default=0, help="bytes the start-up code puts below the entry")
    p.add_argument("--linker-script", required=True)
    p.add_argument("--name", default="the program")
    p.add_argument("--symbols", help="the linked ELF program, for functions folded into one")
    p.add_argument("files", nargs="+")
    a = p.parse_args()
    frames, names, calls = load(a.files)
    aliases = folded(a.symbols, frames, calls) if a.symbols else {}
    total, path = deepest(a.entry, frames, names, calls, aliases)
    depth = a.entry_frame + total + INTERRUPT_FRAMES
    with open(a.linker_script) as f:
        m = re.search(r"\bDOS_STACK_SIZE\s*=\s*(\d+)\s*;", f.read())
    if not m:
        sys.exit("stack_depth: no DOS_STACK_SIZE in %s" % a.linker_script)
    reserve = int(m.group(1))
    print("%s: deepest stack %d bytes (calls %d, start-up %d, interrupt frames %d), reserve %d bytes" % (
        a.name, depth, total, a.entry_frame, INTERRUPT_FRAMES, reserve))
    print("%s: deepest path: %s" % (a.name, " > ".join("%s %d" % (names[t], frames[t]) for t in path)))
    if reserve < 2 * depth:
        sys.exit("%s: the stack reserve of %d bytes is less than twice the deepest stack (%d bytes)" % (
            a.name, reserve, depth))


if __name__ == "__main__":
    main()
