"""The benchmark's names database generator: a file that would make a benchmark measure the wrong thing fails here.

The lookup benchmark relies on the address of the last line occurring
nowhere else (or the lookup stops early and looks fast), on every PC having
a name of its own, and on the same seed giving the same bytes.
"""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import gen_db  # noqa: E402


class GeneratedDatabase(unittest.TestCase):
    def test_sizes_and_seeds(self):
        for lines, seed in ((1000, 1), (100000, 2)):
            with self.subTest(lines=lines, seed=seed):
                data, name, address = gen_db.generate(lines, seed)
                self.assertEqual(data, gen_db.generate(lines, seed)[0])
                self.assertNotEqual(data, gen_db.generate(lines, seed + 1)[0])
                self.assertEqual(data.count(b"\n"), lines)
                self.assertTrue(data.endswith(("%s\t\t%s\r\n" % (name, address)).encode()))
                text = data.upper()
                self.assertEqual(text.count(address.encode()), 1)
                names = [line.split()[0] for line in text.splitlines()
                         if line.strip() and not line.strip().startswith(b"#")]
                self.assertEqual(len(names), len(set(names)), "two PCs with one name")
                self.assertRegex(text, re.compile(rb"^\s*LAB\d\d\s", re.M))  # the room the numbering scan reads
                self.assertRegex(data, re.compile(rb"^\s*#", re.M))           # comments
                self.assertIn(b"\r\n\r\n", data)                              # blank lines
                self.assertRegex(data, rb"[0-9A-Fa-f]{12}\t# ")               # remarks behind entries
                self.assertNotEqual(data, text)                               # lower case somewhere

    def test_one_makers_addresses_and_a_last_address_given(self):
        for last in ("00A0C9A0B0C0", "0012AB34CD56"):
            with self.subTest(last=last):
                data, name, address = gen_db.generate(5000, makers=["00A0C9"], last_address=last)
                self.assertEqual(address, last)
                self.assertTrue(data.endswith(("%s\t\t%s\r\n" % (name, last)).encode()))
                text = data.upper()
                self.assertEqual(text.count(last.encode()), 1)
                makers = set(re.findall(rb"\b([0-9A-F]{6})[0-9A-F]{6}\b", text[:-len(last) - 2]))
                self.assertEqual(makers, {b"00A0C9"})


if __name__ == "__main__":
    unittest.main()
