#!/usr/bin/env python3
"""test_pack.py: the packing of a DOS program's code and .data (cmake/dos_pack.py), on its model of start-up's unpacking.

The unpacking itself runs in every DOSBox test, as every DOS program of the
build starts by it; here the packer's tokens and its guard against an
unpacking that would overwrite packed bytes not yet read, with no DOSBox.
"""

import random
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "cmake"))
import dos_pack  # noqa: E402


def round_trip(data, lead=None):
    """Packs data and unpacks it in a model of memory: the packed bytes `lead` bytes above the output's
    start (by default past its end), the output from 0x100. Returns the packed bytes."""
    packed = dos_pack.encode(dos_pack.pack(data))
    start = 0x100
    at = start + (len(data) if lead is None else lead)
    memory = bytearray(at + len(packed))
    memory[at:] = packed
    reached = dos_pack.unpack(packed, memory, at, start)
    if reached != start + len(data) or bytes(memory[start:reached]) != data:
        raise AssertionError("unpacking does not give the bytes back")
    return packed


class Packing(unittest.TestCase):
    def test_each_kind_of_token_gives_the_bytes_back(self):
        rng = random.Random(1)
        noise = bytes(rng.randrange(256) for _ in range(3000))
        phrase = b"\x66\x67\x8b\x44\x24\x04\x66\xe8"
        cases = [
            ("nothing", b""),
            ("one byte", b"\x90"),
            ("runs longer than one token of literals or one copy", bytes(range(256)) * 2 + b"\0" * 500),
            ("noise only: literal runs of 128 and their rest", noise),
            ("copies at distances 256 and 257, one byte and a word", noise[:256] + noise[:40] + noise[:257] + noise[:40]),
            ("copies from far back", noise + bytes(40000) + noise[:300]),
            ("code-like repeats", b"".join(phrase[: 3 + i % 6] + bytes([i & 0xFF]) for i in range(2000))),
        ]
        for what, data in cases:
            with self.subTest(what):
                packed = round_trip(data)
                self.assertLessEqual(len(packed), len(data) + len(data) // 128 + 1)

    def test_repeats_pack_small(self):
        data = b"\x66\x67\x8b\x44\x24\x04" * 1000
        self.assertLess(len(round_trip(data)), len(data) // 20)

    def test_an_unpacking_that_overtakes_its_packed_bytes_is_refused(self):
        # Packed bytes right at the output's start: the first copy writes past
        # what has been read. With the lead the packer leaves, it passes.
        data = b"ab" * 400 + bytes(random.Random(2).randrange(256) for _ in range(400))
        with self.assertRaises(ValueError):
            round_trip(data, lead=0)
        round_trip(data, lead=len(data) - len(dos_pack.encode(dos_pack.pack(data))) + 64)

    def test_copies_from_the_constant_data_above_wrap_around_the_segment(self):
        # The constant data lies above the output; a far copy reaches it by a
        # distance taken modulo 64 KiB, as the unpacking's 16-bit subtraction
        # does, and stops at its end (what follows it in memory is not its).
        rng = random.Random(3)
        dictionary = bytes(rng.randrange(256) for _ in range(2000))
        noise = bytes(rng.randrange(256) for _ in range(300))
        data = dictionary[100:400] + noise + dictionary[1990:] + dictionary[:60] + dictionary[1500:1566]
        start, at = 0x100, 0x9000
        packed = dos_pack.encode(dos_pack.pack(data, start, dictionary, at))
        self.assertLess(len(packed), len(noise) + 40)
        memory = bytearray(at + len(dictionary))
        placed = at - len(packed)
        memory[placed:at] = packed
        memory[at:] = dictionary
        self.assertEqual(dos_pack.unpack(packed, memory, placed, start), start + len(data))
        self.assertEqual(bytes(memory[start:start + len(data)]), data)
        self.assertEqual(bytes(memory[at:]), dictionary)


if __name__ == "__main__":
    unittest.main()
