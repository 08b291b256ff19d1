// text.h: bounded single-byte text helpers; a buffer's capacity travels with its type.
#pragma once

#include <stddef.h>

// The control characters the program names: the bell that several messages
// begin with, the Backspace key that takes back a typed character, and the
// Ctrl-Z that ends the data of a DOS text file.
enum : char { BELL = 7, BACKSPACE = 8, CTRL_Z = 26 };

// DOS white space: space, tab, line feed, vertical tab, form feed, carriage
// return. Bytes 128..255 are neither white space nor letters.
inline bool text_is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline char text_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

unsigned text_length(const char* s);
bool text_equal(const char* a, const char* b);
// The first place where needle occurs in the first n bytes of hay, or null.
const char* text_find(const char* hay, unsigned n, const char* needle, unsigned needle_length);
inline const char* text_find(const char* hay, const char* needle) {
    return text_find(hay, text_length(hay), needle, text_length(needle));
}
// Whether the first n bytes hold <, > or |, which the command interpreter
// takes as a redirection or a pipe.
bool text_has_redirection(const char* s, unsigned n);
// a..z become A..Z over the first n bytes; nothing else changes.
void text_upcase(char* s, unsigned n);
// The same over the whole text.
void upcase_in_place(char* text);
// Removes backslashes from the end of the text only.
void strip_trailing_backslashes(char* text);
// The first byte of s that is not white space.
const char* text_skip_space(const char* s);

// Copies n bytes of src and a terminator when they fit in cap bytes;
// otherwise leaves dst empty and returns false. Never writes past cap.
bool text_copy_raw(char* dst, unsigned cap, const char* src, unsigned n);

template <unsigned N>
bool text_copy(char (&dst)[N], const char* src) {
    return text_copy_raw(dst, N, src, text_length(src));
}
template <unsigned N>
bool text_copy_n(char (&dst)[N], const char* src, unsigned n) {
    return text_copy_raw(dst, N, src, n);
}
// Zeroes every byte of an object that held a secret. volatile: the wipe
// must happen though nothing reads the bytes again.
template <typename T>
void text_wipe(T& object) {
    volatile char* bytes = reinterpret_cast<volatile char*>(&object);
    for (unsigned i = 0; i < sizeof object; ++i) bytes[i] = 0;
}
