"""Only the host platform may include a system header: everything else is the same freestanding code on DOS."""
import os
import re
import unittest

SRC = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "src")
FREESTANDING = {"stddef.h", "stdint.h", "stdarg.h", "type_traits", "limits"}


class PlatformFence(unittest.TestCase):
    def test_no_system_header_outside_the_host_platform(self):
        strays = []
        for folder, _, files in os.walk(SRC):
            if os.path.relpath(folder, SRC).startswith(os.path.join("platform", "posix")):
                continue
            for name in files:
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for n, line in enumerate(f, 1):
                        m = re.match(r"\s*#\s*include\s*<([^>]+)>", line)
                        if m and m.group(1) not in FREESTANDING:
                            strays.append("%s:%d: %s" % (os.path.relpath(path, SRC), n, m.group(1)))
        self.assertEqual(strays, [])


if __name__ == "__main__":
    unittest.main()
