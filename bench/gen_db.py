#!/usr/bin/env python3
"""Writes a realistic names database of a given number of lines, the same for the same seed.

A site's file as it grows over the years: a header, one section a room with
a comment line (sometimes indented), blank lines between sections, entries
as the program writes them (NAME, two tabs, ADDRESS, CR LF) mixed with hand
edits (spaces, lower case names or addresses, leading blanks, remarks behind
the address, retired PCs commented out, the odd line ending in a bare LF).
One room uses the prefix LAB, with gaps, so a numbering scan for LAB has
work to do. The last line is the entry of one more PC, whose address occurs
nowhere else in the file: a lookup for it reads the whole file.

The addresses come from ten common makers, or from the makers given (one
maker's addresses: a site that bought its PCs in one lot); the last line's
address is a random one of them, or the one given.

Usage: gen_db.py LINES OUTPUT [--seed N] [--maker XXXXXX ...] [--last ADDRESS];
prints the last line's name and address.
"""
import argparse
import random
import sys

VENDORS = ["00A0C9", "0060B0", "00C04F", "0020AF", "00104B", "0080C8", "00E018", "0050BA", "004005", "00AA00"]
REMARKS = ["by the window", "teacher's desk", "new board 2019", "spare", "moved from room 12",
           "monitor broken", "DO NOT REIMAGE", "dual boot", "scanner attached", "loan pool"]
ROOM_KINDS = ["lab", "library", "office", "classroom", "workshop", "staff room", "studio"]
LAB_PREFIX = "LAB"


class Generator:
    def __init__(self, seed, makers=None):
        self.rng = random.Random(seed)
        self.makers = makers or VENDORS
        self.addresses = set()

    def below(self, n):
        return self.rng.randrange(n)

    def chance(self, p):
        return self.rng.random() < p

    def address(self):
        while True:
            a = self.rng.choice(self.makers) + "%06X" % self.rng.getrandbits(24)
            if a not in self.addresses:
                self.addresses.add(a)
                return a

    def entry(self, name, address):
        """One entry line, in one of the forms people and the program write."""
        r = self.rng.random()
        if r < 0.60:
            return "%s\t\t%s" % (name, address)                       # as the program appends it
        if r < 0.72:
            return "%-12s %s" % (name.lower(), address)              # typed on the server
        if r < 0.80:
            return "%s\t%s" % (name.capitalize(), address.lower())   # mixed case, one tab
        if r < 0.90:
            return "%s\t\t%s\t# %s" % (name, address, self.rng.choice(REMARKS))
        if r < 0.95:
            return "  %s  %s   " % (name, address)                   # leading and trailing blanks
        return "#%s\t\t%s\t# retired" % (name, address)              # a PC taken out of service

    def room(self, prefix, title, size):
        lines = []
        if self.chance(0.5):
            lines.append("")
        lines.append(("   # %s" if self.chance(0.2) else "# %s") % title)
        number = 0
        for _ in range(size):
            number += 1 + (1 if self.chance(0.1) else 0)             # gaps: PCs that left
            if number > 511:
                break
            lines.append(self.entry("%s%02d" % (prefix, number), self.address()))
        return lines

    def lines(self, count, last_address=None):
        if last_address:
            self.addresses.add(last_address)  # the other lines never take it
        out = ["# NetNames.db: computer names of the lab PCs, one PC a line",
               "# name<TAB><TAB>hardware address   (a '#' starts a remark)", ""]
        room = 0
        lab_done = False
        while len(out) < count - 1:
            room += 1
            if not lab_done and room == 3:
                out += self.room(LAB_PREFIX, "main lab, ground floor", 70)
                lab_done = True
                continue
            building = "ABCDEFGH"[room // 1000 % 8]                  # unique up to 8000 rooms
            prefix = "%s%03d-" % (building, room % 1000)
            kind = self.rng.choice(ROOM_KINDS)
            out += self.room(prefix, "building %s, room %d (%s)" % (building, room % 1000, kind),
                             8 + self.below(50))
        del out[count - 1:]
        last_name, last_address = "NEWPC01", last_address or self.address()
        out.append("%s\t\t%s" % (last_name, last_address))
        return out, last_name, last_address


def generate(count, seed=1, makers=None, last_address=None):
    """(bytes of the file, name and address on its last line).

    makers: the first six digits of every address (default: ten common makers);
    last_address: the address of the last line (twelve digits, upper case)."""
    if count < 1:
        raise ValueError("a names database needs at least one line")
    if last_address is not None and not (len(last_address) == 12 and last_address == last_address.upper()):
        raise ValueError("the last address is twelve digits in upper case: %r" % last_address)
    gen = Generator(seed, makers)
    lines, name, address = gen.lines(count, last_address)
    ends = ["\n" if gen.chance(0.02) else "\r\n" for _ in lines]
    text = "".join(line + end for line, end in zip(lines, ends))
    return text.encode("ascii"), name, address


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("lines", type=int)
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--maker", action="append", help="the first six digits of every address (repeatable)")
    parser.add_argument("--last", help="the address of the last line")
    args = parser.parse_args()
    data, name, address = generate(args.lines, args.seed, args.maker, args.last)
    with open(args.output, "wb") as f:
        f.write(data)
    print(name, address)
    return 0


if __name__ == "__main__":
    sys.exit(main())
