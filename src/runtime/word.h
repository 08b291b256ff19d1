// word.h: byte tests a machine word at a time (eight bytes on the host, four on DOS), for the hot text loops.
#pragma once

#include <stdint.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest byte of a word comes first in memory");

// unsigned long is the register width on both targets (LP64 host, 32-bit on the 386).
using Word = unsigned long;
enum : unsigned { WORD_BYTES = sizeof(Word) };
constexpr Word WORD_ONES = ~Word(0) / 255;      // 0x01 in every byte
constexpr Word WORD_HIGHS = WORD_ONES * 0x80;   // 0x80 in every byte

inline Word word_load(const char* p) {
    Word w;
    __builtin_memcpy(&w, p, sizeof w);  // one unaligned load; no library call
    return w;
}
inline void word_store(char* p, Word w) { __builtin_memcpy(p, &w, sizeof w); }
inline Word word_repeat(char c) { return WORD_ONES * (unsigned char)c; }

// The high bit of every zero byte of w is set. Bytes above the lowest zero
// byte may be marked falsely, but no zero byte is ever missed, so the
// lowest mark is exact and any other mark needs a look of its own.
inline Word word_zero_bytes(Word w) { return (w - WORD_ONES) & ~w & WORD_HIGHS; }

// The high bit of every byte of w from lo to hi (both below 128) is set,
// and of no other byte.
inline Word word_bytes_within(Word w, unsigned char lo, unsigned char hi) {
    const Word low = w & ~WORD_HIGHS;
    const Word from_lo = low + WORD_ONES * (0x80 - lo);
    const Word past_hi = low + WORD_ONES * (0x80 - hi - 1);
    return from_lo & ~past_hi & ~w & WORD_HIGHS;
}

// The index in memory order of the lowest marked byte; marks must not be 0.
inline unsigned word_first_mark(Word marks) { return unsigned(__builtin_ctzl(marks)) / 8; }

// a..z to A..Z in every byte of w; 0x80 >> 2 is the 0x20 that tells a from A.
inline Word word_upcase(Word w) { return w ^ (word_bytes_within(w, 'a', 'z') >> 2); }
