#!/usr/bin/env python3
"""message_words.py: chooses the word table that packs the program's messages.

    message_words.py [--write] [--show] [FOLDER ...]

Reads every message format in the C++ files under the folders (default:
the folders of ONBNAME.COM under src/), that is the literal format
arguments of each call of a packing macro (MESSAGE_CALLS below), and picks
up to 128 words (codes 0x80..0xFF) in the order the compiler's packer
applies them: each word, itself packed with the words before it, replaces
its occurrences in what those left, so a word can hold the codes of
earlier ones. Each round takes the run of symbols that saves the most: used
n times and L symbols long, it saves n*(L-1) bytes and costs L in the
table (the same message at two calls is one packed copy, counted once).
Words never hold a '%' (a conversion stays as written). Any table packs any
message, so the table stays valid when messages change, only less tight.

Without --write the figures are printed; --write writes the table to
src/runtime/message_words.h, --show lists the words chosen.
"""

import argparse
import re
import sys
from collections import Counter
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
HEADER = TOP / "src" / "runtime" / "message_words.h"
DEFAULT_FOLDERS = ["console", "identity", "main", "namesdb", "namesfile", "relogin", "runtime", "state", "sysconfig"]

# The macros whose formats are packed, and which of their arguments are formats.
MESSAGE_CALLS = {
    "stderr_printf": (0,),
    "fail_and_exit": (0,),
    "fail_and_logoff": (0,),
    "stream_printf": (1,),
    "text_format": (1,),
    "nncheck_printf": (0,),
    "tell_open_failed": (0, 2),
}

CODES = 128
WORD_COST = 3  # besides its symbols, a word has a NUL and a 16-bit start in the formatter's table
LONGEST_WORD = 10  # in symbols: a longer phrase is a word within a word

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "\\": "\\", '"': '"', "'": "'", "?": "?", "0": "\0"}


def decode(body):
    """The bytes of a C string literal's body."""
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES[e])
            i += 2
    return "".join(out)


TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|[A-Za-z_]\w*|\S', re.S)


def messages_in(text):
    """The format of every packed call in one source file."""
    tokens = [t for t in TOKEN.findall(text) if not t.startswith(("//", "/*"))]
    found = []
    for i, t in enumerate(tokens):
        if t not in MESSAGE_CALLS or i + 1 >= len(tokens) or tokens[i + 1] != "(":
            continue
        if i > 0 and tokens[i - 1] in ("define", "void", "::"):
            continue  # the macro's own definition or a function's
        # The arguments, each as its tokens, up to the call's closing parenthesis.
        arguments, current, depth, j = [], [], 0, i + 2
        while depth > 0 or tokens[j] != ")":
            if tokens[j] in "([{":
                depth += 1
            elif tokens[j] in ")]}":
                depth -= 1
            if tokens[j] == "," and depth == 0:
                arguments.append(current)
                current = []
            else:
                current.append(tokens[j])
            j += 1
        arguments.append(current)
        for position in MESSAGE_CALLS[t]:
            parts = []
            for token in arguments[position] if position < len(arguments) else []:
                if not token.startswith('"'):
                    break
                parts.append(decode(token[1:-1]))
            if parts:
                found.append("".join(parts))
    return found


CONVERSION = re.compile(r"%0?[0-9]*.?", re.S)


def pack(text, words):
    """The packing the compiler makes: the words applied in turn, each
    occurrence of a word (itself packed with the words before it) left to
    right replaced by its code. Symbols are characters, or ints for codes;
    a conversion's characters are frozen. Returns (symbols, frozen)."""
    symbols, frozen = [], []
    i = 0
    while i < len(text):
        n = len(CONVERSION.match(text, i).group(0)) if text[i] == "%" else 1
        symbols += text[i:i + n]
        frozen += [n > 1 or text[i] == "%"] * n
        i += n
    for code, word in enumerate(words):
        out, out_frozen, i = [], [], 0
        while i < len(symbols):
            if not frozen[i] and tuple(symbols[i:i + len(word)]) == word and not any(frozen[i:i + len(word)]):
                out.append(code)
                out_frozen.append(False)
                i += len(word)
            else:
                out.append(symbols[i])
                out_frozen.append(frozen[i])
                i += 1
        symbols, frozen = out, out_frozen
    return symbols, frozen


def runs(symbols, frozen):
    """The stretches of a packed message between its conversions."""
    found, run = [], []
    for symbol, is_frozen in zip(symbols, frozen):
        if is_frozen:
            if run:
                found.append(tuple(run))
            run = []
        else:
            run.append(symbol)
    if run:
        found.append(tuple(run))
    return found


def choose(messages):
    """Greedy choice: each round packs the messages with the words so far
    and takes the run of symbols that saves most; a word is kept as its
    plain text. Returns the plain words in their order."""
    plain, packed = [], []
    while len(plain) < CODES:
        counts = Counter()
        for message in messages:
            for run in runs(*pack(message, packed)):
                for length in range(2, min(LONGEST_WORD, len(run)) + 1):
                    seen_at = {}
                    for start in range(len(run) - length + 1):
                        s = run[start:start + length]
                        if seen_at.get(s, -length) <= start - length:  # occurrences that do not overlap
                            seen_at[s] = start
                            counts[s] += 1
        best, gain = None, 0
        for s, n in counts.items():
            g = n * (len(s) - 1) - len(s) - WORD_COST  # the word's bytes in the table, its NUL and its start
            if g > gain:
                best, gain = s, g
        if best is None:
            break
        word = "".join(plain[x] if isinstance(x, int) else x for x in best)
        plain.append(word)
        packed.append(tuple(pack(word, packed)[0]))
    return plain, packed


def c_literal(word):
    out = []
    for c in word:
        if c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c in '\\"':
            out.append("\\" + c)
        elif " " <= c <= "~":
            out.append(c)
        else:
            out.append(f"\\x{ord(c):02x}")
    return '"' + "".join(out) + '\\0"'


def write_header(words):
    lines = [
        "// message_words.h: the words that stand for codes 0x80..0xFF in the program's packed messages.",
        "//",
        "// Written by scripts/message_words.py from the messages of the program;",
        "// run it again (--write) when they change much. Any table packs any",
        "// message: a word that no longer occurs only costs its bytes.",
        "#pragma once",
        "",
        "// Each word ends with a NUL; code 0x80 + k stands for the k-th word. The",
        "// words are applied in this order, each to what the ones before it left.",
        "inline constexpr char message_words[] =",
    ]
    lines += [f"    {c_literal(w)}" for w in words]
    lines[-1] += ";"
    HEADER.write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*", default=DEFAULT_FOLDERS, help="folders under src/")
    parser.add_argument("--write", action="store_true", help="write src/runtime/message_words.h")
    parser.add_argument("--show", action="store_true", help="list the words chosen")
    args = parser.parse_args()

    messages = []
    for folder in args.folders:
        for path in sorted((TOP / "src" / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                messages += messages_in(path.read_text())
    for m in messages:
        bad = [c for c in m if ord(c) >= 0x80 or c == "\0"]
        if bad:
            sys.exit(f"a message holds {bad[0]!r}, which a packed message cannot: {m!r}")
    messages = sorted(set(messages))  # the same text at two calls is one packed copy
    words, packed = choose(messages)
    plain_bytes = sum(len(m) + 1 for m in messages)
    packed_bytes = sum(len(pack(m, packed)[0]) + 1 for m in messages)
    table = sum(len(w) + WORD_COST for w in packed)
    print(f"{len(messages)} messages, {plain_bytes} bytes; packed {packed_bytes} bytes, "
          f"{len(words)} words in {table} bytes: {plain_bytes - packed_bytes - table} bytes saved")
    if args.show:
        for w in words:
            print(repr(w))
    if args.write:
        write_header(words)
        print(f"wrote {HEADER.relative_to(TOP)}")


if __name__ == "__main__":
    main()
