// walk.h: the walk over the names database that the lookup and the numbering scan share: blocks searched where they were read for one pair of bytes.
//
// Copying and upper-casing every byte costs more than the search itself, so
// the walk searches each block of the file where it was read, for one pair
// of bytes that whatever its reader looks for must hold: two digits of the
// address, or the prefix's first two letters. Only a line where that pair
// stands with the right neighbours is read again, by its reader's own rules,
// so every result is the plain reading's: a piece that holds the address or
// a numbered name holds that pair too (the reading only drops carriage
// returns and stops at a Ctrl-Z), and where a carriage return stands among
// the neighbours the line is read again all the same.
#pragma once

#include <stdint.h>

#include "namesfile/namesfile.h"

struct Stream;

// One reader of the walk: the pair it searches (compared in either case, a
// place followed by a carriage return counting too), and what it does at a
// place where the pair stands. A reader's own struct begins with this one.
struct WalkReader {
    char pair[2];
    // Whether the pair at h, in [lo, hi) of the block, may belong to what
    // the reader looks for (or cannot tell: a carriage return, the edge of
    // the block).
    bool (*worth_reading)(const WalkReader* reader, const char* h, const char* lo, const char* hi);
    // Reads the line that starts at the file offset line_start once more,
    // from the stream's place, as the reader's pieces; true when the walk is
    // done.
    bool (*read_line)(WalkReader* reader, Stream* line, int32_t line_start);
};

// A carriage return that the reading drops and that lets the text around it
// join: one not followed by a line feed (p + 1 is in the block).
inline bool walk_dropped_return(const char* p) { return p[0] == '\r' && p[1] != '\n'; }

// Walks db's data from the file's start to its end, or until the reader is
// done. When end is given, it gets where the data ends. False when a read
// failed.
bool namesfile_walk(Stream* db, WalkReader* reader, NamesfileDataEnd* end);
