// walk.h: the walk over the names database that the lookup and the numbering scan share: the file read once in large blocks, each searched where it lies.
//
// The walk reads the file once, in the largest block it can have, and
// searches each block with one string instruction for an anchor of its
// reader: a character of what the reader looks for, with its partner beside
// it and the character nearest the pair on the other side around it (or a
// carriage return there, which the reading drops). Each of the reader's
// pairs gives two anchors (either character first); the walk takes the one
// that costs least in a sample of the first block, and chooses again where
// a block showed the one it took to cost more than it should: the rarest
// pair so far. Where the anchor stands, the walk hands the reader the
// pieces of the line that holds the place, read where the line lies as the
// reading reads the file (carriage returns dropped, a Ctrl-Z ending the
// data, upper case). The part of a line that the end of a block cuts off
// goes to the front of the block without its carriage returns, and the
// next read behind it, so nothing is read twice; of a line longer than half
// the block, the whole pieces are handed over first. Every result is the
// plain reading's: a piece that holds what the reader looks for holds its
// characters side by side once carriage returns are dropped, so one of the
// places the search stops at lies in it.
#pragma once

#include <stdint.h>

#include "namesfile/namesfile.h"

struct Stream;

// One reader of the walk. A reader's own struct begins with this one.
struct WalkReader {
    // What the pairs come from, upper case: the address's 12 digits, a
    // prefix or a name. A pair starts at every step-th character
    // (an address's notations keep only its pairs of digits side by side,
    // a separator may stand between them), and the first `pairs` of them
    // (at most 6) are searched for. One character is an anchor of its own;
    // none makes the walk hand over every line.
    const char* text;
    unsigned char length;
    unsigned char step;
    unsigned char pairs;
    bool count_lines;     // the judge is told the number of the line
    unsigned char digits_after;  // what the judge needs behind the text: this many digits
    unsigned piece_size;  // the reader's pieces: piece_size - 1 characters
    // One piece, read as the reader reads (upper-cased, carriage returns
    // dropped, at most piece_size - 1 characters up to a line feed) into
    // line_buffer, of the line that starts at the file offset line_start,
    // line number line (from 1; 0 unless count_lines). True when the walk is
    // done.
    bool (*judge)(WalkReader* reader, char* piece, unsigned n, int32_t line_start, unsigned line);
};

// The pairs searched for of a text (a prefix, a name) whose characters
// stand side by side, a pair at every character: each pair, six at most;
// one character is one anchor.
inline unsigned char walk_text_pairs(unsigned length) {
    return (unsigned char)(length > 7 ? 6 : length < 2 ? length : length - 1);
}

// Walks db's data from the file offset from (0, or where a line starts) to
// its end, or until the reader is done. When end is given, it gets where the
// data ends. False when a read failed.
bool namesfile_walk(Stream* db, WalkReader* reader, NamesfileDataEnd* end, int32_t from);
