#!/usr/bin/env python3
"""rodata_sum.py: writes the sum of a DOS program's constant data into its file, where take_back.S checks it.

    rodata_sum.py --symbols PROGRAM.ELF [--name NAME] FILE.COM

After each command the program reads its constant data again from its own
file (take_back.S); a file changed meanwhile (a new release copied over it,
of the same size or not) must not pass for it. The constant data lies in the
file from __rodata_load, __rodata_size bytes, as linked: this runs before
the packing (cmake/dos_pack.py), and the take-back sums what it has
unpacked; the sum is two
running 16-bit sums, of the bytes and of the first sum after each byte, the
second kept, and goes into the word dos_rodata_sum (start.S), which lies in
the start-up code, never packed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stack_depth import linked_program  # noqa: E402

BASE = 0x100  # a .COM file is loaded at offset 0x100 of its segment


def rodata_sum(data):
    first = second = 0
    for byte in data:
        first = (first + byte) & 0xFFFF
        second = (second + first) & 0xFFFF
    return second


def main():
    a, sym, image = linked_program("Patches the sum of the constant data into the program.")
    load, size, at = sym["__rodata_load"] - BASE, sym["__rodata_size"], sym["dos_rodata_sum"] - BASE
    if not 0 <= at <= at + 2 <= load or load + size > len(image):
        sys.exit("rodata_sum: %s: the sum's word must lie before the constant data, both in the file" % a.name)
    image[at:at + 2] = rodata_sum(image[load:load + size]).to_bytes(2, "little")
    with open(a.com, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
