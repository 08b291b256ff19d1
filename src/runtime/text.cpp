// text.cpp: bounded single-byte text helpers.
#include "runtime/text.h"

unsigned text_length(const char* s) {
    unsigned n = 0;
    while (s[n]) ++n;
    return n;
}

bool text_equal(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so this compares the stopping
    // bytes: "ab" against "abc" compares 0 with 'c' and is false.
    return *a == *b;
}

const char* text_find(const char* hay, unsigned n, const char* needle, unsigned m) {
    if (m > n) return nullptr;
    // The last start tried is n - m: 5 bytes and a needle of 2 give p = 0 to 3. An empty needle
    // matches at once, at hay itself.
    for (unsigned p = 0; p + m <= n; ++p) {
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

void upcase_in_place(char* text) { text_upcase(text, text_length(text)); }

void strip_trailing_backslashes(char* text) {
    // "C:\" becomes "C:", and a text of backslashes alone becomes empty.
    for (unsigned n = text_length(text); n > 0 && text[n - 1] == '\\'; --n) text[n - 1] = 0;
}

const char* text_skip_space(const char* s) {
    while (*s && text_is_space(*s)) ++s;
    return s;
}

bool text_copy_raw(char* dst, unsigned cap, const char* src, unsigned n) {
    // Equality fails too, as the terminator needs a byte: a cap of 18 takes at most 17.
    if (n >= cap) {
        dst[0] = 0;
        return false;
    }
    for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
    dst[n] = 0;
    return true;
}
