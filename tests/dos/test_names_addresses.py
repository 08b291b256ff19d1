#!/usr/bin/env python3
"""test_names_addresses.py: address notations, addresses refused, and a '%' in a name with ONBNAME.COM in headless DOSBox.

The batch file's lines are judged by DOS's own batch rule: a second session
runs them with SET turned into ECHO (DOSBox's SET expands a '%' once more
than DOS does; its ECHO follows the DOS rule), so the output is the value a
CALL of the batch file gives its variable.
"""

import unittest

from dosbox import BUILD, Case, run_module_cases
from expected import (PAUSE, TITLE, batch_file, changing, computer_name_is, digit_count, hwa_refused, mixed,
                      NO_NOTATION, reading)

READING = reading("C:\\WINDOWS\\NetNames.db")
DATABASE = (b"# lab 45\r\n"
            b"LAB45  00-A0-C9-B9-21-52\r\n"
            b"lab46  00a0.c9b9.0046   # by the door\r\n"
            b"50%1OFF\t\t00A0C9000050\r\n"
            b"PC%PATH%\t\t00A0C9000051\r\n"
            b"LAB52  00A0-C9B9-0052\r\n"
            b"LAB53  00A0C9123456\r\n")


def pc(name, hwa, database=DATABASE):
    files = {"ONBNAME.COM": BUILD / "ONBNAME.COM", "REGEDIT.COM": BUILD / "REGEDIT.COM",
             "WINDOWS/NETNAMES.DB": database, "TEMP/KEEP.TXT": b""}
    env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP", "HWA": hwa}
    return Case("C:\\ONBNAME.COM", c_files=files, env=env, stdin=b"\r\n", name=name)


CASES = [
    pc("dashed", "00A0C9B92152"),
    pc("dotted", "00-A0-C9-B9-00-46"),
    pc("percent_digit", "00A0C9000050"),
    pc("percent_variable", "00A0C9000051"),
    pc("groups_dashed", "00:a0:c9:b9:00:52"),
    pc("groups_dashed_hwa", "00A0-C912-3456"),
    # A byte order mark at the start is no part of the first line's name.
    pc("mark", "00A0C9B92152", b"\xef\xbb\xbfLAB45  00-A0-C9-B9-21-52\r\n"),
]
# Addresses that are no address: refused before the database is read.
REFUSED = [("0A0C9123456", digit_count(11)), ("00-A0:C9-65-43-25", mixed("-", ":")),
           ("00A0C912-3456", NO_NOTATION)]
CASES += [pc("refused%d" % k, hwa) for k, (hwa, _) in enumerate(REFUSED)]
RESULTS = {}


def echoed(batch):
    """What DOS makes of each SET line's value: the lines as ECHO lines, run by the interpreter."""
    return batch.replace(b"SET CHN=", b"@ECHO ").replace(b"SET HWA=", b"@ECHO ")


def setUpModule():
    runner = run_module_cases(CASES, RESULTS)
    echo_cases = [Case("Z:\\COMMAND.COM /C C:\\ECHOED.BAT", name=name,
                       c_files={"ECHOED.BAT": echoed(r.read("C", "\\TEMP\\ONBNAME.BAT") or b"")})
                  for name, r in RESULTS.items() if name.startswith("percent")]
    for case, result in zip(echo_cases, runner.run(echo_cases)):
        RESULTS[case.name + "_echo"] = result


class NamesAndAddressesInDosBox(unittest.TestCase):
    def test_every_notation_from_hwa_and_in_the_file(self):
        for case, hwa, name in [("dashed", "00A0C9B92152", "LAB45"), ("dotted", "00-A0-C9-B9-00-46", "LAB46"),
                                ("mark", "00A0C9B92152", "LAB45"),
                                ("groups_dashed", "00:a0:c9:b9:00:52", "LAB52"),
                                ("groups_dashed_hwa", "00A0-C912-3456", "LAB53")]:
            with self.subTest(case):
                r = RESULTS[case]
                self.assertEqual(r.status, 0, (r.stdout, r.stderr))
                self.assertEqual(r.stdout, TITLE + READING + computer_name_is(name) + changing(name))
                self.assertEqual(r.read("C", "\\TEMP\\ONBNAME.BAT"), batch_file(name, hwa))

    def test_an_address_that_is_none_is_refused(self):
        # 0A0C9123456 (a dropped leading zero) would take LAB53's name.
        for k, (hwa, reason) in enumerate(REFUSED):
            with self.subTest(hwa):
                r = RESULTS["refused%d" % k]
                self.assertEqual((r.status, r.stdout, r.stderr), (255, TITLE, hwa_refused(hwa, reason) + PAUSE))
                self.assertIsNone(r.read("C", "\\TEMP\\ONBNAME.BAT"))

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
