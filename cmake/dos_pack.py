#!/usr/bin/env python3
"""dos_pack.py: packs the constant data, the code and .data of a linked DOS .COM program, which its start-up unpacks (start.S).

    dos_pack.py --symbols PROGRAM.ELF [--name NAME] FILE.COM

FILE.COM is the flat image as linked (com.ld): the start-up code, the
resident part and the constant data first, then the code and .data
(__packed_load up to the end of the file) as they lie in memory from
__unpacked_start. Both are replaced, in place, by the packed code and
.data, then the packed constant data, each behind a word with the count of
its packed bytes; the constant data's count and place in the file also go
into dos_rodata_packed and dos_rodata_packed_at (start.S), where start-up
and the take-back after each command (take_back.S) find them. In the
packed bytes a byte 00..7F is followed by that many literal bytes and one
more; 80..BF stands for a copy of 2 + its low six bits bytes from a
distance of 1 + the byte that follows (1..256); C0..FF for a copy of 3 +
its low six bits bytes from the distance in the word that follows. The
unpacking subtracts a distance in 16 bits, so such a word may also reach
up, past the segment's wrap, into the constant data, which lies in place
above the code and .data while they unpack: code that goes with the
constant data (OS_TRANSIENT_CODE) serves as a dictionary of the packed
code's sequences. The packing is the shortest in that form, and of those
the one with the fewest tokens.

Start-up first moves the packed constant data up to end DOS_UNPACK_LEAD
bytes past __rodata_end, then the packed code and .data up to end at
__rodata_start; then it unpacks the constant data in place from
__rodata_start, as the take-back does too, and the code and .data from
__unpacked_start upwards. The packing is refused (and the build fails)
when a move would overwrite what it has not yet read (a move from the last
byte down must go up, or stay, over nothing still to move), or an
unpacking a packed byte not yet read.
"""
import os
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stack_depth import linked_program  # noqa: E402

SHORT_MAX, FAR_MAX = 2 + 63, 3 + 63
LITERALS_MAX = 128
CANDIDATES = 1 << 20  # earlier places of the same two bytes tried for each match: all of them
BYTE = 1 << 20    # a packed byte outweighs any number of tokens


def matches(data, start=0, dictionary=b"", dictionary_at=0):
    """For each place, the longest copy of a distance within 256 and the longest of any distance.

    data lies from start; dictionary (the constant data, in place before the
    unpacking begins) from dictionary_at, above it: a far copy may come from
    there, its distance taken modulo 64 KiB as the unpacking's 16-bit
    subtraction takes it."""
    seen = defaultdict(list)
    near, far = [(0, 0)] * len(data), [(0, 0)] * len(data)
    whole = dictionary + data
    base = len(dictionary)
    for j in range(base - 1):
        seen[whole[j:j + 2]].append(j)
    for i in range(len(data) - 1):
        at = base + i
        key = whole[at:at + 2]
        best_near, best_far = (0, 0), (0, 0)
        for j in reversed(seen[key][-CANDIDATES:]):
            if j >= base:
                distance, limit = at - j, FAR_MAX
                if distance > 0xFFFF:
                    continue
            else:
                distance = (start + i - dictionary_at - j) & 0xFFFF
                limit = min(FAR_MAX, base - j)  # a copy from the dictionary stays in it
                if distance == 0:
                    continue
            n = 0
            while n < limit and at + n < len(whole) and whole[j + n] == whole[at + n]:
                n += 1
            if j >= base and distance <= 256 and n > best_near[0]:
                best_near = (min(n, SHORT_MAX), distance)
            if n > best_far[0]:
                best_far = (n, distance)
            if best_far[0] == FAR_MAX and best_near[0] >= min(SHORT_MAX, best_far[0]):
                break  # no longer copy exists, near or far
        near[i], far[i] = best_near, best_far
        seen[key].append(at)
    return near, far


def pack(data, start=0, dictionary=b"", dictionary_at=0):
    """The shortest packing of data, as a list of tokens: ("literals", bytes) or ("copy", length, distance).
    Of packings as short, the one with the fewest tokens: each token costs the unpacking a round of its loop."""
    n = len(data)
    near, far = matches(data, start, dictionary, dictionary_at)
    cost = [0] * (n + 1)  # the bytes, weighed above any count of tokens, and the tokens
    step = [None] * (n + 1)
    for i in range(n - 1, -1, -1):
        best = None
        for k in range(1, min(LITERALS_MAX, n - i) + 1):
            c = cost[i + k] + BYTE * (1 + k) + 1
            if best is None or c < best[0]:
                best = (c, ("literals", k))
        for (length, distance), least, size in ((near[i], 2, 2), (far[i], 3, 3)):
            for m in range(least, length + 1):
                c = cost[i + m] + BYTE * size + 1
                if c < best[0]:
                    best = (c, ("copy", m, distance))
        cost[i], step[i] = best
    tokens, i = [], 0
    while i < n:
        token = step[i]
        tokens.append(("literals", data[i:i + token[1]]) if token[0] == "literals" else token)
        i += token[1]
    return tokens


def encode(tokens):
    out = bytearray()
    for token in tokens:
        if token[0] == "literals":
            out.append(len(token[1]) - 1)
            out += token[1]
        elif token[2] <= 256 and token[1] <= SHORT_MAX:
            out += bytes([0x80 | (token[1] - 2), token[2] - 1])
        else:
            out += bytes([0xC0 | (token[1] - 3), token[2] & 0xFF, token[2] >> 8])
    return bytes(out)


def unpack(packed, into, at, start):
    """start.S's unpacking, on a model of memory: packed lies in `into` at `at`; output from `start`.
    Fails (ValueError) when a byte would be written over one not yet read: after each token, what is
    written must end at or below the next byte to read (a copy writes only once its token is read)."""
    i, o, end = at, start, at + len(packed)
    while i < end:
        token = into[i]
        i += 1
        if token < 0x80:
            count = token + 1  # each byte is read before it is written, at or below where it was
            into[o:o + count] = into[i:i + count]
            i += count
            o += count
        else:
            if token & 0x40:
                length, distance = (token & 0x3F) + 3, into[i] | into[i + 1] << 8
                i += 2
            else:
                length, distance = (token & 0x3F) + 2, into[i] + 1
                i += 1
            for _ in range(length):
                into[o] = into[(o - distance) & 0xFFFF]
                o += 1
        if o > i:
            raise ValueError("the unpacking overtakes the packed bytes")
    return o


def main():
    a, sym, image = linked_program("Packs the code, .data and constant data of the program in its file.")
    image = bytes(image)
    base = 0x100
    load, start, end = sym["__packed_load"], sym["__unpacked_start"], sym["__unpacked_end"]
    rodata_load, rodata_start, rodata_end = sym["__rodata_load"], sym["__rodata_start"], sym["__rodata_end"]
    lead, count_at, place_at = sym["DOS_UNPACK_LEAD"], sym["dos_rodata_packed"] - base, sym["dos_rodata_packed_at"] - base
    if load - base + (end - start) != len(image) or load != rodata_load + rodata_end - rodata_start:
        sys.exit("dos_pack: %s: the file does not end with the constant data, the code and .data as linked" % a.name)
    if not all(0 <= at <= at + 2 <= rodata_load - base for at in (count_at, place_at)):
        sys.exit("dos_pack: %s: dos_rodata_packed and dos_rodata_packed_at must lie before the constant data" % a.name)
    rodata = image[rodata_load - base:load - base]
    data = image[load - base:]
    packed_rodata = encode(pack(rodata))
    # The constant data lies unpacked in place, above, all the while the
    # code unpacks: far copies may take from it.
    packed = encode(pack(data, start, rodata, rodata_start))
    if max(len(packed), len(packed_rodata)) > 0xFFFF or rodata_end + lead > 0x10000:
        sys.exit("dos_pack: %s: more than 64 KiB" % a.name)
    # Start-up's order (start.S), on a model of memory. The file, from the
    # constant data's place in it: the packed code and .data, then the
    # packed constant data, each behind its count. The packed constant data
    # moves up, from its last byte down, to end `lead` bytes past the
    # constant data's end; the packed code and .data likewise to end at the
    # constant data's place, below it; then each is unpacked.
    placed = rodata_load + 2
    placed_rodata = placed + len(packed) + 2
    moved = rodata_start - len(packed)
    moved_rodata = rodata_end + lead - len(packed_rodata)
    if moved_rodata < placed_rodata:
        sys.exit("dos_pack: %s: the packed constant data would move down, over itself" % a.name)
    if moved < placed or rodata_start > moved_rodata:
        sys.exit("dos_pack: %s: the packed code and .data would move down, over themselves or the packed constant"
                 " data" % a.name)
    memory = bytearray(rodata_end + lead)
    memory[moved:rodata_start] = packed
    memory[moved_rodata:rodata_end + lead] = packed_rodata
    try:
        if unpack(packed_rodata, memory, moved_rodata, rodata_start) != rodata_end or \
                bytes(memory[rodata_start:rodata_end]) != rodata:
            sys.exit("dos_pack: %s: unpacking does not give the constant data back" % a.name)
        reached = unpack(packed, memory, moved, start)
    except ValueError as e:
        sys.exit("dos_pack: %s: %s" % (a.name, e))
    if reached != end or bytes(memory[start:end]) != data:
        sys.exit("dos_pack: %s: unpacking does not give the code and .data back" % a.name)
    head = bytearray(image[:rodata_load - base])
    head[count_at:count_at + 2] = len(packed_rodata).to_bytes(2, "little")
    head[place_at:place_at + 2] = (placed_rodata - base).to_bytes(2, "little")
    with open(a.com, "wb") as f:
        f.write(bytes(head) + len(packed).to_bytes(2, "little") + packed +
                len(packed_rodata).to_bytes(2, "little") + packed_rodata)
    print("%s: %d bytes of constant data packed into %d, %d of code and .data into %d" % (
        a.name, len(rodata), len(packed_rodata), len(data), len(packed)))


if __name__ == "__main__":
    main()
