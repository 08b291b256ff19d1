// search.h: the string kernels that the names database readers search their bytes with, one file for each target's CPU (search_scasb.cpp on DOS, search_sse2.cpp on the host), chosen by the build.
#pragma once

#include <stdint.h>

// The first place in the n bytes at p that holds the byte c, or null.
const char* search_byte(const char* p, unsigned n, char c);
// The last such place, or null.
const char* search_byte_back(const char* p, unsigned n, char c);

// What the walk searches a block for: byte (exactly, or a letter in either
// case where search_costs.either_case says so), with partner partner_at
// places away (-1, 0 or 1) and, unless third is 0, third third_at places
// away (-1, 1 or 2), or a separator of a joined notation ('-', ':' or '.')
// there and, when third_at is 1 or 2, third or any carriage return one
// place further. Partner and third are compared with bit 5 set on either
// side (a letter in either case, and a few other bytes: the caller looks at
// a place again anyway). A carriage return that the reading drops between
// text (one not followed by a line feed) passes for partner or third.
//
// A place where the anchor stands is also held against the whole text
// (upper case, from text to text_end, the anchor's byte its at-th, behind
// characters after it: at least that one character), outwards from the
// anchor as far as low below and high above, read more loosely than the reading
// reads it, by what classes says of each byte: 0, it stands in no
// occurrence of the text; 1, it may (a character of the text, in either
// case); 2, it is passed over anywhere (a carriage return, an address's
// separator). A byte of class 1 with bit 5 flipped from the text's
// character passes for it. Where a byte that does not pass stops it, the
// place is passed over: the search goes on behind it, or, where that
// byte's class is 0, at the first place whose text would not hold it. A
// place is found where the whole text passes, or where the bytes run out
// at low or high first; every occurrence the reading would find is one.
// Each place held against the text counts one in checks (modulo 65536),
// on DOS only where its first look (at the text's last character) did
// not pass it over already.
struct Anchor {
    char byte, partner, third;
    signed char partner_at, third_at;
    unsigned char at, behind;
    const char* text;
    const char* text_end;
    const unsigned char* classes;
    const char* low;
    const char* high;
    mutable uint16_t checks;
};
// The first place among the n bytes at p where the anchor stands; null when
// none does. The bytes from p - 1 to p + n - 1 + the larger of partner_at
// and third_at must be readable, and the byte behind a carriage return or a
// separator among them. A string instruction on DOS, sixty-four places a
// step on the host.
const char* search_anchor(const char* p, unsigned n, const Anchor& anchor);
// How many bytes behind a stretch search_anchor may read: a separator two
// places on and the byte behind it.
enum : unsigned { SEARCH_REACH = 3 };

// What a search with search_anchor does and costs here, in bytes searched:
// a stop, where it looks at a place closer (DOS's string instruction at
// every byte; the host, which compares many bytes at once, only where the
// partner stands beside it too: stops_at_pair), a check, where it holds a
// place against the text and passes it over, and a place where the anchor
// and its text stand, whose line the caller reads; and whether a letter
// is found in either case in one search (either_case; on DOS each case is
// a search of its own). The walk chooses its anchor by these.
struct SearchCosts {
    unsigned short stop, check, place;
    bool stops_at_pair, either_case;
};
extern const SearchCosts search_costs;

#ifdef SEARCH_TALLY
// A benchmark's build only (DOS): every byte the search's REPNE SCASB
// compared (DOSBox charges next to nothing for them), summed, and a line
// "tally N" with the sum on standard error, which the walk writes after
// each walk; search_tell writes a line "what N" of any count.
extern uint32_t search_tally;
void search_tell(const char* what, uint32_t n);
inline void search_tell_tally() { search_tell("tally", search_tally); }
#endif
