"""What onbname and nncheck show and write, spelled once for the host scenarios and the DOS scenarios.

The host build and ONBNAME.COM in DOSBox must give the same bytes, so both
suites take their expected texts from here. A function fills in what a run
decides (the database path, a name, an address) and takes bytes or text;
the console texts come back as bytes, nncheck's findings as text.
"""

import re

TITLE = b"Orvanta NetBIOS Name utility (C) 2026 the onbname developers\r\n"
PAUSE = b"\x07Press Enter to exit\r\n"
ABORT = b"\x07\x07\x07"  # the bells before the network logoff and the halt


def _b(value):
    return value if isinstance(value, bytes) else value.encode("latin-1")


WIDTH = 79  # the 80th column would wrap a line on the screen by itself


def fit(text):
    """onbname's own messages as the screen shows them: each line broken at blanks so that it holds at most 79
    characters (the blanks at a break are dropped, as are blanks that end a line past that column), a word longer
    than a line on lines of its own, 79 characters of it each. The texts the program keeps as they stand are never
    passed through this."""
    lines = []
    for line in _b(text).split(b"\r\n"):
        out, column = b"", 0
        # A word longer than a line goes out a line of it at a time.
        pieces = []
        for blanks, word in re.findall(rb"( *)([^ ]*)", line):
            pieces.append((blanks, word[:WIDTH]))
            pieces += [(b"", word[i:i + WIDTH]) for i in range(WIDTH, len(word), WIDTH)]
        for blanks, word in pieces:
            if not word and column + len(blanks) > WIDTH:
                break
            if word and column and column + len(blanks) + len(word) > WIDTH:
                out, column, blanks = out + b"\r\n", 0, b""
            out += blanks + word
            column += len(blanks) + len(word)
        lines.append(out)
    return b"\r\n".join(lines)


def own(function):
    """A message function whose text is the program's own: it comes back fitted to the screen."""
    def fitted(*args, **kwargs):
        return fit(function(*args, **kwargs))
    fitted.__doc__, fitted.__name__ = function.__doc__, function.__name__
    fitted.plain = function  # for a message that goes on a line another text has begun
    return fitted


# ---- the main sequence ----------------------------------------------------

def usage_line(program):
    return b"usage: %s [Path to NetNames Database]\r\n" % _b(program)


def usage(program, windir=b"C:\\WINDOWS"):
    """onbname's usage; its last line, the default path, only when WINDIR is set."""
    text = usage_line(program)
    text += b"If [Path to NetNames Database] isn't given, then %WINDIR%\\netnames.db will be used\r\n"
    text += b"usage: %s /N [Path to NetNames Database]\r\n" % _b(program)
    text += b"/N tells what this boot would do, and changes nothing\r\n"
    if windir is not None:
        text += b"In your case, %s\\netnames.db will be used by default\r\n" % _b(windir)
    return text


def not_set(variable):
    return b"Environment variable %s not set.\r\n" % _b(variable)


@own
def too_long(variable, limit):
    return b"Environment variable %s is too long (at most %d characters).\r\n" % (_b(variable), limit)


def couldnt_open(path, mode):
    return b"Couldn't open %s (%s mode)\r\n" % (_b(path), _b(mode))


@own
def no_folder(path):
    """The line after "Couldn't open" when the names database's drive or folder does not exist."""
    return b"The drive or folder of %s does not exist: is the share connected?\r\n" % _b(path)


def cant_create(path, temp=None):
    """A file of TEMP that cannot be made; temp: TEMP's value as set, when that folder does not exist."""
    text = b"Can't open %s (write mode)\r\n" % _b(path)
    if temp is not None:
        text += fit(b"TEMP=%s names a folder that does not exist.\r\n" % _b(temp))
    return text


@own
def is_device(path):
    """onbname's and nncheck's refusal of a names database path that names a device."""
    return b"%s is a device, not a file.\r\n" % _b(path)


@own
def cancelled(db):
    """A Ctrl-C or Ctrl-Break at a question to the operator: the run ends with nothing added."""
    return b"\r\nCancelled: nothing was added to %s.\r\n" % _b(db)


# ---- the DOS platform's own endings (the host has no such ending) --------

NO_START = b"Not enough memory to run this program\r\n"
LEFT_RESIDENT = b"A command left a program resident in the memory this program needs\r\n"
FILE_LOST = b"This program's own file can no longer be read\r\n"


# ---- a listed PC ----------------------------------------------------------

def hardware_address(address):
    return b"Hardware address is %s\r\n" % _b(address)


def reading(db):
    return b"Reading %s to find Computer Name\r\n" % _b(db)


def computer_name_is(name):
    return b"ComputerName is %s\r\n" % _b(name)


# The dry run's answers (onbname /N).
@own
def dry_listed(line_name, line, named):
    """A listed PC: the entry's name and line, and the name the PC would take."""
    return b"%s (line %d): this PC is named %s\r\n" % (_b(line_name), line, _b(named))


@own
def dry_numbered(name):
    return b"not listed: it would be numbered %s\r\n" % _b(name)


DRY_TYPED = b"not listed: the operator would be asked for a name\r\n"


def changing(name):
    return b"Changing computername to %s\r\n" % _b(name)


@own
def holds_redirection(what, value):
    """The refusal of a computer name or hardware address that the batch file cannot carry."""
    return (b"The %s %s holds <, > or |: the batch file would take it as a redirection. Nothing is changed.\r\n"
            % (_b(what), _b(value)))


@own
def hwa_refused(hwa, reason):
    """HWA set to a text that is no hardware address in a notation; reason as address_fault words give it."""
    return b"HWA=%s is no hardware address: it %s.\r\n" % (_b(hwa), _b(reason).replace(b"\t", b" "))


@own
def report_refused(text, reason):
    """The network report's deciding text is no hardware address in a notation."""
    return (b"The network report gives the hardware address %s, which %s.\r\n"
            % (_b(text), _b(reason).replace(b"\t", b" ")))


@own
def no_address_in_report(first_line):
    """Why the report gave no address: the command ran, and its report begins with this line."""
    return b"The network report holds no hardware address; its first line: %s\r\n" % _b(first_line)


@own
def no_hardware_address(client_missing=False, advice=None):
    """The end of a run with no address: the advice to set HWA, or, when the report's first line is the
    interpreter's for a command it cannot find, that the network client is missing; or the advice given."""
    advice = advice or (b"the network client was not found (check PATH)" if client_missing
                        else b"set HWA to its hardware address")
    return b"No hardware address was found for this PC: %s.\r\n" % advice


def not_run(line, reason, then=b""):
    """A command line that could not be run, the reason, and what follows from it. The head's line ends before
    the reason when the longest reason (25 characters) and what follows would not fit behind it: the import's
    last act writes them as they stand."""
    head = fit(b"Could not run %s through COMSPEC:" % _b(line))
    column = len(head.rpartition(b"\r\n")[2])
    gap = b"\r\n" if column + 1 + 25 + len(b"." + _b(then)) > WIDTH else b" "
    return fit(head + gap + b"%s.%s\r\n" % (_b(reason), _b(then)))


# What follows when the Registry Editor's import could not be run.
NAME_NOT_CHANGED = b" The computer name was not changed."


@own
def script_not_written(path):
    """A registry script that could not be written whole: it is deleted and never imported."""
    return b"Error while writing to %s: the computer name was not changed.\r\n" % _b(path)


@own
def batch_not_written(path):
    """A batch file that could not be written whole, after the import: it is removed."""
    return b"Error while writing to %s: the file was removed, so CHN and HWA are not set.\r\n" % _b(path)


def batch_file(name, address, workgroup=None):
    tail = b"SET WORKGROUP=%s\r\n" % _b(workgroup) if workgroup is not None else b""
    return b"SET CHN=%s\r\nSET HWA=%s\r\n" % (_b(name), _b(address)) + tail


VXD_KEY = b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\VNETSUP]\r\n"
NAME_KEY = b"[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\r\n"


def script_with(value, workgroup=None, comment=None):
    """The registry script as the Registry Editor must receive it, each value already in its written form."""
    line = b'"ComputerName"="' + _b(value) + b'"\r\n'
    settings = b"".join(b'"%s"="%s"\r\n' % (key, _b(v)) for key, v in ((b"Workgroup", workgroup), (b"Comment", comment))
                        if v is not None)
    return b"REGEDIT4\r\n\r\n" + VXD_KEY + line + settings + NAME_KEY + line + b"\r\n"


@own
def setting_unusable(what, line, db, reason):
    """An entry's workgroup or description that the boot refuses."""
    return (b"The %s in line %d of %s cannot be used: %s. Nothing is changed.\r\n"
            % (_b(what), line, _b(db), _b(reason)))


DESCRIPTION_FAULT = b"A description has at most 48 printable characters"


# ---- an unlisted PC: the update process -----------------------------------

def opening(db):
    return (b"\x07\r\nComputerName not found in %s\r\nLaunching automatic %s update process...\r\n"
            % (_b(db), _b(db)))


def entry(name, address):
    """A names database line as the update process writes it."""
    return b"%s\t\t%s\r\n" % (_b(name), _b(address))


@own
def unguarded(db):
    """The line that says the names database cannot be locked, and the add goes on without the guard."""
    return (b"\r\n%s cannot be locked: this PC adds itself unguarded.\r\n"
            b"The server does not lock: PCs added at once may collide. Load SHARE, or use a server that locks.\r\n"
            % _b(db))


# What an add without the guard writes takes this many bytes: room for a line
# break before it, the longest name (31), two tabs, the longest address as
# given (17), and its own line break.
UNGUARDED_WIDTH = 2 + 31 + 2 + 17 + 2


def unguarded_entry(name, address, line_break=b""):
    """A names database line as an add without the guard writes it: blanks fill it before its line break."""
    text = _b(line_break) + b"%s\t\t%s" % (_b(name), _b(address))
    return text + b" " * (UNGUARDED_WIDTH - 2 - len(text)) + b"\r\n"


def log_path(db):
    """The audit log beside a names database: its extension replaced by .LOG (or .LOG added)."""
    folder, _, name = db.rpartition("\\")
    stem = name.rpartition(".")[0] if "." in name else name
    return (folder + "\\" if folder else "") + stem + ".LOG"


def log_line(clock, name, address, how, user=""):
    """One line of the audit log, as written under the guard."""
    return b"%s\t%s\t%s\t%s\t%s\r\n" % (_b(clock), _b(name), _b(address), _b(how), _b(user))


# An unguarded log line takes this many bytes, as an unguarded entry takes
# UNGUARDED_WIDTH: room for a line break, the date and time, the longest
# name (31), the bare address, "numbered", the longest user name (31), four
# tabs and its own line break.
UNGUARDED_LOG_WIDTH = 2 + 19 + 1 + 31 + 1 + 12 + 1 + 8 + 1 + 31 + 2


def unguarded_log_line(clock, name, address, how, user="", line_break=b""):
    """A log line as an add without the guard writes it: blanks fill it before its line break."""
    text = _b(line_break) + log_line(clock, name, address, how, user)[:-2]
    return text + b" " * (UNGUARDED_LOG_WIDTH - 2 - len(text)) + b"\r\n"


@own
def log_warning(log):
    """The one line an audit log that cannot be written costs."""
    return b"Warning: %s could not be written.\r\n" % _b(log)


def lab_entries(numbers):
    """Entries of other PCs that use these numbers of the prefix LAB."""
    return b"".join(entry("LAB%02d" % n, "00A0C9FF%04d" % n) for n in numbers)


def prefix_line(prefix):
    return b"Computer names prefix=%s\r\n" % _b(prefix)


def adding(name, address, db):
    return b"Adding %s name for %s hardware address to %s...\r\n" % (_b(name), _b(address), _b(db))


def advice(name, db, server):
    n, s = _b(name), _b(server)
    return (b"\r\n%s successfully added to %s.\r\n"
            b"Please be sure that %s user exists on %s\r\n"
            b"Please be sure that %s has a home directory in %s with the correct permissions (Full Control)\r\n"
            b"You MUST reboot this computer now.\r\n") % (n, _b(db), n, s, n, s)


# After an automatic numbering, once Enter is pressed, before the halt.
RESTART = fit(b"Halted: restart this PC (Ctrl+Alt+Del) to take its new name.\r\n")


def prompt(address):
    return b"\r\nEnter the name for this computer (Hardware Address: %s):\r\n" % _b(address)


def confirm(address, name):
    return b"Confirm that Hardware address %s is assigned the name %s (Y/N):" % (_b(address), _b(name))


# Why a typed or numbered name cannot be a computer name, as the prompt tells it.
NAME_TOO_LONG = b"A computer name has at most 15 characters"
NAME_BLANK = b"A computer name cannot hold a blank or a control character"
NAME_CHARACTER = b'A computer name cannot hold \\ / : * ? " < > | ; , = + [ ]'
NAME_HASH = b"A computer name cannot begin with #, which makes its line a comment"


@own
def taken(name, line, db, address):
    """A typed name that an entry of the database has already."""
    return b"The name %s is taken: line %d of %s gives it to %s.\r\n" % (_b(name), line, _b(db), _b(address))


@own
def prefix_refused(prefix, reason):
    return b"CHNPREFIX=%s: %s.\r\n" % (_b(prefix), _b(reason))


@own
def name_warning(name, reason, kept=None):
    """A database name applied although Windows cannot take it whole."""
    tail = b", Windows keeps " + _b(kept) if kept is not None else b""
    return b"Warning: %s: %s%s.\r\n" % (_b(name), _b(reason), tail)


@own
def chn_refused(name, reason):
    """A CHN the boot refuses as it refuses the same name from the database."""
    return b"CHN=%s cannot be used: %s. Nothing is changed.\r\n" % (_b(name), _b(reason))


@own
def line_start_refused(line, db, what):
    """A line holding the PC's address that a NUL byte or a byte order mark begins."""
    return (b"Line %d of %s begins with %s, which hides the name of this PC: nothing is changed.\r\n"
            % (line, _b(db), _b(what)))


@own
def utf16_refused(db):
    return b"%s is saved as UTF-16 (Unicode): save it as plain text.\r\n" % _b(db)


@own
def file_not_there(path):
    """After "Couldn't open": the folder is there, the file is not."""
    return b"The file %s is not there: check its name.\r\n" % _b(path)


REGEDIT_NOT_FOUND = fit(b"REGEDIT is not in the current folder or on the PATH: the computer name was not changed.\r\n")
EMPTY_REPORT = b"the network client did not run or wrote nothing (too little memory, or not found)"


@own
def name_unusable(name, line, db, reason):
    """A database name the boot refuses for its characters."""
    return (b"The name %s in line %d of %s cannot be used: %s. Nothing is changed.\r\n"
            % (_b(name), line, _b(db), _b(reason)))


@own
def name_with_nul(before, line, db):
    return (b"The name in line %d of %s holds a NUL byte after %s: %s. Nothing is changed.\r\n"
            % (line, _b(db), _b(before), NAME_BLANK))


def write_failed(db):
    return b"Error while writing to %s\r\n" % _b(db)


@own
def renumbered(old, new):
    """An unguarded PC that finds its number taken by an earlier entry of another PC."""
    return b"Another PC took %s at the same moment: this PC takes %s.\r\n" % (_b(old), _b(new))


@own
def ends_in_ctrl_z(db):
    return (b"%s ends in a Ctrl-Z, which this PC cannot remove without a lock on the file: no entry was added.\r\n"
            b"Remove that character from the file, then restart this PC.\r\n") % _b(db)


@own
def hidden_ctrl_z(db):
    return (b"%s holds a Ctrl-Z before other data: nothing behind it is ever read, so no entry was added.\r\n"
            b"Remove that character from the file, then restart this PC.\r\n") % _b(db)


# ---- write access regained: the re-login ----------------------------------

def rights(db):
    return b"Couldn't open %s (write mode).\r\nYou may not have enough rigths.\r\n" % _b(db)


FLOPPY = (b"Unable to perform user re-login (A: must hold Vandrel PC floppy).\r\n"
          b": No such file or directory\r\n")


def ask(db):
    return b"Please enter a user name and password that have\r\nenough rights to modify %s.\r\n" % _b(db)


USER_NAME = b"User Name: "
PASSWORD = b"Password: "


def credentials(echo):
    """Both prompts and what the password's keys echoed (a star for each), up to the line break."""
    return USER_NAME + PASSWORD + _b(echo) + b"\r\n"


LOGGING = b"Logging with new user identification...\r\n"


def connecting(drive, server, share):
    return b"Connecting %s to \\\\%s\\%s\r\n" % (_b(drive), _b(server), _b(share))


def still(db):
    return b"\x07\r\nStill couldn't open %s (write mode).\r\nProgram aborted\r\n" % _b(db)


# What the net stand-ins answer to a connection, with and without a session.
CONNECTED = b"The command completed successfully.\r\n"
DENIED = b"Error 5: Access has been denied.\r\n"


# The words net is given, as the stand-ins log them ("net: " and the words).
CONFIG_WORDS = "config /yes"
LOGOFF_WORDS = "logoff /y"


def logon_words(user, password):
    return "logon %s %s /SAVEPW:NO /Y" % (user, password)


def use_words(drive, server, share):
    return "use %s \\\\%s\\%s /Y" % (drive, server, share)


# ---- nncheck ----------------------------------------------------------------

def nncheck_usage_line(program):
    return (b"usage: %s [Path to NetNames Database] [/A:address] [/V] [/F:file]\r\n"
            b"       %s file.csv /C[:columns] /F:file\r\n" % (_b(program), _b(program)))


def wrapped(text, width=79, indent=2):
    """nncheck's standard output on an 80-column screen: a line broken at blanks so that it holds at most 79
    characters, each further line indented by two; a tab is a blank it never breaks at (inside an entry), and a
    word longer than a line stays whole on a line of its own."""
    lines, line, has_word = [], "", False
    for word in (w.replace("\t", " ") for w in text.split(" ") if w):
        if has_word and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = " " * indent + word
        else:
            line += (" " if has_word else "") + word
        has_word = True
    return "\r\n".join(lines + [line])


def fields(*words):
    """An entry as a finding names it: its fields as the lookup reads them (upper case), kept on one line."""
    return "\t".join(words)


def finding(db, line, text):
    return wrapped("%s(%d): %s" % (db, line, text))


def summary(db, lines, entries, mistakes=0, notes=0, numbering=None):
    """numbering: (the next numbered name, how many numbers are used[, why onbname refuses that name])."""
    def count(n, word):
        return "%d %s%s" % (n, word, "" if n == 1 else "s")
    tail = "%s, %s" % (count(mistakes, "mistake"), count(notes, "note")) if mistakes or notes else "no findings"
    text = "%s: %d line%s, %d entr%s, %s" % (db, lines, "" if lines == 1 else "s", entries,
                                             "y" if entries == 1 else "ies", tail)
    if numbering:
        text += "; numbering: %s next" % numbering[0]
        if len(numbering) > 2:
            text += ", which onbname refuses (%s)" % numbering[2]
        text += ", %d\tof\t511\tused" % numbering[1]
    return wrapped(text)


SPACED_COMMENT = "a comment with white space before its '#'"
LONG_COMMENT = "a comment longer than a numbering read (127 characters)"


def counted_in_comment(comment, names, prefix=None):
    """A comment the numbering still reads; names: what it counts there."""
    if prefix:
        return "%s: the numbering still counts %s in it as taken (CHNPREFIX=%s)" % (comment, names, prefix)
    return ("%s: the numbering still counts numbered names in it as taken (%s; set CHNPREFIX to check one prefix)"
            % (comment, names))


# Each finding about an entry: the entry (fields()), then what is wrong; an earlier entry it names comes in
# parentheses after its line.
def listed_already(entry, line, other):
    return "%s: the address is listed already in line\t%d (%s): only the first line holding it counts" % (
        entry, line, other)


def found_first(entry, line, other, name):
    return ("%s: the lookup finds the address first in line\t%d (%s), inside another address, a name or a remark: "
            "its PC is named %s" % (entry, line, other, name))


def name_given_already(entry, line, other):
    return ("%s: the name is given already in line\t%d (%s), to another address: two PCs would share one name"
            % (entry, line, other))


def name_refused(entry, reason):
    """A name the boot refuses for its characters; reason as the boot gives it (bytes or text)."""
    return ("%s: the name cannot be a NetBIOS computer name (%s): onbname refuses it"
            % (entry, _b(reason).decode("latin-1")))


def name_warned(entry, kept):
    """A name the boot applies with a warning: longer than Windows keeps."""
    return ("%s: the name cannot be a NetBIOS computer name (%s): onbname applies it with a warning, and "
            "Windows keeps %s" % (entry, NAME_TOO_LONG.decode("latin-1"), kept))


def setting_refused(entry, what, reason):
    """A workgroup or description the boot refuses; reason as the boot gives it (bytes or text)."""
    return "%s: the %s cannot be used (%s): onbname refuses it" % (entry, what, _b(reason).decode("latin-1"))


def name_strict(entry):
    """A name longer than Windows keeps, which the boot refuses with CHNSTRICT=1."""
    return ("%s: the name cannot be a NetBIOS computer name (%s): onbname refuses it (CHNSTRICT=1)"
            % (entry, NAME_TOO_LONG.decode("latin-1")))


def nul_in_name(entry, before):
    return "%s: a NUL byte follows %s in the name (%s): onbname refuses it" % (
        entry, before, NAME_BLANK.decode("latin-1"))


def name_over_31(entry):
    return "%s: the name is longer than 31 characters: onbname stops with an error for this PC" % entry


def nameless(entry):
    return "%s: the entry has no name before its address: the lookup takes the address as the name" % entry


def blank_in_name(entry, name):
    return "%s: a blank inside the name: the PC with this address is named %s" % (entry, name)


def no_address(entry):
    return "%s: no hardware address follows the name" % entry


HEADER_LINE = "a spreadsheet's header line, which names no PC: delete it"


def comma_joins(entry):
    """A spreadsheet's line saved as text: name and address joined by its list separator."""
    return "%s: a comma or semicolon joins name and address: put a tab there" % entry


def not_an_address(entry, reason):
    """reason: the words after "the address", as address_fault() gives them."""
    return "%s: the address %s" % (entry, reason)


def looks_like_digit(letter, position, digit):
    return "has the letter %s at position\t%d where the digit %s belongs" % (letter, position, digit)


def digit_count(count):
    return "has %d hexadecimal digits, not 12" % count


def not_hex(char, position):
    return "has %s at position\t%d, which is no hexadecimal digit" % (char, position)


def blank_at(position, what="a blank"):
    return "has %s at position\t%d" % (what, position)


def mixed(first, second):
    return "mixes the separators %s and %s" % (first, second)


NO_NOTATION = "has its 12 hexadecimal digits in none of the notations"
NOTATION_WORDS = {"-": "pairs joined by '-'", ":": "pairs joined by ':'", ".": "groups of four joined by '.'",
                  "4-": "groups of four joined by '-'"}
CTRL_Z_AT_END = ("the data ends in a Ctrl-Z: a PC that cannot lock the file (DOS without SHARE, a server without "
                 "locking) cannot add itself to it")


def separated(entry, separator, bare):
    """A note: an address in a joined notation."""
    return "%s: the address is in %s, which the lookup finds; onbname writes it bare: %s" % (
        entry, NOTATION_WORDS[separator], bare)


def joined_notes(db, count, first_lines):
    """The notes about joined notations summed up in one line: how many, and the first five lines."""
    lines = ",".join("%d" % line for line in first_lines[:5]) + (",..." if count > 5 else "")
    return wrapped("%s(%s): %d addresses are in a joined notation, which the lookup finds; onbname writes them bare "
                   "(/V lists each, /F:file writes a copy with them bare)" % (db, lines, count))


BYTE_ORDER_MARK = "the file begins with a byte order mark, which the lookup and the numbering pass over"
NO_BREAK = "the last line has no line break: a line appended without one would join it"


def split_by_blanks(entry, digits):
    return "%s: the address is split by blanks, and the lookup never finds it: written whole it is %s" % (
        entry, digits)


def clash(entry, kept, line, other_address):
    """Two names alike in the first 15 characters, all that Windows keeps."""
    return "%s: Windows keeps %s of the name, as of the name in line\t%d (%s): two PCs would share one name" % (
        entry, kept, line, other_address)


def numbered_skips(name, more, numbers, prefix):
    """Names of the prefix with three digits or more that make the numbering count numbers no entry has."""
    if more:
        return ("%s and %d more names with three digits or more: the numbering counts %s in them as taken, which no "
                "entry has (CHNPREFIX=%s)" % (name, more, numbers, prefix))
    return ("%s, a name with three digits or more: the numbering counts %s in it as taken, which no entry has "
            "(CHNPREFIX=%s)" % (name, numbers, prefix))


def copy_written(out, bare, blanks, mark=False, kept=0):
    """nncheck's line after /F:OUT has written the copy; kept: addresses left joined for the numbering's sake."""
    text = "%s written: %d address%s rewritten" % (out, bare, "" if bare == 1 else "es")
    if kept:
        text += ", %d left joined (bare, the numbering would count numbers of CHNPREFIX in them)" % kept
    text += ", %d line%s without %s trailing blanks" % (blanks, "" if blanks == 1 else "s",
                                                       "its" if blanks == 1 else "their")
    return wrapped(text + (", the byte order mark dropped" if mark else ""))


def read_in_pieces(pieces):
    return ("the line is longer than a lookup read (2047 characters): it is read in %d pieces, each taken as a "
            "line of its own" % pieces)


CTRL_Z_BEFORE_TEXT = ("a Ctrl-Z ends the data here, before more text: nothing behind it is read, and onbname adds "
                      "no PC to this file")


# The query, nncheck /A:address: what the PC gets at its next boot.
def listed(name, line):
    return wrapped("%s (line\t%d)" % (name, line))


def not_listed(numbered=None, refused=None):
    if numbered is None:
        return "not listed"
    if refused:
        return wrapped("not listed: the automatic numbering would make %s, which onbname refuses (%s)"
                       % (numbered, refused))
    return wrapped("not listed: the automatic numbering would name it %s now" % numbered)


def address_refused(text, reason):
    """The query's one line for an address it cannot take; reason from the functions above."""
    return b"The address %s %s.\r\n" % (_b(text), _b(reason).replace(b"\t", b" "))
