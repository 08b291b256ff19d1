// search_sse2.cpp: the names database readers' string kernels on the host, sixteen bytes a compare (SSE2, through the compiler's vector types).
#include "namesfile/search.h"

#include <stdint.h>

namespace {
// Bit 5 of a letter, which the search sets on both sides so that it finds
// the letter in either case; nothing for any other byte.
char case_bit(char c) {
    const char upper = char(c & ~0x20);
    return upper >= 'A' && upper <= 'Z' ? 0x20 : 0;
}

// Whether the place h holds the anchor, read as search.h says, its byte
// compared with bit 5 byte_bit set on both sides, partner and third
// folded (bit 5 set).
bool anchor_at(const char* h, const Anchor& anchor, char byte_bit, char partner, char third) {
    const char there = h[anchor.partner_at];
    if (char(*h | byte_bit) != char(anchor.byte | byte_bit) ||
        (there == '\r' ? h[anchor.partner_at + 1] == '\n' : char(there | 0x20) != partner))
        return false;
    if (!anchor.third || there == '\r') return true;
    const char near = h[anchor.third_at], folded = char(near | 0x20);
    if (near == '\r' ? h[anchor.third_at + 1] != '\n' : folded == third) return true;
    // A separator: the third character stands one further, away from the pair.
    return near != '\r' && (folded == '-' || folded == '.' || folded == ':') &&
           (anchor.third_at < 0 || h[anchor.third_at + 1] == '\r' || char(h[anchor.third_at + 1] | 0x20) == third);
}

// The class of the byte c (see search.h).
unsigned class_of(char c, const Anchor& anchor) { return anchor.classes[(unsigned char)c]; }

// The whole text held against the place h where the anchor stands (see
// search.h): null where h is a place to hand back, else where the search
// goes on. Before the anchor first, then behind it.
const char* passed_over(const char* h, const Anchor& anchor) {
    ++anchor.checks;
    const char* q = h;
    const char* differs = nullptr;
    for (const char* t = anchor.text + anchor.at; t > anchor.text && !differs;) {
        if (q == anchor.low) return nullptr;
        const char c = *--q;
        if (c == t[-1] || ((c ^ t[-1]) == 0x20 && class_of(c, anchor) == 1)) --t;
        else if (class_of(c, anchor) != 2) differs = q;
    }
    q = h + 1;
    for (const char* t = anchor.text + anchor.at + 1; t < anchor.text_end && !differs; ++q) {
        // Bytes equal to the text's, eight at a time, up to the first that is not.
        for (uint64_t a, b; t + 8 <= anchor.text_end && q + 8 <= anchor.high; q += 8, t += 8) {
            __builtin_memcpy(&a, q, 8);
            __builtin_memcpy(&b, t, 8);
            if (a == b) continue;
            const unsigned k = unsigned(__builtin_ctzll(a ^ b)) / 8;
            q += k, t += k;
            break;
        }
        if (t == anchor.text_end) break;
        if (q == anchor.high) return nullptr;
        const char c = *q;
        if (c == *t || ((c ^ *t) == 0x20 && class_of(c, anchor) == 1)) ++t;
        else if (class_of(c, anchor) != 2) differs = q;
    }
    if (!differs) return nullptr;
    const char* const past = differs + anchor.at + 1;  // before h where separators stood in between
    return class_of(*differs, anchor) || past <= h + 1 ? h + 1 : past;
}

#ifdef __SSE2__
// Sixteen bytes, compared lane by lane; a compare gives 0xFF in a lane
// where it holds, and marks() one bit a lane from those.
typedef char Bytes __attribute__((vector_size(16)));
Bytes load(const char* p) {
    Bytes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
Bytes all(char c) { return Bytes{} + c; }
uint64_t marks(Bytes lanes) { return uint64_t(unsigned(__builtin_ia32_pmovmskb128(lanes))); }

// The places among the 16 bytes at p that might hold the anchor, one bit
// each: its byte (a letter in either case), then the partner or a carriage
// return partner_at away; then, of those, the ones with the third byte, a
// separator or a carriage return third_at away (a carriage return with bit
// 5 set is '-'), or the carriage return at the partner's place that needs
// no third. Only what passes both is looked at closer.
struct AnchorMask {
    Bytes byte_bit, byte, partner, third;
    AnchorMask(const Anchor& anchor, char bit, char partner_folded, char third_folded)
        : byte_bit(all(bit)), byte(all(char(anchor.byte | bit))), partner(all(partner_folded)),
          third(all(third_folded)) {}
    uint64_t pair(const char* p, int partner_at) const {
        const Bytes there = load(p + partner_at);
        const Bytes beside = Bytes((there | all(0x20)) == partner) | Bytes(there == all('\r'));
        return marks(Bytes((load(p) | byte_bit) == byte) & beside);
    }
    uint64_t near(const char* p, int partner_at, int third_at) const {
        const Bytes t = load(p + third_at) | all(0x20);
        const Bytes either = Bytes(t == third) | Bytes(t == all('-')) | Bytes(t == all('.')) | Bytes(t == all(':'));
        return marks(either | Bytes(load(p + partner_at) == all('\r')));
    }
};

// Sixty-four places a step, sixteen at the end, then byte by byte. The
// third byte is looked at only in a step where the pair stands; a place
// that the text passes over moves the step there.
const char* find_anchor(const char* p, unsigned n, const Anchor& anchor, char bit, char partner, char third) {
    const AnchorMask m(anchor, bit, partner, third);
    const int d = anchor.partner_at, e = anchor.third_at;
    unsigned i = 0;
    while (i < n) {
        uint64_t found;
        unsigned width;
        const char* q = p + i;
        if (i + 64 <= n) {
            found = m.pair(q, d) | m.pair(q + 16, d) << 16 | m.pair(q + 32, d) << 32 | m.pair(q + 48, d) << 48;
            if (found && anchor.third)
                found &= m.near(q, d, e) | m.near(q + 16, d, e) << 16 | m.near(q + 32, d, e) << 32 |
                         m.near(q + 48, d, e) << 48;
            width = 64;
        } else if (i + 16 <= n) {
            found = m.pair(q, d);
            if (found && anchor.third) found &= m.near(q, d, e);
            width = 16;
        } else {
            found = 1;
            width = 1;
        }
        unsigned next = i + width;
        while (found) {
            const unsigned k = unsigned(__builtin_ctzll(found));
            found &= found - 1;
            if (!anchor_at(q + k, anchor, bit, partner, third)) continue;
            const char* on = passed_over(q + k, anchor);
            if (!on) return q + k;
            // On from there: in this step where it lies in it.
            const unsigned skip = unsigned(on - q);
            if (skip >= width) {
                next = i + skip;
                break;
            }
            found &= ~uint64_t(0) << skip;
        }
        i = next;
    }
    return nullptr;
}
#endif
}  // namespace

const char* search_byte(const char* p, unsigned n, char c) {
    unsigned i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16)
        if (const uint64_t found = marks(Bytes(load(p + i) == all(c)))) return p + i + unsigned(__builtin_ctzll(found));
#endif
    for (; i < n; ++i)
        if (p[i] == c) return p + i;
    return nullptr;
}

const char* search_byte_back(const char* p, unsigned n, char c) {
    while (n)
        if (p[--n] == c) return p + n;
    return nullptr;
}

const char* search_anchor(const char* p, unsigned n, const Anchor& anchor) {
    const char bit = case_bit(anchor.byte), partner = char(anchor.partner | 0x20), third = char(anchor.third | 0x20);
#ifdef __SSE2__
    return find_anchor(p, n, anchor, bit, partner, third);
#else
    for (unsigned i = 0; i < n; ++i)
        if (anchor_at(p + i, anchor, bit, partner, third)) {
            const char* on = passed_over(p + i, anchor);
            if (!on) return p + i;
            i = unsigned(on - p) - 1;
        }
    return nullptr;
#endif
}

// Rough figures from the benchmarks' names databases: a byte searched about
// a quarter of a nanosecond, a stop about 12 ns (a branch that goes either
// way, the third byte looked at), a check about 10 ns, a place about 200
// ns. A letter costs one search, not one for each case.
const SearchCosts search_costs = {50, 40, 800, true, true};
