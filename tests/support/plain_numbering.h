// plain_numbering.h: the numbering scan written as its definition, 511 candidate names searched in a piece,
// for the unit tests, the fuzz target and the benchmark to hold the one-pass scan against.
#pragma once

#include <stdio.h>
#include <string.h>

#include <string>

#include "namesfile/namesfile.h"

// The model is not what a fuzzer explores, and 511 searches a piece would
// slow the target tenfold under instrumentation: it runs uninstrumented.
#if defined(__clang__)
#define PLAIN_NUMBERING_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define PLAIN_NUMBERING_UNINSTRUMENTED
#endif

// The definition: number n from 1 to 511 is used when prefix+"%02d" (LAB07,
// LAB100), letters a..z taken as A..Z, occurs anywhere in a piece; a piece
// whose very first character is '#', a line feed or a carriage return
// counts for nothing. The flags are the model's own, plain bools, whatever
// the program keeps its table in.
struct PlainNumbering {
    enum : unsigned { PREFIX_MAX = 15, CANDIDATE_SIZE = PREFIX_MAX + 3 + 1 };
    bool used[NUMBER_TABLE_SIZE];
    char candidates[NUMBER_TABLE_SIZE][CANDIDATE_SIZE];
    unsigned lengths[NUMBER_TABLE_SIZE];
    char prefix[PREFIX_MAX + 1];
    bool ready = false;  // candidates made for prefix

    static char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

    // Clears the flags and makes the candidates of this prefix (kept while
    // the prefix stays the same); false for a prefix of more than 15 characters.
    bool start(const char* new_prefix) {
        for (bool& u : used) u = false;
        char upper_prefix[PREFIX_MAX + 1];
        unsigned n = 0;
        for (; new_prefix[n]; ++n) {
            if (n == PREFIX_MAX) return false;
            upper_prefix[n] = upper(new_prefix[n]);
        }
        upper_prefix[n] = 0;
        if (ready && strcmp(prefix, upper_prefix) == 0) return true;
        memcpy(prefix, upper_prefix, n + 1);
        for (unsigned k = 1; k < NUMBER_TABLE_SIZE; ++k)
            lengths[k] = unsigned(snprintf(candidates[k], CANDIDATE_SIZE, "%s%02u", prefix, k));
        ready = true;
        return true;
    }

    PLAIN_NUMBERING_UNINSTRUMENTED void scan(const char* piece, unsigned length) {
        if (length == 0 || piece[0] == '#' || piece[0] == '\n' || piece[0] == '\r') return;
        std::string text(piece, length);
        for (char& ch : text) ch = upper(ch);
        const char* upper_piece = text.data();
        for (unsigned k = 1; k < NUMBER_TABLE_SIZE; ++k) {
            const char* c = candidates[k];
            const unsigned m = lengths[k];
            for (unsigned at = 0; !used[k] && at + m <= length; ++at) {
                unsigned i = 0;
                while (i < m && upper_piece[at + i] == c[i]) ++i;
                if (i == m) used[k] = true;
            }
        }
    }

    // The lowest number from 1 to 511 not used, or 512.
    unsigned lowest_free() const {
        unsigned n = 1;
        while (n < NUMBER_TABLE_SIZE && used[n]) ++n;
        return n;
    }
};

// The one place the tests read the program's table: whether it marks n.
inline bool program_marks(const UsedNumbers& table, unsigned n) { return namesfile_number_used(table, n); }

// The first number from 0 to 511 where the program's table and the model's
// part, or -1 when the program marks exactly the numbers the model does.
inline int first_difference(const PlainNumbering& plain, const UsedNumbers& table) {
    for (unsigned n = 0; n < NUMBER_TABLE_SIZE; ++n)
        if (program_marks(table, n) != plain.used[n]) return int(n);
    return -1;
}
