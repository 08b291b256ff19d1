#!/usr/bin/env python3
"""test_names_addresses.py: address notations and a '%' in a name with ONBNAME.COM in headless DOSBox.

The batch file's lines are judged by DOS's own batch rule: a second session
runs them with SET turned into ECHO (DOSBox's SET expands a '%' once more
than DOS does; its ECHO follows the DOS rule), so the output is the value a
CALL of the batch file gives its variable.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import TITLE, batch_file, changing, computer_name_is, reading

READING = reading("C:\\WINDOWS\\NetNames.db")
DATABASE = (b"# lab 45\r\n"
            b"LAB45  00-A0-C9-B9-21-52\r\n"
            b"lab46  00a0.c9b9.0046   # by the door\r\n"
            b"50%1OFF\t\t00A0C9000050\r\n"
            b"PC%PATH%\t\t00A0C9000051\r\n")


def pc(name, hwa):
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "REGEDIT.COM": BUILD / "REGEDIT.COM",
             "WINDOWS/NETNAMES.DB": DATABASE, "TEMP/KEEP.TXT": b""}
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": hwa}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, stdin=b"\r\n", name=name)


CASES = [
    pc("dashed", "00A0C9B92152"),
    pc("dotted", "00-A0-C9-B9-00-46"),
    pc("percent_digit", "00A0C9000050"),
    pc("percent_variable", "00A0C9000051"),
]
RESULTS = {}


def echoed(batch):
    """What DOS makes of each SET line's value: the lines as ECHO lines, run by the interpreter."""
    return batch.replace(b"SET CHN=", b"@ECHO ").replace(b"SET HWA=", b"@ECHO ")


def setUpModule():
    runner = run_module_cases(CASES, RESULTS)
    echo_cases = [Case("Z:\\COMMAND.COM /C C:\\ECHOED.BAT", name=name,
                       c_files={"ECHOED.BAT": echoed(r.read("C", "\\TEMP\\ONBNAME.BAT") or b"")})
                  for name, r in RESULTS.items()]
    for case, result in zip(echo_cases, runner.run(echo_cases)):
        RESULTS[case.name + "_echo"] = result


class NamesAndAddressesInDosBox(unittest.TestCase):
    def test_joined_notations_are_found(self):
        for case, hwa, name in [("dashed", "00A0C9B92152", "LAB45"), ("dotted", "00-A0-C9-B9-00-46", "LAB46")]:
            with self.subTest(case):
                r = RESULTS[case]
                self.assertEqual(r.status, 0, (r.stdout, r.stderr))
                self.assertEqual(r.stdout, TITLE + READING + computer_name_is(name) + changing(name))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(name, hwa))

    def test_a_call_of_the_batch_file_gives_the_exact_name(self):
        for case, name, written in [("percent_digit", b"50%1OFF", b"50%%1OFF"),
                                    ("percent_variable", b"PC%PATH%", b"PC%%PATH%%")]:
            with self.subTest(case):
                r = RESULTS[case]
                self.assertEqual(r.status, 0, (r.stdout, r.stderr))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(written, r.case.env["HWA"]))
                echo = RESULTS[case + "_echo"]
                self.assertEqual(echo.stdout, name + b"\r\n" + r.case.env["HWA"].encode() + b"\r\n")


if __name__ == "__main__":
    unittest.main()
