#!/usr/bin/env python3
"""dos_text.py: the DOS texts of the release, made from the repository's own text files.

    dos_text.py text IN OUT               IN as DOS text (CR LF line ends)
    dos_text.py autoexec MANUAL OUT       the manual's AUTOEXEC.BAT lines as DOS text
    dos_text.py config MANUAL OUT         the manual's CONFIG.SYS lines as DOS text

The manual is release/README.TXT, plain text that ships as README.TXT. Its
start-up lines are indented code blocks: the AUTOEXEC.BAT lines are the
block whose first line starts with "rem AUTOEXEC.BAT", the CONFIG.SYS lines
the one that starts with "rem CONFIG.SYS". They ship as AUTOEXEC.TXT and
CONFIG.TXT, and the DOS test of the boot floppy takes them from here too,
so the files shipped, the manual and the test run are the same lines. Only
printable ASCII and tabs pass: a DOS machine shows anything else in its own
code page.
"""

import sys
from pathlib import Path

EXCERPT_START = "rem AUTOEXEC.BAT"
CONFIG_START = "rem CONFIG.SYS"


def dos_text(lines):
    """The lines as DOS text; refuses a character a DOS console cannot show as written."""
    for number, line in enumerate(lines, 1):
        for c in line:
            if not (c == "\t" or " " <= c <= "~"):
                raise ValueError(f"line {number}: {c!r} is not printable ASCII")
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def code_block(text, first_line_start):
    """The lines of the indented code block that begins with first_line_start, indent removed."""
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if not (line.startswith("    ") and line[4:].startswith(first_line_start)):
            continue
        if i > 0 and lines[i - 1].strip():
            continue  # inside a paragraph or another block, not a block's first line
        block = []
        for rest in lines[i:]:
            if not rest.startswith("    "):
                break
            block.append(rest[4:].rstrip())
        return block
    raise ValueError(f"no indented code block starting with {first_line_start!r}")


def excerpt(manual_path):
    """The AUTOEXEC.BAT lines that the manual shows."""
    return code_block(Path(manual_path).read_text(encoding="utf-8"), EXCERPT_START)


def config_excerpt(manual_path):
    """The CONFIG.SYS lines that the manual shows."""
    return code_block(Path(manual_path).read_text(encoding="utf-8"), CONFIG_START)


READERS = {
    "text": lambda path: Path(path).read_text(encoding="utf-8").splitlines(),
    "autoexec": excerpt,
    "config": config_excerpt,
}


def main(argv):
    if len(argv) != 4 or argv[1] not in READERS:
        sys.stderr.write(__doc__)
        return 2
    source, target = Path(argv[2]), Path(argv[3])
    try:
        lines = READERS[argv[1]](source)
        data = dos_text(lines)
    except (OSError, ValueError) as e:
        sys.stderr.write(f"dos_text.py: {source}: {e}\n")
        return 1
    target.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
