#!/usr/bin/env python3
"""test_platform.py: the DOS platform layer, driven by DOSPROBE.COM in headless DOSBox.

Takes DOSPROBE.COM and ERRCAP.COM from the build folder (dosbox.BUILD:
$ONBNAME_BUILD, or else build/ in this checkout); builds nothing. All cases
run in one DOSBox session (the halting ones in sessions of their own),
started once for the whole module.
"""

import re
import shutil
import tempfile
import unittest

from dosbox import BUILD, HALTED, Case, DosBox
from expected import NO_START, PAUSE

PROBE = BUILD / "DOSPROBE.COM"
ERRCAP = BUILD / "ERRCAP.COM"
PROBE_PATH = "C:\\DOSPROBE.COM"

CASES = {}


def case(name, args, c_files=None, **kw):
    """Registers a probe run; c_files adds to DOSPROBE.COM on C:."""
    files = {"DOSPROBE.COM": PROBE}
    files.update(c_files or {})
    CASES[name] = Case(f"{PROBE_PATH} {args}".rstrip(), c_files=files, name=name, **kw)


def lines(*items):
    return "".join(item + "\r\n" for item in items).encode("latin-1")


# ---- the cases --------------------------------------------------------------

TAIL_SPLITS = [
    # tail after the program name, the words the program gets after argv[0]
    ("args", ["args"]),
    ("args one  two\tthree", ["args", "one", "two", "three"]),
    ("    args   lead", ["args", "lead"]),
    ("args \t\t x", ["args", "x"]),
    ("args " + " ".join("w%d" % i for i in range(24)), ["args"] + ["w%d" % i for i in range(24)]),
]
for i, (tail, _) in enumerate(TAIL_SPLITS):
    case(f"split{i}", tail)
case("argv0_sub", "args", c_files={"SUB/P2.COM": PROBE})
CASES["argv0_sub"].command = "C:\\SUB\\P2.COM args"

case("env_case", "get FOO get Foo get FOOBAR get FO get PATH get NOPE", env=[("Foo", "bar"), ("FOOBAR", "1")])
case("env_set", "set low v1 get low get LOW set low v22 set low2 w get low dump")
case("env_refused", "set A=B x set = y get A=B get A")
case("env_fill", "free fit BIG 1 free fit BIG 0 free set X 1 get X set BIG y free")
case("env_empty_value", "blank E1 get E1 set E2 x blank E2 get E2")

SUBDIR = {"SUB/KEEP.TXT": b"x"}
case("file_roundtrip_c", "file C:\\T.TXT")
case("file_roundtrip_a", "file A:\\T.TXT")
FILE_ERRORS = [
    # operation and path, the line it prints
    ("openr C:\\NONE.TXT", "openr=-2 No such file or directory"),
    ("openr C:\\NODIR\\X.TXT", "openr=-3 No such file or directory"),
    ("openr C:\\SUB", "openr=-5 Permission denied"),
    ("openr C:\\HAVE.TXT", "openr=0"),
    ("openw C:\\HAVE.TXT", "openw=0"),
    ("openw C:\\NONE.TXT", "openw=-2 No such file or directory"),
    ("attr C:\\SUB", "attr=48"),  # DOSBox sets the archive bit on folders too
    ("attr C:\\HAVE.TXT", "attr=32"),
    ("attr C:\\NONE.TXT", "attr=-2 No such file or directory"),
    ("attr Q:\\X.TXT", "attr=-3 No such file or directory"),
    ("del C:\\NONE.TXT", "del=-2 No such file or directory"),
    ("del C:\\GONE.TXT", "del=0"),
    ("create Q:\\X.TXT", "create=-3 No such file or directory"),
    # DOSBox's read-only (cdrom) drive: create and delete fail with 2; it
    # would grant a read/write open as a read-only one, but os_open_write
    # asks for the write right first and is refused with 5.
    ("create D:\\NEW.TXT", "create=-2 No such file or directory"),
    ("openw D:\\RO.TXT", "openw=-5 Permission denied"),
    ("openr D:\\RO.TXT", "openr=0"),
    ("del D:\\RO.TXT", "del=-2 No such file or directory"),
]
for i, (op, _) in enumerate(FILE_ERRORS):
    case(f"ferr{i}", op, c_files=dict(SUBDIR, **{"HAVE.TXT": b"have", "GONE.TXT": b"x"}), d_files={"RO.TXT": b"ro"})
case("append", "append C:\\DB.TXT two", c_files={"DB.TXT": b"one,"})
case("append_readonly", "append D:\\DB.TXT two", d_files={"DB.TXT": b"one,"})
case("create_empties", "create C:\\OLD.TXT", c_files={"OLD.TXT": b"old contents"})
case("lock", "lock C:\\DB.TXT", c_files={"DB.TXT": b"names"})

# Command lines come from files: they hold '>', which the shell would take.
LONG_FIXED = "echo  > C:\\LONG.TXT"
case("run_redirect", "run C:\\CMD.TXT run C:\\CMD2.TXT",
     c_files={"CMD.TXT": b"echo hello from the interpreter > C:\\RUN.TXT\r\n", "CMD2.TXT": b"echo again > C:\\RUN2.TXT"})
case("run_123", "run C:\\CMD.TXT",
     c_files={"CMD.TXT": ("echo " + "X" * (123 - len(LONG_FIXED)) + " > C:\\LONG.TXT").encode()})
case("run_124", "run C:\\CMD.TXT",
     c_files={"CMD.TXT": ("echo " + "X" * (124 - len(LONG_FIXED)) + " > C:\\LONG.TXT").encode()})
case("run_missing", "interp C:\\NOPE.COM C:\\CMD.TXT", c_files={"CMD.TXT": b"echo x > C:\\X.TXT"})
case("run_env", "set ONB_KID hello set lowkid x run C:\\CMD.TXT",
     c_files={"CMD.TXT": b"C:\\DOSPROBE.COM get ONB_KID get lowkid get FOO get LOWKID > C:\\KID.TXT"},
     env=[("FOO", "parent")])
case("run_floppy", "set COMSPEC A:\\COMMAND.COM run C:\\CMD.TXT",
     c_files={"CMD.TXT": b"echo on the floppy > C:\\FLOPPY.TXT"}, setup=["copy Z:\\COMMAND.COM A:\\COMMAND.COM"])

KEY_INPUTS = [
    # bytes on standard input, the codes os_read_key gives before -1
    (b"ab\x00\x3b\r", [97, 98, 0, 59, 13]),
    (b"", []),
    (b"\x1a\n\r\xff", [26, 10, 13, 255]),
]
for i, (data, _) in enumerate(KEY_INPUTS):
    case(f"keys{i}", "keys", stdin=data)

case("console_redirected", "console 0 console 1 console 2", stdin=b"")
case("console_keyboard", "console 0")
case("devices", "device CON device NUL")
case("switch", "switch")

EXIT_CODES = [0, 1, 2, 7, 100, 127, 128, 200, 254, 255]
for n in EXIT_CODES:
    case(f"exit{n}", f"exit {n}")

case("stderr", "err oops args")
case("errcap_missing", "")
CASES["errcap_missing"].command = "C:\\NOPE.COM x"

case("crit", "crit")
# A critical error noted: the drive (- a device), the cause DOS gives, the sentence that ends the run.
CRITICAL_ERRORS = [("A", 2, "Drive A: is not ready."), ("D", 0, "Drive D: is write-protected."),
                   ("-", 10, "A device failed: no disk, or a read or write fault.")]
for drive, cause, _ in CRITICAL_ERRORS:
    case("critcall_%s%d" % (drive, cause), "critcall %s %d" % (drive, cause), stdin=b"\r\n")
case("break", "break", stdin=b"x")

case("bigenv_fits", "bigenv 2047")
case("bigenv_too_big", "bigenv 2048")

# Memory left for the child: the probe's image size -100 and +100 paragraphs.
case("squeeze_short", "squeeze -100")
case("squeeze_enough", "squeeze 100")

case("halt", "halt", halts=True)
case("halt_control", "exit 3", halts=True)  # flagged, but ends: must not read as halted


# The names database walk's search: the platform's string loop against the
# plain reading of platform.h, over generated stretches of the bytes it
# looks at in every way (the anchor and partner in both cases, separators,
# carriage returns before line feeds and before text, and the bytes that
# bit 5 folds onto them).
ANCHOR_BYTES = b"0aAbB9-.:\r\r\n\n\x0e\x1a x"


def fold(c):
    return c | 0x20


def anchor_at(data, p, a, b, c, d, e):
    """Whether the anchor (a, b at d, c at e) stands at data[p], as platform.h says."""
    partner = data[p + d]
    if data[p] != a:
        return False
    if partner == 13:
        return data[p + d + 1] != 10
    if fold(partner) != fold(b):
        return False
    if not c:
        return True
    near = data[p + e]
    if near == 13:
        return data[p + e + 1] != 10
    if fold(near) == fold(c):
        return True
    if fold(near) not in b"-.:":
        return False
    return e < 0 or data[p + e + 1] == 13 or fold(data[p + e + 1]) == fold(c)


def anchor_cases(count=3000, seed=3):
    """(records for DOSPROBE's anchors op, the place the model finds in each)."""
    import random
    rng = random.Random(seed)
    records, places = b"", []
    for _ in range(count):
        n = rng.randrange(61)
        a, b = rng.choice(b"0aAB9"), rng.choice(b"0aAbB9")
        c = rng.choice(b"0aAb9") if rng.randrange(3) else 0
        d, e = rng.choice((-1, 0, 1)), rng.choice((-1, 1, 2))
        data = bytes(rng.choice(ANCHOR_BYTES) for _ in range(74))
        records += bytes((n, a, b, c, d & 0xFF, e & 0xFF)) + data
        places.append(next((p for p in range(n) if anchor_at(data, 4 + p, a, b, c, d, e)), -1))
    return records, places


ANCHOR_RECORDS, ANCHOR_PLACES = anchor_cases()
case("anchors", "anchors C:\\CASES.BIN", c_files={"CASES.BIN": ANCHOR_RECORDS})


def text_at(data, s, text, address, at):
    """Where the text stands from byte s of data as the reading reads it (carriage returns dropped, upper case, with
    an address's one separator between two pairs): the place of its character at, or None."""
    anchor, q = None, s
    for j, c in enumerate(text):
        if j:
            while q < len(data) and data[q] == 13:
                q += 1
            if address and j % 2 == 0 and q < len(data) and data[q] in b"-.:":
                q += 1
                while q < len(data) and data[q] == 13:
                    q += 1
        if q >= len(data) or bytes([data[q]]).upper()[0] != c:
            return None
        if j == at:
            anchor = q
        q += 1
    return anchor


def text_cases(count=600, seed=4):
    """(records for DOSPROBE's texts op, the places where each record's text stands as the reading reads it): texts
    of few characters written into the bytes in every way the reading takes them, among near misses."""
    import random
    rng = random.Random(seed)
    records, occurrences = b"", []
    for k in range(count):
        address = k % 2 == 1
        letters = b"0A9C" if address else b"LAB0"
        text = bytes(rng.choice(letters) for _ in range(12 if address else rng.randrange(2, 7)))
        data = b""
        while len(data) < 64:
            if rng.randrange(3):
                data += bytes([rng.choice(b"0A9CLBab-.:\r\n x")])
                continue
            for j, c in enumerate(text):
                if j and rng.randrange(10) == 0:
                    data += b"\r"
                if address and j and j % 2 == 0 and rng.randrange(3) == 0:
                    data += bytes([rng.choice(b"-.:")])
                data += bytes([c if rng.randrange(3) else c | 0x20])
                if rng.randrange(12) == 0:
                    break
        data, n, at = data[:64], 60, rng.randrange(len(text))
        records += bytes((n, len(text), at, address)) + text.ljust(12, b"\0") + data
        found = (text_at(data[:n], s, text, address, at) for s in range(n))
        occurrences.append({a for a in found if a is not None})
    return records, occurrences


TEXT_RECORDS, TEXT_OCCURRENCES = text_cases()
case("texts", "texts C:\\TEXTS.BIN", c_files={"TEXTS.BIN": TEXT_RECORDS})
# A block past the program's own memory, in its segment; DOS's free memory
# after the program is all of it less the program.
case("block", "block 32768 block 999999 block 0")


class PlatformTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for needed in (PROBE, ERRCAP):
            if not needed.is_file():
                raise unittest.SkipTest(f"{needed} not built")
        if not shutil.which("dosbox"):
            raise unittest.SkipTest("dosbox not installed")
        cls.workdir = tempfile.mkdtemp(prefix="dbx")
        runner = DosBox(ERRCAP, workdir=cls.workdir)
        names = list(CASES)
        cls.results = dict(zip(names, runner.run([CASES[n] for n in names])))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def run_ok(self, name):
        """The result of a case that must have ended with status 0 and nothing on standard error."""
        r = self.results[name]
        self.assertEqual((r.status, r.stderr), (0, b""), f"{name}: {r.stdout!r}")
        return r

    def test_command_tail_splits_at_blanks_and_tabs(self):
        for i, (tail, words) in enumerate(TAIL_SPLITS):
            with self.subTest(tail=tail):
                expected = lines(f"argc={len(words) + 1}", f"[{PROBE_PATH}]", *[f"[{w}]" for w in words])
                self.assertEqual(self.run_ok(f"split{i}").stdout, expected)

    def test_argv0_is_the_path_after_the_environment(self):
        self.assertEqual(self.run_ok("argv0_sub").stdout, lines("argc=2", "[C:\\SUB\\P2.COM]", "[args]"))

    def test_getenv_matches_the_name_exactly(self):
        # DOSBox's SET upper-cases names: Foo arrives as FOO.
        self.assertEqual(self.run_ok("env_case").stdout,
                         lines("FOO=bar", "Foo unset", "FOOBAR=1", "FO unset", "PATH=Z:\\", "NOPE unset"))

    def test_setenv_replaces_or_adds_in_the_programs_table(self):
        out = self.run_ok("env_set").stdout
        self.assertEqual(out[:out.index(b"env ")],
                         lines("set low ok", "low=v1", "LOW unset", "set low ok", "set low2 ok", "low=v22"))
        entries = re.findall(rb"env (.*)\r\n", out)
        # The replaced entry moves to the end, once; DOSBox's own entries stay.
        self.assertEqual(entries[-2:], [b"low=v22", b"low2=w"])
        self.assertIn(b"PATH=Z:\\", entries)
        self.assertEqual(len([e for e in entries if e.startswith(b"low=")]), 1)

    def test_setenv_refuses_names_it_cannot_store(self):
        self.assertEqual(self.run_ok("env_refused").stdout,
                         lines("set A=B refused", "set = refused", "A=B unset", "A unset"))

    def test_setenv_reports_a_full_table_and_leaves_it_intact(self):
        out = self.run_ok("env_fill").stdout.decode()
        # One byte too many is refused, the exact fit taken; the closing empty
        # string always keeps its byte.
        m = re.fullmatch(r"free=(\d+)\r\nset BIG refused\r\nfree=(\d+)\r\nset BIG ok\r\nfree=0\r\n"
                         r"set X refused\r\nX unset\r\nset BIG ok\r\nfree=(\d+)\r\n", out)
        self.assertIsNotNone(m, out)
        before, unchanged, after = map(int, m.groups())
        # The table holds the environment and 64 bytes more for what a program sets.
        self.assertGreater(before, 50)
        self.assertEqual((unchanged, after), (before, before - len("BIG=y") - 1))

    def test_setenv_with_an_empty_value_keeps_the_name(self):
        self.assertEqual(self.run_ok("env_empty_value").stdout, lines("set E1 ok", "E1=", "set E2 ok", "set E2 ok", "E2="))

    def test_file_round_trip(self):
        expected = lines("create=0", "write=13", "seek=6", "read world", "end=13", "back=5", "truncate=0", "close=0",
                         "attr=32", "reread=5", "content hello", "at end=0", "delete=0",
                         "attr=-2 No such file or directory")
        for name, drive in (("file_roundtrip_c", "C"), ("file_roundtrip_a", "A")):
            with self.subTest(drive=drive):
                r = self.run_ok(name)
                self.assertEqual(r.stdout, expected)
                self.assertIsNone(r.path(drive, "T.TXT"))

    def test_file_errors_come_back_as_dos_codes(self):
        for i, (op, expected) in enumerate(FILE_ERRORS):
            with self.subTest(op=op):
                self.assertEqual(self.run_ok(f"ferr{i}").stdout, lines(expected))
        deleted = [op for op, _ in FILE_ERRORS].index("del C:\\GONE.TXT")
        self.assertIsNone(self.results[f"ferr{deleted}"].path("C", "GONE.TXT"))
        self.assertEqual(self.results["ferr0"].read("C", "HAVE.TXT"), b"have")

    def test_append_writes_at_the_end_unless_the_drive_refuses(self):
        r = self.run_ok("append")
        self.assertEqual(r.stdout, lines("openw=0", "end=4", "write=3", "close=0"))
        self.assertEqual(r.read("C", "DB.TXT"), b"one,two")
        r = self.run_ok("append_readonly")
        self.assertEqual(r.stdout, lines("openw=-5 Permission denied"))
        self.assertEqual(r.read("D", "DB.TXT"), b"one,")

    def test_create_empties_an_existing_file(self):
        r = self.run_ok("create_empties")
        self.assertEqual((r.stdout, r.read("C", "OLD.TXT")), (lines("create=0"), b""))

    def test_lock_without_share_is_invalid_function(self):
        # DOSBox has no SHARE: both calls fail with error 1, which the names
        # database takes as "locking not supported".
        self.assertEqual(self.run_ok("lock").stdout, lines("lock=-1 Unknown error", "unlock=-1 Unknown error"))

    def test_interpreter_runs_the_line_with_its_redirection(self):
        r = self.run_ok("run_redirect")
        self.assertEqual(r.stdout, lines("run=0", "run=0"))
        self.assertEqual(r.read("C", "RUN.TXT"), b"hello from the interpreter\r\n")
        self.assertEqual(r.read("C", "RUN2.TXT"), b"again\r\n")

    def test_command_of_123_characters_runs_and_124_does_not(self):
        r = self.run_ok("run_123")
        self.assertEqual(r.stdout, lines("run=0"))
        self.assertEqual(r.read("C", "LONG.TXT"), b"X" * (123 - len(LONG_FIXED)) + b"\r\n")
        r = self.run_ok("run_124")
        self.assertEqual(r.stdout, lines("run=-1 Unknown error"))
        self.assertIsNone(r.path("C", "LONG.TXT"))

    def test_missing_interpreter_is_error_2(self):
        r = self.run_ok("run_missing")
        self.assertEqual(r.stdout, lines("run=-2 No such file or directory"))
        self.assertIsNone(r.path("C", "X.TXT"))

    def test_child_gets_the_programs_own_environment(self):
        r = self.run_ok("run_env")
        self.assertEqual(r.stdout, lines("set ONB_KID ok", "set lowkid ok", "run=0"))
        # The lower-case name proves the block is ours: SET could not make it.
        self.assertEqual(r.read("C", "KID.TXT"), lines("ONB_KID=hello", "lowkid=x", "FOO=parent", "LOWKID unset"))

    def test_interpreter_on_the_floppy(self):
        r = self.run_ok("run_floppy")
        self.assertEqual(r.stdout, lines("set COMSPEC ok", "run=0"))
        self.assertEqual(r.read("C", "FLOPPY.TXT"), b"on the floppy\r\n")

    def test_keys_from_redirected_input_end_with_minus_one(self):
        for i, (data, codes) in enumerate(KEY_INPUTS):
            with self.subTest(data=data):
                self.assertEqual(self.run_ok(f"keys{i}").stdout, lines(*[f"key={c}" for c in codes], "end"))

    def test_console_detection(self):
        self.assertEqual(self.run_ok("console_redirected").stdout, lines("console=0", "console=0", "console=0"))
        self.assertEqual(self.run_ok("console_keyboard").stdout, lines("console=1"))
        self.assertEqual(self.run_ok("devices").stdout, lines("device CON console", "device NUL not console"))

    def test_switch_character(self):
        self.assertEqual(self.run_ok("switch").stdout, lines("switch /"))

    def test_exit_status_reaches_errorlevel(self):
        for n in EXIT_CODES:
            with self.subTest(status=n):
                r = self.results[f"exit{n}"]
                self.assertEqual((r.status, r.stdout, r.stderr), (n, b"", b""))

    def test_standard_error_is_captured_apart(self):
        r = self.results["stderr"]
        self.assertEqual((r.status, r.stderr), (0, lines("oops")))
        self.assertEqual(r.stdout, lines("argc=4", f"[{PROBE_PATH}]", "[err]", "[oops]", "[args]"))

    def test_errcap_reports_a_program_it_cannot_run(self):
        r = self.results["errcap_missing"]
        self.assertEqual((r.status, r.stdout), (255, b""))
        self.assertEqual(r.stderr, lines("ERRCAP: cannot run C:\\NOPE.COM: No such file or directory"))

    def test_critical_error_handler_answers_fail_or_fails_the_call_with_error_2_and_notes_the_drive(self):
        kept = "bx=1111 cx=2222 dx=3333 si=4444 di=%s bp=6666 segments kept stack balanced"
        self.assertEqual(self.run_ok("crit").stdout, lines(
            "vector ours",
            # DOS 3.1 on lets the call fail: "fail" (AL=3) back to DOS, every other register kept
            "fail carry=0 ax=3803 " + kept % "0002" + " noted A 2",
            # where DOS may not, straight back to the program: CF set, AX=2
            "no fail carry=1 ax=0002 " + kept % "0000" + " noted B 0",
            "device carry=0 ax=8803 " + kept % "000A" + " noted - 10",
            "switch /"))

    def test_a_call_a_critical_error_failed_ends_the_run_but_the_existence_test_goes_on(self):
        for drive, cause, sentence in CRITICAL_ERRORS:
            with self.subTest(drive=drive, cause=cause):
                r = self.results["critcall_%s%d" % (drive, cause)]
                # the note goes with the existence test; the next note ends the run at the open
                self.assertEqual(r.stdout, lines("attr=-2 No such file or directory",
                                                 "open=-2 No such file or directory"))
                self.assertEqual((r.status, r.stderr), (255, lines(sentence) + PAUSE))

    def test_break_handler_ends_a_wait_for_input_and_has_dos_make_any_other_call_again(self):
        out = self.run_ok("break").stdout.decode("latin-1").splitlines()
        self.assertEqual(out[:8], ["seen=0", "vector ours",
                                   # a break while DOS waits ends the read: 0 bytes
                                   "read=0", "seen=1",
                                   # DOS's call is made again: the fake says so, the registers as they were
                                   "write ax=EEEE bx=0002 cx=2222 dx=3333 carry=1", "seen=1",
                                   "read ax=EEEE bx=0000 cx=2222 dx=3333 carry=1",
                                   # every later wait ends at once, though a key waits
                                   "key break"])
        self.assertEqual(out[8], "stdin=0")
        # A child run meanwhile has DOS's handler; the program gets its own back.
        system, child = out[9], out[10]
        self.assertTrue(system.startswith("system "), out)
        self.assertEqual(child, "child " + system[len("system "):])
        self.assertEqual(out[11:], ["run=0", "vector ours"])

    def test_environment_too_large_stops_the_start(self):
        self.assertEqual(self.run_ok("bigenv_fits").stdout, lines("child=7"))
        r = self.results["bigenv_too_big"]
        self.assertEqual((r.status, r.stdout), (0, lines("child=255")))
        self.assertEqual(r.stderr, lines("The environment is larger than the 2048 bytes this program keeps"))

    def test_start_refuses_a_block_smaller_than_the_image(self):
        self.assertEqual(self.run_ok("squeeze_enough").stdout, lines("child=7"))
        r = self.results["squeeze_short"]
        self.assertEqual((r.status, r.stdout), (0, lines("child=255")))
        self.assertEqual(r.stderr, NO_START)

    def test_the_walks_search_finds_what_the_plain_reading_finds(self):
        got = [int(w) for w in self.run_ok("anchors").stdout.split()]
        self.assertEqual(len(got), len(ANCHOR_PLACES))
        for k, (place, expected) in enumerate(zip(got, ANCHOR_PLACES)):
            with self.subTest(record=k):
                self.assertEqual(place, expected)

    def test_the_search_passes_over_no_place_where_the_text_stands(self):
        found = self.run_ok("texts").stdout.decode().split("\r\n")[:-1]
        self.assertEqual(len(found), len(TEXT_OCCURRENCES))
        for k, (places, occurrences) in enumerate(zip(found, TEXT_OCCURRENCES)):
            with self.subTest(record=k):
                self.assertLessEqual(occurrences, {int(w) for w in places.split()[:-1]}, places)

    def test_a_block_past_the_program_is_taken_and_given_back(self):
        # 32 KiB fits behind the program in its segment; more is cut to what
        # the segment has left; none is none.
        words = self.run_ok("block").stdout.decode().split("\r\n")
        self.assertEqual(words[:2], ["got=32768", "past the program"])
        self.assertTrue(words[2].startswith("got="), words)
        rest = int(words[2][4:])
        self.assertTrue(32768 < rest < 65536 and rest % 16 == 0, words)
        self.assertEqual(words[3:], ["past the program", "got=0", ""])

    def test_halt_is_told_from_an_ending(self):
        r = self.results["halt"]
        self.assertEqual((r.status, r.stdout, r.stderr), (HALTED, lines("halting"), b""))
        self.assertEqual(self.results["halt_control"].status, 3)


if __name__ == "__main__":
    unittest.main()
