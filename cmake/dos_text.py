#!/usr/bin/env python3
"""dos_text.py: the DOS texts of the release, made from the repository's own text files.

    dos_text.py text IN OUT               IN as DOS text (CR LF line ends)
    dos_text.py excerpt README.md OUT     the start-up excerpt of the README as DOS text

An excerpt is the README's indented code block whose first line starts with
"rem AUTOEXEC.BAT": the lines an admin copies into the boot floppy's start-up
batch file. The DOS test of the floppy takes it from here too, so the file
shipped, the README and the test run are the same lines. Only printable
ASCII and tabs pass: a DOS machine shows anything else in its own code page.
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


def code_block(readme_text, first_line_start):
    """The lines of the indented code block that begins with first_line_start, indent removed."""
    lines = readme_text.splitlines()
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


def excerpt(readme_path):
    return code_block(Path(readme_path).read_text(encoding="utf-8"), EXCERPT_START)


def config_excerpt(readme_path):
    return code_block(Path(readme_path).read_text(encoding="utf-8"), CONFIG_START)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("text", "excerpt"):
        sys.stderr.write(__doc__)
        return 2
    source, target = Path(argv[2]), Path(argv[3])
    try:
        lines = excerpt(source) if argv[1] == "excerpt" else source.read_text(encoding="utf-8").splitlines()
        data = dos_text(lines)
    except (OSError, ValueError) as e:
        sys.stderr.write(f"dos_text.py: {source}: {e}\n")
        return 1
    target.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
