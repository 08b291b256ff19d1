// message.h: message formats packed at compile time into codes for common words, which the formatter expands.
//
// MESSAGE("...") is a pointer to a packed copy of a literal format in
// read-only data; the literal itself is never emitted. A byte 0x80 + k of a
// packed text stands for the k-th word of message_words, and the formatter
// writes the word as literal text. The words are applied in their order,
// each to what the ones before it left, so a word is itself packed with the
// words before it, and its code can stand for codes. A conversion ("%s",
// "%02d", "%%") stays as written, so the formatter reads the same
// conversions as in the literal. Two call sites with the same literal share
// one packed copy.
#pragma once

#include "runtime/message_words.h"

enum : unsigned { MESSAGE_FIRST_CODE = 0x80, MESSAGE_CODES = 128 };

// Whether a byte of a packed text stands for a word.
constexpr bool message_is_code(char c) { return static_cast<unsigned char>(c) >= MESSAGE_FIRST_CODE; }

// The length of the conversion that starts with the '%' at text[i]: '%',
// an optional '0', digits, and the conversion's own character.
constexpr unsigned message_conversion_length(const char* text, unsigned i, unsigned n) {
    unsigned j = i + 1;
    if (j < n && text[j] == '0') ++j;
    while (j < n && text[j] >= '0' && text[j] <= '9') ++j;
    return (j < n ? j + 1 : j) - i;
}

// The words packed, in the order they apply, one after another: what the
// packer looks for, and what the formatter writes (runtime/format.cpp).
struct MessageWordTable {
    char bytes[sizeof message_words];
    unsigned start[MESSAGE_CODES];
    unsigned length[MESSAGE_CODES];
    unsigned count;
    unsigned size;   // the bytes of all the words
    unsigned depth;  // the most words that one code's expansion has open at once
};

// Replaces, in the n bytes at text, every occurrence of the first `words`
// packed words in turn by its code, left to right; a conversion is never
// part of one. Returns the new length.
constexpr unsigned message_apply_words(char* text, unsigned n, const MessageWordTable& table, unsigned words) {
    for (unsigned k = 0; k < words; ++k) {
        const char* word = table.bytes + table.start[k];
        const unsigned length = table.length[k];
        unsigned to = 0;
        for (unsigned i = 0; i < n;) {
            if (text[i] == '%') {
                for (unsigned end = i + message_conversion_length(text, i, n); i < end;) text[to++] = text[i++];
                continue;
            }
            unsigned j = 0;
            while (j < length && i + j < n && text[i + j] == word[j]) ++j;
            if (j == length) {
                text[to++] = char(MESSAGE_FIRST_CODE + k);
                i += length;
            } else {
                text[to++] = text[i++];
            }
        }
        n = to;
    }
    return n;
}

constexpr MessageWordTable message_word_table() {
    MessageWordTable t{};
    unsigned depth[MESSAGE_CODES] = {};
    unsigned from = 0;  // the next plain word in message_words
    while (t.count < MESSAGE_CODES && message_words[from]) {
        unsigned n = 0;
        for (; message_words[from + n]; ++n) t.bytes[t.size + n] = message_words[from + n];
        from += n + 1;
        const unsigned k = t.count;
        t.start[k] = t.size;
        t.length[k] = message_apply_words(t.bytes + t.size, n, t, k);
        depth[k] = 1;
        for (unsigned i = 0; i < t.length[k]; ++i) {
            const char c = t.bytes[t.start[k] + i];
            if (!message_is_code(c)) continue;
            const unsigned inner = depth[static_cast<unsigned char>(c) - MESSAGE_FIRST_CODE] + 1;
            if (inner > depth[k]) depth[k] = inner;
        }
        if (depth[k] > t.depth) t.depth = depth[k];
        t.size += t.length[k];
        ++t.count;
    }
    return t;
}
inline constexpr MessageWordTable message_table = message_word_table();

// Every word was read: at most 128 of them, none empty, none with a '%'
// (which would take a conversion into a word) or a byte above 127.
constexpr bool message_words_sound() {
    unsigned at = 0;
    for (unsigned k = 0; k < message_table.count; ++k, ++at)
        for (; message_words[at]; ++at)
            if (message_words[at] == '%' || message_is_code(message_words[at])) return false;
    return at + 1 == sizeof message_words;
}
static_assert(message_words_sound(), "the word table holds at most 128 words, none empty, each ending with a NUL, "
                                     "and no word holds a '%' or a byte above 127");

// Packs the n bytes of plain into out (n bytes at most). Returns the packed
// length. plain holds no byte above 127, which would read as a code.
constexpr unsigned message_pack(const char* plain, unsigned n, char* out) {
    for (unsigned i = 0; i < n; ++i) out[i] = plain[i];
    return message_apply_words(out, n, message_table, message_table.count);
}

// A literal of N bytes (its NUL included), packed.
template <unsigned N>
struct MessagePacking {
    char text[N];
    unsigned length;
};
template <unsigned N>
constexpr MessagePacking<N> message_packing(const char (&plain)[N]) {
    MessagePacking<N> p{};
    p.length = message_pack(plain, N - 1, p.text);
    return p;
}

// One packed text, named by its bytes: the same text is the same object.
template <char... Bytes>
struct MessageText {
    static constexpr char text[sizeof...(Bytes) + 1] = {Bytes..., 0};
};

// Literal is a type whose text() gives the literal.
template <typename Literal>
inline constexpr auto message_packing_of = message_packing(Literal::text());

// No byte of a literal may be above 127: it would read as a code.
template <unsigned N>
constexpr bool message_is_plain(const char (&plain)[N]) {
    for (unsigned i = 0; i + 1 < N; ++i)
        if (message_is_code(plain[i])) return false;
    return true;
}

// 0, 1, ... N-1 as a pack (the C++ library's own, <utility>, is not freestanding).
template <unsigned... I>
struct MessageIndices {};
template <unsigned N, unsigned... I>
struct MessageCount : MessageCount<N - 1, N - 1, I...> {};
template <unsigned... I>
struct MessageCount<0, I...> {
    using type = MessageIndices<I...>;
};

template <typename Literal, unsigned... I>
constexpr const char* message_text(MessageIndices<I...>) {
    static_assert(message_is_plain(Literal::text()), "a message holds a byte above 127");
    return MessageText<message_packing_of<Literal>.text[I]...>::text;
}

#define MESSAGE(literal)                                                                              \
    ([] {                                                                                             \
        struct Literal {                                                                              \
            static constexpr auto& text() { return literal; }                                         \
        };                                                                                            \
        return message_text<Literal>(typename MessageCount<message_packing_of<Literal>.length>::type()); \
    }())

// Never defined nor called: g++ checks a packed call's format against its
// arguments through this declaration, in an operand that is not evaluated.
int message_format_check(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define MESSAGE_CHECK(...) static_cast<void>(sizeof(message_format_check(__VA_ARGS__)))
