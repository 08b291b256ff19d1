// plain_numbering.h: the numbering scan written as its definition, 511 candidate names searched in a piece,
// for tests and fuzz targets to hold the one-pass scan against.
#pragma once

#include <stdio.h>

#include "namesfile/namesfile.h"

// For each number from 1 to 511: does prefix+"%02d", upper-cased, occur in
// the upper-cased piece? A piece starting with '#', a line feed or a
// carriage return counts for nothing.
inline void plain_used_numbers(const char* prefix, const char* piece, unsigned length, UsedNumbers& used) {
    if (length == 0 || piece[0] == '#' || piece[0] == '\n' || piece[0] == '\r') return;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    for (unsigned n = 1; n < NUMBER_TABLE_SIZE; ++n) {
        char candidate[64];
        const int m = snprintf(candidate, sizeof candidate, "%s%02u", prefix, n);
        if (m < 0 || unsigned(m) >= sizeof candidate) continue;
        for (unsigned at = 0; !used[n] && at + unsigned(m) <= length; ++at) {
            int i = 0;
            while (i < m && upper(piece[at + i]) == upper(candidate[i])) ++i;
            if (i == m) used[n] = true;
        }
    }
}
