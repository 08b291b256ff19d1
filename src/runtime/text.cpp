// text.cpp: bounded single-byte text helpers.
#include "runtime/text.h"

#include "runtime/word.h"

unsigned text_length(const char* s) {
    unsigned n = 0;
    while (s[n]) ++n;
    return n;
}

bool text_equal(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

bool text_equal_nocase(const char* a, const char* b) {
    while (*a && text_upper(*a) == text_upper(*b)) ++a, ++b;
    return text_upper(*a) == text_upper(*b);
}

// A word of start positions at a time, and only where both the first and
// the last byte of the needle match does a full compare follow: for an
// address, whose first byte is the commonest in a database line, that
// leaves few. The last word may overlap the one before it, whose starts
// have failed already.
const char* text_find(const char* hay, unsigned n, const char* needle, unsigned m) {
    if (m == 0) return hay;
    if (m > n) return nullptr;
    const unsigned starts = n - m + 1;
    if (starts >= WORD_BYTES) {
        const Word first = word_repeat(needle[0]), last = word_repeat(needle[m - 1]);
        for (unsigned p = 0;; p += WORD_BYTES) {
            if (p + WORD_BYTES > starts) p = starts - WORD_BYTES;
            Word marks = word_zero_bytes((word_load(hay + p) ^ first) | (word_load(hay + p + m - 1) ^ last));
            for (; marks; marks &= marks - 1) {
                const char* at = hay + p + word_first_mark(marks);
                unsigned i = 0;
                while (i < m && at[i] == needle[i]) ++i;
                if (i == m) return at;
            }
            if (p + WORD_BYTES == starts) return nullptr;
        }
    }
    for (unsigned p = 0; p < starts; ++p) {
        unsigned i = 0;
        while (i < m && hay[p + i] == needle[i]) ++i;
        if (i == m) return hay + p;
    }
    return nullptr;
}

bool text_has_redirection(const char* s, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (s[i] == '<' || s[i] == '>' || s[i] == '|') return true;
    return false;
}

void text_upcase(char* s, unsigned n) {
    for (unsigned i = 0; i < n; ++i) s[i] = text_upper(s[i]);
}

const char* text_skip_space(const char* s) {
    while (*s && text_is_space(*s)) ++s;
    return s;
}

bool text_copy_raw(char* dst, unsigned cap, const char* src, unsigned n) {
    if (n >= cap) {
        dst[0] = 0;
        return false;
    }
    for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
    return true;
}
